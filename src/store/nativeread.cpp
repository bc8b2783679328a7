#include "nativeread.h"

#include <QByteArrayList>
#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace partanex::nativeread {

namespace {

template <typename Handle>
Handle *nativeHandle(const QSqlDatabase &db, std::initializer_list<const char *> typeNames)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid())
        return nullptr;
    for (const char *name : typeNames) {
        if (qstrcmp(v.typeName(), name) == 0)
            return *static_cast<Handle *const *>(v.constData());
    }
    return nullptr;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    return nativeHandle<sqlite3>(db, {"sqlite3*"});
}

// Qt 6 registers the handle under the struct's own name behind libpq's
// typedef; older drivers used the typedef.
PGconn *postgresHandle(const QSqlDatabase &db)
{
    return nativeHandle<PGconn>(db, {"pg_conn*", "PGconn*"});
}

QSqlError sqliteError(sqlite3 *db)
{
    return QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(db)));
}

// Binds as Qt's own SQLite driver does: numbers as numbers, the rest as text.
int bindSqlite(sqlite3_stmt *stmt, int position, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(stmt, position);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, position, value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(stmt, position, value.toLongLong());
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(stmt, position, text.utf16(), int(text.size() * sizeof(char16_t)),
                                   SQLITE_TRANSIENT);
    }
    }
}

using SqliteStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

// Prepares the statement and binds its values; on failure the statement is
// empty and `error` says why.
SqliteStatement prepareSqlite(sqlite3 *db, const Statement &s, QSqlError &error)
{
    const QByteArray sql = s.sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        error = sqliteError(db);
        return {nullptr, &sqlite3_finalize};
    }
    SqliteStatement stmt(raw, &sqlite3_finalize);
    for (int i = 0; i < s.values.size(); ++i) {
        if (bindSqlite(raw, i + 1, s.values[i]) != SQLITE_OK) {
            error = sqliteError(db);
            return {nullptr, &sqlite3_finalize};
        }
    }
    return stmt;
}

// The text pointer comes first: it may convert the value, which sets its length.
void appendSqliteText(sqlite3_stmt *stmt, int column, Names &names)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    names.appendUtf8(text, sqlite3_column_bytes(stmt, column));
}

QSqlError readSqlite(sqlite3 *db, const Statement &s, Names &names)
{
    QSqlError error;
    const SqliteStatement stmt = prepareSqlite(db, s, error);
    if (!stmt)
        return error;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        appendSqliteText(stmt.get(), 0, names);
    if (rc != SQLITE_DONE)
        return sqliteError(db);
    return {};
}

constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

double sqliteNumber(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    default:
        return Missing;
    }
}

QString sqliteText(sqlite3_stmt *stmt, int column)
{
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const QString value = QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
    // An empty text is a value, unlike NULL.
    return value.isNull() ? QStringLiteral("") : value;
}

// As Qt's driver types a value (its default precision policy: reals as double).
QVariant sqliteValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB: {
        const auto *blob = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(blob, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QVariant(sqliteText(stmt, column));
    }
}

QSqlError eachSqliteRowOn(sqlite3 *db, const Statement &s, const RowVisitor &row)
{
    QSqlError error;
    const SqliteStatement stmt = prepareSqlite(db, s, error);
    if (!stmt)
        return error;
    const int columns = sqlite3_column_count(stmt.get());
    QVariantList values(columns);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            values[i] = sqliteValue(stmt.get(), i);
        if (!row(values))
            return {};
    }
    if (rc != SQLITE_DONE)
        return sqliteError(db);
    return {};
}

QSqlError readSqliteColumn(sqlite3 *db, const Statement &s, bool numeric, ListedColumn &out)
{
    QSqlError error;
    const SqliteStatement stmt = prepareSqlite(db, s, error);
    if (!stmt)
        return error;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        appendSqliteText(stmt.get(), 0, out.names);
        if (numeric)
            out.numbers.push_back(sqliteNumber(stmt.get(), 1));
        else
            out.texts.append(sqliteText(stmt.get(), 1));
    }
    if (rc != SQLITE_DONE)
        return sqliteError(db);
    return {};
}

QSqlError postgresError(PGconn *db, const PGresult *result)
{
    const char *message = result ? PQresultErrorMessage(result) : PQerrorMessage(db);
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QSqlError::ErrorType type =
        PQstatus(db) == CONNECTION_OK ? QSqlError::StatementError : QSqlError::ConnectionError;
    return QSqlError(QString(), QString::fromUtf8(message), type, QString::fromLatin1(state));
}

