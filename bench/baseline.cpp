/*
 * Runs a benchmark's statements straight through sqlite3 or libpq, to give a floor against which
 * slower paths can be measured. Baseline::open picks the implementation from the target's driver,
 * and callers then work through the interface alone. In both classes a Statement passes through
 * one private helper that binds its values and throws std::runtime_error on failure; the public
 * method that called it owns the returned handle and must release it. The row-reading methods
 * touch each value and fold the result into one shared volatile, so the work cannot be optimised
 * away.
 */
#include "baseline.h"

#include "nativeread.h"

#include <QByteArrayList>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QUuid>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace partanex::bench {

namespace {

[[noreturn]] void failed(const QString &what, const char *message)
{
    throw std::runtime_error(what.toStdString() + ": " + message);
}

// The checksum keeps the compiler from dropping reads whose result is unused.
volatile size_t sink = 0;

class SqliteBaseline final : public Baseline
{
public:
    // The random connection name lets several baselines live in one process: addDatabase with a
    // name already in use would replace the earlier connection.
    explicit SqliteBaseline(const QString &path)
        : m_name(QStringLiteral("baseline-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            failed(path, "cannot open");
        // The variant holds a sqlite3 pointer, so constData() is a pointer to that pointer and
        // needs one dereference. The Qt connection keeps ownership; m_db is valid while that
        // connection is open and must not be closed through sqlite3.
        const QVariant v = db.driver()->handle();
        m_db = *static_cast<sqlite3 *const *>(v.constData());
    }
    ~SqliteBaseline() override
    {
        // Passing false stops database() from reopening the connection. The temporary it returns
        // is gone by the next statement, as removeDatabase needs no live copies of the connection.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    qsizetype readNames(const Statement &s) override
    {
        sqlite3_stmt *stmt = prepare(s);
        qsizetype rows = 0;
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The text is fetched before its length because this call may convert the value, and
            // the byte count then describes the converted text. NULL gives a null pointer, hence
            // the test below. A name "BC1" adds 3 + 66 = 69.
            const unsigned char *text = sqlite3_column_text(stmt, 0);
            bytes += size_t(sqlite3_column_bytes(stmt, 0)) + (text ? text[0] : 0);
            ++rows;
        }
        sqlite3_finalize(stmt);
        sink = sink + bytes;
        return rows;
    }

    qsizetype readNumbers(const Statement &s) override
    {
        sqlite3_stmt *stmt = prepare(s);
        qsizetype rows = 0;
        size_t bytes = 0;
        double sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(stmt, 0);
            bytes += size_t(sqlite3_column_bytes(stmt, 0)) + (text ? text[0] : 0);
            // A NULL would read as 0.0 and leave the sum unchanged; the test spares the
            // conversion.
            if (sqlite3_column_type(stmt, 1) != SQLITE_NULL)
                sum += sqlite3_column_double(stmt, 1);
            ++rows;
        }
        sqlite3_finalize(stmt);
        // Whether the sum is nonzero is enough to make the compiler keep the additions.
        sink = sink + bytes + size_t(sum != 0);
        return rows;
    }

    QString lookup(const Statement &s) override
    {
        sqlite3_stmt *stmt = prepare(s);
        QString text;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                     sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
        return text;
    }

    void execute(const Statement &s) override
    {
        sqlite3_stmt *stmt = prepare(s);
        // The result code is kept so that the statement can be finalized before a throw. A
        // statement that yields a row returns SQLITE_ROW and is treated as a failure here.
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            failed(s.sql, sqlite3_errmsg(m_db));
    }

    QString plan(const Statement &s) override
    {
        sqlite3_stmt *stmt = prepare({QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.values});
        QStringList steps;
        // Column 3 of EXPLAIN QUERY PLAN is the readable description of the step.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            steps.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))));
        sqlite3_finalize(stmt);
        return steps.join(QStringLiteral("; "));
    }

    void run(const QString &sql) override
    {
        // sqlite3_exec runs all statements in the string; with no callback their rows are
        // discarded.
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            failed(sql, sqlite3_errmsg(m_db));
    }

private:
    sqlite3_stmt *prepare(const Statement &s)
    {
        const QByteArray sql = s.sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            failed(s.sql, sqlite3_errmsg(m_db));
        // SQLite numbers parameters from 1, the list from 0. Doubles are bound as numbers, other
        // types as text. SQLITE_TRANSIENT makes SQLite copy the bytes, since text dies at the end
        // of each iteration.
        for (int i = 0; i < s.values.size(); ++i) {
            const QVariant &v = s.values[i];
            if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(stmt, i + 1, v.toDouble());
            } else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        return stmt;
    }