// Parameters go as text and the server infers their types from the columns
// they meet, as with Qt's own driver; numbers keep every digit.
QByteArray postgresText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same double.
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString().toUtf8();
    }
}

// A statement's text as the server takes it: numbered placeholders, UTF-8.
// A program runs a few dozen texts again and again, some of them thousands
// of characters long (a write with its history record), so each is made
// once; a text made up anew each time (none is, but a caller could) only
// ever fills the cache to its bound, which then starts again.
QByteArray serverText(const QString &sql)
{
    static constexpr qsizetype MostTexts = 512;
    static constexpr qsizetype LongestKept = 16384;
    static std::mutex mutex;
    static QHash<QString, QByteArray> texts;
    if (sql.size() > LongestKept)
        return numberedPlaceholders(sql).toUtf8();
    {
        const std::lock_guard lock(mutex);
        const auto found = texts.constFind(sql);
        if (found != texts.cend())
            return *found;
    }
    QByteArray text = numberedPlaceholders(sql).toUtf8();
    const std::lock_guard lock(mutex);
    if (texts.size() >= MostTexts)
        texts.clear();
    texts.insert(sql, text);
    return text;
}

// Hands over row `row` of a result.
using RowOf = std::function<void(const PGresult *result, int row)>;

// Rows a stopped read takes before it asks the server to cancel the
// statement: a result that was about to end costs no cancellation (a
// connection of its own to the server).
constexpr qsizetype CancelAfterUnwantedRows = 1000;

// Asks the server to cancel what the connection is running; true when the
// request was delivered (the statement may have ended first).
bool cancel(PGconn *db)
{
    PGcancel *request = PQgetCancel(db);
    if (!request)
        return false;
    char message[256] = {};
    const bool sent = PQcancel(request, message, int(sizeof message)) == 1;
    PQfreeCancel(request);
    return sent;
}

// The statement with its values as text; the server infers their types.
class PostgresStatement final
{
public:
    explicit PostgresStatement(const Statement &s) : m_sql(serverText(s.sql))
    {
        for (const QVariant &v : s.values)
            m_texts.append(v.isNull() ? QByteArray() : postgresText(v));
        for (qsizetype i = 0; i < m_texts.size(); ++i)
            m_values.push_back(s.values[i].isNull() ? nullptr : m_texts[i].constData());
    }
    // One result in text form: the rows come over in one exchange, and texts
    // are UTF-8 already (Qt's driver sets the client encoding).
    std::unique_ptr<PGresult, void (*)(PGresult *)> run(PGconn *db) const
    {
        return {PQexecParams(db, m_sql.constData(), int(m_values.size()), nullptr, m_values.data(), nullptr,
                             nullptr, 0),
                &PQclear};
    }

    // The same exchange, handed over a row at a time as the rows arrive
    // (libpq's single-row mode): a million rows never stand in the client's
    // memory at once. `row` gets each row's result; returns the engine's
    // error, if any. Every result of the query is taken, so the connection
    // is free for the next one whatever happened.
    //
    // Once `*stopped` is set (by `row`), the rows are no longer wanted. A
    // statement outside any transaction block that keeps sending rows
    // after that (a table read to its end for a search the user has typed
    // past) is cancelled on the server, so that the connection is free in
    // a moment instead of after the whole table; the cancellation's error
    // is no error to the caller, who stopped. Inside a transaction block a
    // cancelled statement would spoil the caller's transaction, so there
    // the rows are taken to their end.
    QSqlError eachRow(PGconn *db, const RowOf &row, const bool *stopped = nullptr) const
    {
        const bool mayCancel = stopped && PQtransactionStatus(db) == PQTRANS_IDLE;
        if (!PQsendQueryParams(db, m_sql.constData(), int(m_values.size()), nullptr, m_values.data(), nullptr,
                               nullptr, 0))
            return postgresError(db, nullptr);
        PQsetSingleRowMode(db);
        QSqlError error;
        qsizetype unwanted = 0;
        bool asked = false;
        bool cancelled = false;
        while (PGresult *result = PQgetResult(db)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE) {
                if (stopped && *stopped) {
                    // Asked once: a request the server could not be reached
                    // for leaves the rows to be taken as before.
                    if (mayCancel && !asked && ++unwanted > CancelAfterUnwantedRows) {
                        asked = true;
                        cancelled = cancel(db);
                    }
                } else if (!error.isValid()) {
                    row(result, 0);
                }
            } else if (status != PGRES_TUPLES_OK && !error.isValid() && !cancelled) {
                error = postgresError(db, result);
            }
            PQclear(result);
        }
        return error;
    }

    // Queues the statement in pipeline mode; false when libpq refuses it.
    bool send(PGconn *db) const
    {
        return PQsendQueryParams(db, m_sql.constData(), int(m_values.size()), nullptr, m_values.data(), nullptr,
                                 nullptr, 0) == 1;
    }

    // The same exchange for a statement prepared on this connection before:
    // the server parses and plans it once per connection, not at every run.
    // A write with its history record is several CTEs in one statement,
    // whose planning costs about as much as its run.
    std::unique_ptr<PGresult, void (*)(PGresult *)> runPrepared(PGconn *db) const;

    // The preparation and the plan of runPrepared()'s first run, without the
    // run. See prepareAhead() in nativeread.h.
    bool prepareAhead(PGconn *db) const;

    int count() const { return int(m_values.size()); }

private:
    QByteArray m_sql;
    QByteArrayList m_texts;
    std::vector<const char *> m_values;
};

// The names of the statements each connection has prepared. A connection is
// known by its handle and its server process, so that a handle freed and
// reused by a new connection is never taken for the old one; the entries of
// a connection gone stay until its handle is reused (a few names each).
class PreparedNames final
{
public:
    // The name `sql` is prepared under on `db`, or an empty one.
    QByteArray nameOf(PGconn *db, const QByteArray &sql)
    {
        const std::lock_guard lock(m_mutex);
        return entryOf(db).names.value(sql);
    }

    // A new name for `sql` on `db`, or an empty one when the connection has
    // as many as it keeps (a statement made up anew each time, were there
    // one, would not fill the server with plans).
    QByteArray newName(PGconn *db)
    {
        const std::lock_guard lock(m_mutex);
        if (entryOf(db).names.size() >= MostPerConnection)
            return {};
        return QByteArrayLiteral("partanex_") + QByteArray::number(++m_last);
    }

    void prepared(PGconn *db, const QByteArray &sql, const QByteArray &name)
    {
        const std::lock_guard lock(m_mutex);
        entryOf(db).names.insert(sql, name);
    }

    void forget(PGconn *db)
    {
        const std::lock_guard lock(m_mutex);
        m_connections.erase(db);
    }

private:
    static constexpr qsizetype MostPerConnection = 256;

    struct Entry {
        int process = 0;
        QHash<QByteArray, QByteArray> names;
    };

    Entry &entryOf(PGconn *db)
    {
        Entry &entry = m_connections[db];
        const int process = PQbackendPID(db);
        if (entry.process != process) {
            entry.process = process;
            entry.names.clear();
        }
        return entry;
    }

    std::mutex m_mutex;
    std::unordered_map<PGconn *, Entry> m_connections;
    quint64 m_last = 0;
};

PreparedNames &preparedNames()
{
    static PreparedNames names;
    return names;
}

// The results of one pipeline, command by command: the first failure's
// result (those after it only say they were skipped), or the chosen
// command's result; `failedAt` is the failed command's index, or -1. Every
// result up to the pipeline's end is taken, so the connection is free again.
std::unique_ptr<PGresult, void (*)(PGresult *)> pipelineResults(PGconn *db, int commands, int wanted, int &failedAt)
{
    using Result = std::unique_ptr<PGresult, void (*)(PGresult *)>;
    Result kept(nullptr, &PQclear);
    bool failed = false;
    failedAt = -1;
    for (int command = 0; command <= commands; ++command) {
        // Each command's results end with a null; the sync's with none.
        while (PGresult *result = PQgetResult(db)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(result);
                command = commands;
                break;
            }
            const bool error = status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE;
            if ((error && !failed) || (!failed && command == wanted && !kept)) {
                kept.reset(result);
                failed = error;
                if (error)
                    failedAt = command;
            } else {
                PQclear(result);
            }
        }
        if (PQstatus(db) == CONNECTION_BAD)
            break;
    }
    return kept;
}