    QString m_name;
    sqlite3 *m_db = nullptr;
};

class PostgresBaseline final : public Baseline
{
public:
    explicit PostgresBaseline(const DatabaseTarget &t)
    {
        // Database and user go in with one arg() call, so a "%4" inside the database name is not
        // taken for a placeholder.
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                    .arg(t.host)
                                    .arg(t.port)
                                    .arg(t.database, t.user)
                                    .toUtf8();
        m_db = PQconnectdb(info.constData());
        if (PQstatus(m_db) != CONNECTION_OK)
            failed(t.describe(), PQerrorMessage(m_db));
        // Results are decoded with fromUtf8 and parameters sent with toUtf8, so the session has to
        // speak UTF-8.
        PQclear(PQexec(m_db, "SET client_encoding TO 'UTF8'"));
        // The bench's own DROP ... IF EXISTS would otherwise talk on stderr.
        PQsetNoticeProcessor(m_db, [](void *, const char *) {}, nullptr);
    }
    ~PostgresBaseline() override { PQfinish(m_db); }

    qsizetype readNames(const Statement &s) override
    {
        PGresult *r = exec(s, PGRES_TUPLES_OK);
        const int rows = PQntuples(r);
        size_t bytes = 0;
        // The whole result is already in client memory here. PQgetvalue returns an empty string
        // for NULL, so index 0 is readable in either case.
        for (int row = 0; row < rows; ++row)
            bytes += size_t(PQgetlength(r, row, 0)) + size_t(PQgetvalue(r, row, 0)[0]);
        PQclear(r);
        sink = sink + bytes;
        return rows;
    }

    qsizetype readNumbers(const Statement &s) override
    {
        PGresult *r = exec(s, PGRES_TUPLES_OK);
        const int rows = PQntuples(r);
        size_t bytes = 0;
        double sum = 0;
        for (int row = 0; row < rows; ++row) {
            bytes += size_t(PQgetlength(r, row, 0)) + size_t(PQgetvalue(r, row, 0)[0]);
            // Values arrive as text, because exec asks for text results, so the number has to be
            // parsed.
            if (!PQgetisnull(r, row, 1))
                sum += std::strtod(PQgetvalue(r, row, 1), nullptr);
        }
        PQclear(r);
        sink = sink + bytes + size_t(sum != 0);
        return rows;
    }

    QString lookup(const Statement &s) override
    {
        PGresult *r = exec(s, PGRES_TUPLES_OK);
        QString text;
        if (PQntuples(r) > 0)
            text = QString::fromUtf8(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
        PQclear(r);
        return text;
    }

    void execute(const Statement &s) override { PQclear(exec(s, PGRES_COMMAND_OK)); }

    QString plan(const Statement &s) override
    {
        // Plain EXPLAIN plans the statement without running it. Each plan line is a row, and
        // trimming drops the indentation that shows nesting.
        PGresult *r = exec({QStringLiteral("EXPLAIN ") + s.sql, s.values}, PGRES_TUPLES_OK);
        QStringList steps;
        for (int row = 0; row < PQntuples(r); ++row)
            steps.append(QString::fromUtf8(PQgetvalue(r, row, 0)).trimmed());
        PQclear(r);
        return steps.join(QStringLiteral("; "));
    }

    void run(const QString &sql) override
    {
        PGresult *r = PQexec(m_db, sql.toUtf8().constData());
        // The status must be read before PQclear frees the result; the error message belongs to
        // the connection and outlives it.
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failed(sql, PQerrorMessage(m_db));
    }

private:
    // Returns a result the caller must PQclear. With any status but the expected one it clears the
    // result itself and throws.
    PGresult *exec(const Statement &s, ExecStatusType expected)
    {
        const QByteArray sql = nativeread::numberedPlaceholders(s.sql).toUtf8();
        QByteArrayList texts;
        // These are bare pointers into texts, which must therefore stay alive and unchanged until
        // PQexecParams returns. Seventeen significant digits bring a double back exactly: 0.1 is
        // sent as 0.10000000000000001.
        std::vector<const char *> values;
        for (const QVariant &v : s.values)
            texts.append(v.typeId() == QMetaType::Double ? QByteArray::number(v.toDouble(), 'g', 17)
                                                         : v.toString().toUtf8());
        for (const QByteArray &t : std::as_const(texts))
            values.push_back(t.constData());
        // Null types let the server infer each parameter's type; null lengths and formats mean
        // zero-terminated text. The final 0 asks for text results.
        PGresult *r = PQexecParams(m_db, sql.constData(), int(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0);
        if (PQresultStatus(r) != expected) {
            const std::string message = PQerrorMessage(m_db);
            PQclear(r);
            failed(s.sql, message.c_str());
        }
        return r;
    }

    PGconn *m_db = nullptr;
};

} // namespace

std::unique_ptr<Baseline> Baseline::open(const DatabaseTarget &target)
{
    // Any driver other than SQLite is opened as PostgreSQL.
    if (target.driver == DatabaseTarget::Driver::SQLite)
        return std::make_unique<SqliteBaseline>(target.path);
    return std::make_unique<PostgresBaseline>(target);
}

} // namespace partanex::bench