std::unique_ptr<PGresult, void (*)(PGresult *)> PostgresStatement::runPrepared(PGconn *db) const
{
    using Result = std::unique_ptr<PGresult, void (*)(PGresult *)>;
    PreparedNames &names = preparedNames();
    // Outside a transaction a statement the server has forgotten (someone
    // ran DEALLOCATE ALL or DISCARD ALL on the connection) is prepared again;
    // inside one its failure has already ended the transaction, and the
    // caller hears of it as of any failed statement.
    const bool idle = PQtransactionStatus(db) == PQTRANS_IDLE;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QByteArray name = names.nameOf(db, m_sql);
        const bool fresh = name.isEmpty();
        if (fresh) {
            name = names.newName(db);
            if (name.isEmpty())
                return run(db);
        }
        // One exchange: the preparation (the first time), the run, and
        // around the run the server told to keep one plan for every run of
        // the statement. Left to itself it plans the first five runs of each
        // connection anew with their values, which costs more than the run:
        // these statements find their rows by the name alone, so one plan
        // serves every value. The setting goes back within the same implicit
        // transaction, or with its rollback when the run fails, so no other
        // statement of the connection is planned differently.
        if (!PQenterPipelineMode(db)) {
            if (fresh) {
                Result prepared(PQprepare(db, name.constData(), m_sql.constData(), count(), nullptr), &PQclear);
                if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
                    return prepared;
                names.prepared(db, m_sql, name);
            }
            return Result(PQexecPrepared(db, name.constData(), count(), m_values.data(), nullptr, nullptr, 0),
                          &PQclear);
        }
        // PostgreSQL 11 has no such setting and plans each run anew.
        const bool onePlan = PQserverVersion(db) >= 120000;
        int commands = 0;
        bool sent = true;
        if (fresh) {
            sent = sent && PQsendPrepare(db, name.constData(), m_sql.constData(), count(), nullptr);
            ++commands;
        }
        if (onePlan) {
            sent = sent
                   && PQsendQueryParams(db, "SET plan_cache_mode = force_generic_plan", 0, nullptr, nullptr,
                                        nullptr, nullptr, 0);
            ++commands;
        }
        const int run = commands++;
        sent = sent && PQsendQueryPrepared(db, name.constData(), count(), m_values.data(), nullptr, nullptr, 0);
        if (onePlan) {
            sent = sent && PQsendQueryParams(db, "RESET plan_cache_mode", 0, nullptr, nullptr, nullptr, nullptr, 0);
            ++commands;
        }
        // Whatever was sent is ended and its results taken, so that the
        // connection leaves the pipeline even when a send failed.
        const bool synced = PQpipelineSync(db) == 1;
        sent = sent && synced;
        int failedAt = 0;
        Result result = synced ? pipelineResults(db, commands, run, failedAt) : Result(nullptr, &PQclear);
        if (!sent)
            result.reset();
        PQexitPipelineMode(db);
        // The server keeps a statement it prepared whatever became of the
        // commands after it.
        if (fresh && sent && failedAt != 0 && PQstatus(db) == CONNECTION_OK)
            names.prepared(db, m_sql, name);
        const char *state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        if (attempt == 0 && idle && state && qstrcmp(state, "26000") == 0) {
            names.forget(db);
            continue;
        }
        return result;
    }
    return run(db);
}

bool PostgresStatement::prepareAhead(PGconn *db) const
{
    // Inside a transaction a failure would end the caller's transaction;
    // PostgreSQL 11 has no setting that keeps one plan, so there is no plan
    // to make ahead, and its statements are prepared at their first run.
    if (PQtransactionStatus(db) != PQTRANS_IDLE || PQserverVersion(db) < 120000)
        return false;
    PreparedNames &names = preparedNames();
    if (!names.nameOf(db, m_sql).isEmpty())
        return true;
    const QByteArray name = names.newName(db);
    if (name.isEmpty() || !PQenterPipelineMode(db))
        return false;
    // The plan is made as runPrepared() has it made (one for every run) by
    // EXPLAIN, which keeps it with the statement and runs nothing; the
    // parameters' values do not matter to that plan.
    QByteArray explain = "EXPLAIN EXECUTE " + name + '(';
    for (int i = 0; i < count(); ++i)
        explain += i == 0 ? "NULL" : ", NULL";
    explain += ')';
    bool sent = PQsendPrepare(db, name.constData(), m_sql.constData(), count(), nullptr)
                && PQsendQueryParams(db, "SET plan_cache_mode = force_generic_plan", 0, nullptr, nullptr, nullptr,
                                     nullptr, 0)
                && PQsendQueryParams(db, explain.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                && PQsendQueryParams(db, "RESET plan_cache_mode", 0, nullptr, nullptr, nullptr, nullptr, 0);
    const bool synced = PQpipelineSync(db) == 1;
    sent = sent && synced;
    int failedAt = 0;
    if (synced)
        pipelineResults(db, 4, 2, failedAt);
    PQexitPipelineMode(db);
    // A statement the server prepared stays prepared whatever became of its
    // plan; one it refused is prepared again at its first run, as ever.
    const bool prepared = sent && failedAt != 0 && PQstatus(db) == CONNECTION_OK;
    if (prepared)
        names.prepared(db, m_sql, name);
    return prepared;
}

QSqlError readPostgres(PGconn *db, const Statement &s, Names &names)
{
    return PostgresStatement(s).eachRow(db, [&](const PGresult *result, int row) {
        names.appendUtf8(PQgetvalue(result, row, 0), PQgetlength(result, row, 0));
    });
}

double postgresNumber(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return Missing;
    const char *text = PQgetvalue(result, row, column);
    double value = Missing;
    // PostgreSQL writes numbers in the C form whatever the client's locale.
    const auto [end, ec] = std::from_chars(text, text + PQgetlength(result, row, column), value);
    return ec == std::errc() ? value : Missing;
}

QSqlError readPostgresColumn(PGconn *db, const Statement &s, bool numeric, ListedColumn &out)
{
    return PostgresStatement(s).eachRow(db, [&](const PGresult *result, int row) {
        out.names.appendUtf8(PQgetvalue(result, row, 0), PQgetlength(result, row, 0));
        if (numeric) {
            out.numbers.push_back(postgresNumber(result, row, 1));
        } else if (PQgetisnull(result, row, 1)) {
            out.texts.append(QString());
        } else {
            const QString value = QString::fromUtf8(PQgetvalue(result, row, 1), PQgetlength(result, row, 1));
            out.texts.append(value.isNull() ? QStringLiteral("") : value);
        }
    });
}

// As Qt's driver types a column: by its type's OID (pg_type.h).
QMetaType postgresType(Oid type)
{
    switch (type) {
    case 16:   // bool
        return QMetaType::fromType<bool>();
    case 20:   // int8
        return QMetaType::fromType<qlonglong>();
    case 21:   // int2
    case 23:   // int4
        return QMetaType::fromType<int>();
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return QMetaType::fromType<double>();
    default:
        return QMetaType::fromType<QString>();
    }
}

QVariant postgresValue(const PGresult *result, int row, int column)
{
    const QMetaType type = postgresType(PQftype(result, column));
    if (PQgetisnull(result, row, column))
        return QVariant(type);
    const QString text = QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
    if (type == QMetaType::fromType<QString>())
        return text;
    if (type == QMetaType::fromType<bool>())
        return text == QLatin1Char('t');
    QVariant value(text);
    value.convert(type);
    return value;
}

// Takes one statement's results in a pipeline, up to the null that ends
// them, handing each to `each`.
template <typename Each>
void takeResults(PGconn *db, Each &&each)
{
    while (PGresult *result = PQgetResult(db)) {
        each(result);
        PQclear(result);
    }
}

// Takes what the pipeline still owes up to its sync, then leaves pipeline
// mode, so that Qt's driver finds the connection as it left it. A dead
// connection owes nothing more: its next statement fails, and the catalogue
// replaces it.
void leavePipeline(PGconn *db)
{
    int nulls = 0;
    while (!PQexitPipelineMode(db) && PQstatus(db) == CONNECTION_OK && nulls < 2) {
        PGresult *result = PQgetResult(db);
        if (!result) {
            ++nulls;
            continue;
        }
        nulls = 0;
        PQclear(result);
    }
}

// Where a pipeline's rows go: each row of the statements `wanted` names to
// `row`, with the statement's place; of the others only the first value is
// kept. The statement at `singleRowAt`, if any, hands its rows over as they
// arrive (single-row mode, which pipeline mode allows per statement,
// switched on just before its results).
struct PipelineRows {
    std::function<bool(size_t statement)> wanted;
    size_t singleRowAt = std::numeric_limits<size_t>::max();
    std::function<void(size_t statement, const PGresult *result, int row)> row;
};

// Runs `statements` in one pipeline, sent at once with one sync: one
// exchange. They run on the server in their order, their rows and values
// going where `rows` says. Each statement's failure is its own; after one
// fails the server skips the rest, and they fail too.
void runPipeline(PGconn *db, const std::vector<PostgresStatement> &statements, const PipelineRows &rows,
                 std::vector<std::optional<QVariant>> &values, std::vector<QSqlError> &errors)
{
    const size_t count = statements.size();
    values.assign(count, std::nullopt);
    errors.assign(count, QSqlError());
    if (!PQenterPipelineMode(db)) {
        errors.assign(count, postgresError(db, nullptr));
        return;
    }
    size_t sent = 0;
    while (sent < count && statements[sent].send(db))
        ++sent;
    if (sent < count) {
        const QSqlError refused = postgresError(db, nullptr);
        for (size_t i = sent; i < count; ++i)
            errors[i] = refused;
    }
    // The sync ends what was queued, even when a statement was refused, and
    // sends it all. Without it the server would never answer what was
    // queued, so nothing is waited for: a connection left in pipeline mode
    // fails its next statement, and the catalogue replaces it.
    if (sent == 0 || !PQpipelineSync(db)) {
        const QSqlError unsent = postgresError(db, nullptr);
        for (size_t i = 0; i < sent; ++i)
            errors[i] = unsent;
        PQexitPipelineMode(db);
        return;
    }
    for (size_t i = 0; i < sent; ++i) {
        // libpq 15 carries single-row mode over from the last statement of
        // the connection's previous pipeline into the first of this one: a
        // value may come alone in its row too.
        if (i == rows.singleRowAt)
            PQsetSingleRowMode(db);
        const bool wanted = rows.wanted(i);
        bool finished = false;
        takeResults(db, [&](const PGresult *result) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
                finished = status == PGRES_TUPLES_OK;
                if (errors[i].isValid())
                    return;
                if (wanted) {
                    for (int r = 0, n = PQntuples(result); r < n; ++r)
                        rows.row(i, result, r);
                } else if (PQntuples(result) > 0 && !values[i]) {
                    values[i] = postgresValue(result, 0, 0);
                }
            } else if (!errors[i].isValid()) {
                errors[i] = postgresError(db, result);
            }
        });
        // A connection lost on the way ends the results without a word for
        // the statements after it.
        if (!finished && !errors[i].isValid())
            errors[i] = postgresError(db, nullptr);
    }
    if (PGresult *sync = PQgetResult(db))
        PQclear(sync);
    leavePipeline(db);
    // The server may have gone only after a statement's error came (a
    // shutdown's notice arrives as one): every failure is the connection's.
    if (PQstatus(db) != CONNECTION_OK) {
        for (QSqlError &error : errors) {
            if (error.isValid())
                error = QSqlError(error.driverText(), error.databaseText(), QSqlError::ConnectionError,
                                  error.nativeErrorCode());
        }
    }
}

// Prepares, binds and runs the statement forward-only; false with the
// query's error when any step fails.
bool execThroughQt(QSqlQuery &q, const Statement &s)
{
    q.setForwardOnly(true);
    if (!q.prepare(s.sql))
        return false;
    for (const QVariant &v : s.values)
        q.addBindValue(v);
    return q.exec();
}

QSqlError readThroughQt(const QSqlDatabase &db, const Statement &s, Names &names)
{
    QSqlQuery q(db);
    if (!execThroughQt(q, s))
        return q.lastError();
    while (q.next())
        names.append(q.value(0).toString());
    return q.lastError();
}

QSqlError readColumnThroughQt(const QSqlDatabase &db, const Statement &s, bool numeric, ListedColumn &out)
{
    QSqlQuery q(db);
    if (!execThroughQt(q, s))
        return q.lastError();
    while (q.next()) {
        out.names.append(q.value(0).toString());
        const QVariant v = q.value(1);
        if (numeric) {
            bool ok = false;
            const double number = v.toDouble(&ok);
            out.numbers.push_back(!v.isNull() && ok ? number : Missing);
        } else {
            out.texts.append(v.isNull() ? QString() : v.toString());
        }
    }
    return q.lastError();
}

} // namespace

bool readsNatively(const QSqlDatabase &db)
{
    return sqliteHandle(db) || postgresHandle(db);
}

QSqlError readColumn(const QSqlDatabase &db, const Statement &s, bool numeric, ListedColumn &out)
{
    if (sqlite3 *handle = sqliteHandle(db))
        return readSqliteColumn(handle, s, numeric, out);
    if (PGconn *handle = postgresHandle(db))
        return readPostgresColumn(handle, s, numeric, out);
    return readColumnThroughQt(db, s, numeric, out);
}

QSqlError readNames(const QSqlDatabase &db, const Statement &s, Names &names)
{
    if (sqlite3 *handle = sqliteHandle(db))
        return readSqlite(handle, s, names);
    if (PGconn *handle = postgresHandle(db))
        return readPostgres(handle, s, names);
    return readThroughQt(db, s, names);
}

bool eachSqliteRow(const QSqlDatabase &db, const Statement &s, const RowVisitor &row, QSqlError &error)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return false;
    error = eachSqliteRowOn(handle, s, row);
    return true;
}

bool runPreparedSqlite(QSqlQuery &q, const QVariantList &values, const RowVisitor &row, QSqlError &error,
                       qsizetype *changes)
{
    const QSqlResult *result = q.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return false;
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
    if (!stmt)
        return false;
    sqlite3 *db = sqlite3_db_handle(stmt);
    const struct Reset {
        sqlite3_stmt *stmt;
        ~Reset()
        {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } reset{stmt};
    sqlite3_reset(stmt);
    if (values.size() != sqlite3_bind_parameter_count(stmt)) {
        error = QSqlError(QString(), QStringLiteral("Parameter count mismatch"), QSqlError::StatementError);
        return true;
    }
    for (int i = 0; i < values.size(); ++i) {
        if (bindSqlite(stmt, i + 1, values[i]) != SQLITE_OK) {
            error = sqliteError(db);
            return true;
        }
    }
    const int columns = sqlite3_column_count(stmt);
    QVariantList rowValues(columns);
    bool wanted = bool(row);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!wanted)
            continue;
        for (int i = 0; i < columns; ++i)
            rowValues[i] = sqliteValue(stmt, i);
        wanted = row(rowValues);
    }
    if (rc != SQLITE_DONE) {
        error = sqliteError(db);
        return true;
    }
    if (changes)
        *changes = sqlite3_changes(db);
    return true;
}

bool eachPostgresRow(const QSqlDatabase &db, const Statement &s, const RowVisitor &row, QSqlError &error)
{
    PGconn *handle = postgresHandle(db);
    if (!handle)
        return false;
    // The visitor's end or exception stops the visits only: the rest of the
    // result is still taken, so that the connection is free for the next
    // statement (a search abandoned for a newer query goes on on it).
    bool stopped = false;
    std::exception_ptr thrown;
    QVariantList values;
    error = PostgresStatement(s).eachRow(
        handle,
        [&](const PGresult *result, int r) {
            const int columns = PQnfields(result);
            values.resize(columns);
            for (int column = 0; column < columns; ++column)
                values[column] = postgresValue(result, r, column);
            try {
                stopped = !row(values);
            } catch (...) {
                thrown = std::current_exception();
                stopped = true;
            }
        },
        &stopped);
    if (thrown)
        std::rethrow_exception(thrown);
    return true;
}

bool firstValue(const QSqlDatabase &db, const Statement &s, std::optional<QVariant> &value, QSqlError &error)
{
    PGconn *handle = postgresHandle(db);
    if (!handle)
        return false;
    const auto result = PostgresStatement(s).run(handle);
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        error = postgresError(handle, result.get());
        return true;
    }
    if (PQntuples(result.get()) > 0)
        value = postgresValue(result.get(), 0, 0);
    else
        value.reset();
    return true;
}

bool namesAmidValues(const QSqlDatabase &db, QList<PipelinedValue> &before, const Statement &s, Names &names,
                     QSqlError &error, QList<PipelinedValue> &after)
{
    PGconn *handle = postgresHandle(db);
    if (!handle)
        return false;
    // Each keeps pointers into its own texts: built in place, never moved.
    std::vector<PostgresStatement> statements;
    statements.reserve(size_t(before.size() + 1 + after.size()));
    for (const PipelinedValue &v : std::as_const(before))
        statements.emplace_back(v.statement);
    statements.emplace_back(s);
    for (const PipelinedValue &v : std::as_const(after))
        statements.emplace_back(v.statement);
    const size_t namesAt = size_t(before.size());
    std::vector<std::optional<QVariant>> values;
    std::vector<QSqlError> errors;
    const PipelineRows rows{[&](size_t i) { return i == namesAt; }, namesAt,
                            [&](size_t, const PGresult *result, int row) {
                                names.appendUtf8(PQgetvalue(result, row, 0), PQgetlength(result, row, 0));
                            }};
    runPipeline(handle, statements, rows, values, errors);
    for (qsizetype i = 0; i < before.size(); ++i) {
        before[i].value = values[size_t(i)];
        before[i].error = errors[size_t(i)];
    }
    error = errors[namesAt];
    for (qsizetype i = 0; i < after.size(); ++i) {
        after[i].value = values[namesAt + 1 + size_t(i)];
        after[i].error = errors[namesAt + 1 + size_t(i)];
    }
    return true;
}

bool rowsOfEach(const QSqlDatabase &db, const QList<Statement> &list, const IndexedRowVisitor &row,
                QList<QSqlError> &errors)
{
    PGconn *handle = postgresHandle(db);
    if (!handle)
        return false;
    std::vector<PostgresStatement> statements;
    statements.reserve(size_t(list.size()));
    for (const Statement &s : list)
        statements.emplace_back(s);
    std::vector<std::optional<QVariant>> values;
    std::vector<QSqlError> failures;
    QVariantList rowValues;
    const PipelineRows rows{[](size_t) { return true; }, std::numeric_limits<size_t>::max(),
                            [&](size_t i, const PGresult *result, int r) {
                                const int columns = PQnfields(result);
                                rowValues.resize(columns);
                                for (int column = 0; column < columns; ++column)
                                    rowValues[column] = postgresValue(result, r, column);
                                row(qsizetype(i), rowValues);
                            }};
    runPipeline(handle, statements, rows, values, failures);
    errors = QList<QSqlError>(failures.cbegin(), failures.cend());
    return true;
}

namespace {

// `s` run on a statement the connection keeps prepared; nothing, with
// `error` set, when the server refused it.
std::unique_ptr<PGresult, void (*)(PGresult *)> keptResult(PGconn *handle, const Statement &s, QSqlError &error)
{
    auto result = PostgresStatement(s).runPrepared(handle);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        error = postgresError(handle, result.get());
        result.reset();
    }
    return result;
}

} // namespace

bool rows(const QSqlDatabase &db, const Statement &s, QList<QVariantList> &out, QSqlError &error)
{
    PGconn *handle = postgresHandle(db);
    if (!handle)
        return false;
    const auto result = keptResult(handle, s, error);
    if (!result)
        return true;
    const int count = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    for (int row = 0; row < count; ++row) {
        QVariantList values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            values.append(postgresValue(result.get(), row, column));
        out.append(values);
    }
    return true;
}

bool write(const QSqlDatabase &db, const Statement &s, qsizetype &changes, QSqlError &error)
{
    PGconn *handle = postgresHandle(db);
    if (!handle)
        return false;
    if (const auto result = keptResult(handle, s, error))
        changes = QByteArray(PQcmdTuples(result.get())).toLongLong();
    return true;
}

bool prepareAhead(const QSqlDatabase &db, const Statement &s)
{
    PGconn *handle = db.isOpen() ? postgresHandle(db) : nullptr;
    return handle && PQstatus(handle) == CONNECTION_OK && PostgresStatement(s).prepareAhead(handle);
}

bool connectionLost(const QSqlDatabase &db)
{
    PGconn *handle = db.isOpen() ? postgresHandle(db) : nullptr;
    return handle && PQstatus(handle) == CONNECTION_BAD;
}

QString numberedPlaceholders(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    QChar quote;
    int number = 0;
    for (const QChar ch : sql) {
        if (!quote.isNull()) {
            // A doubled quote closes and reopens, which leaves the state as it was.
            if (ch == quote)
                quote = QChar();
            out.append(ch);
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            out.append(ch);
        } else if (ch == QLatin1Char('?')) {
            out.append(QLatin1Char('$') + QString::number(++number));
        } else {
            out.append(ch);
        }
    }
    return out;
}

} // namespace partanex::nativeread
