/*
 * Gives a test a database of its own on SQLite or PostgreSQL, and an alias file through which
 * other code can open the same database. Construction opens a Qt SQL connection under a unique
 * name, creates the tables if asked and writes the aliases; destruction closes the connection and
 * hands a PostgreSQL database back to PgTestServer. In between, the helpers look the connection up
 * by name, and a failing statement ends in a std::runtime_error with the driver's text. They share
 * that one connection, so statements run between lockForWriting() and releaseLock() belong to the
 * open transaction.
 */
#include "testcatalogue.h"

#include "historystatements.h"
#include "pgtestserver.h"
#include "schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <cstdio>
#include <stdexcept>

namespace partanex::test {

namespace {
// The query comes by reference, so in a call such as check(q.exec(sql), q) the error is read after
// the statement has run, whatever order the arguments are evaluated in.
void check(bool ok, const QSqlQuery &q)
{
    if (!ok)
        throw std::runtime_error(q.lastError().text().toStdString());
}
} // namespace

TestCatalogue::Engine TestCatalogue::engineOfThisRun()
{
    // The default applies only when the variable is unset. The comparison is exact, so a value
    // such as "SQLite" is refused below instead of quietly running the wrong engine.
    const QString engine = qEnvironmentVariable("PARTANEX_TEST_ENGINE", QStringLiteral("sqlite"));
    if (engine == QStringLiteral("postgresql"))
        return Engine::PostgreSQL;
    if (engine != QStringLiteral("sqlite")) {
        std::fprintf(stderr, "PARTANEX_TEST_ENGINE must be sqlite or postgresql, not %s\n", qPrintable(engine));
        throw std::runtime_error("unknown test engine");
    }
    return Engine::SQLite;
}

TestCatalogue::TestCatalogue(bool withTables) : TestCatalogue(engineOfThisRun(), withTables) {}

TestCatalogue::TestCatalogue(Engine engine, bool withTables) : m_engine(engine)
{
    m_aliasFile = m_dir.filePath(QStringLiteral("aliases.ini"));
    // Qt keeps connections in one register for the whole process, and adding a name twice replaces
    // the first. A fresh UUID lets several catalogues live side by side.
    m_connection = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString &entry = m_aliasEntry;
    if (isPostgreSQL()) {
        openPostgreSQL();
        const PgTestServer &server = PgTestServer::instance();
        entry = QStringLiteral("driver=postgresql\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\n")
                    .arg(server.host())
                    .arg(server.port())
                    .arg(m_databaseName, server.user());
    } else {
        openSQLite();
        entry = QStringLiteral("driver=sqlite\npath=%1\n").arg(m_databaseFile);
    }
    // The connection must be open by now, since exec() runs on it.
    if (withTables) {
        const auto driver = isPostgreSQL() ? DatabaseTarget::Driver::PostgreSQL : DatabaseTarget::Driver::SQLite;
        for (const Category &c : categories())
            exec(schema::createTable(c, driver));
    }
    writeAliasFile();
}

// Opening with WriteOnly empties the file, so it is rebuilt in full each time. Each category's
// section gets the same entry, which is why a setting is changed by extending m_aliasEntry and
// writing again.
void TestCatalogue::writeAliasFile()
{
    QFile ini(m_aliasFile);
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the alias file");
    for (const Category &c : categories())
        ini.write(QStringLiteral("[%1]\n%2\n").arg(c.alias(), m_aliasEntry).toUtf8());
}

void TestCatalogue::setLockTimeout(double seconds)
{
    // arg() writes the number with a decimal point whatever the locale: 0.5 gives
    // "lock_timeout=0.5". Take config() after this call, as it goes to the file.
    m_aliasEntry += QStringLiteral("lock_timeout=%1\n").arg(seconds);
    writeAliasFile();
}

void TestCatalogue::setReadOnly(const QString &value)
{
    m_aliasEntry += QStringLiteral("readonly=%1\n").arg(value);
    writeAliasFile();
}

void TestCatalogue::openSQLite()
{
    m_databaseFile = m_dir.filePath(QStringLiteral("katalog.sqlite"));
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    d.setDatabaseName(m_databaseFile);
    if (!d.open())
        throw std::runtime_error("cannot create the test catalogue");
}

void TestCatalogue::openPostgreSQL()
{
    PgTestServer &server = PgTestServer::instance();
    m_databaseName = server.takeDatabase();
    try {
        server.connect(m_connection, m_databaseName);
    } catch (...) {
        // connect() registers the name before it tries to open, and no destructor runs for an
        // object whose constructor threw, so the name has to be removed here.
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

TestCatalogue::~TestCatalogue()
{
    {
        // The handle lives in a block of its own because removeDatabase() warns of a connection
        // still in use while a copy exists. Passing false keeps database() from reopening a closed
        // connection. giveBack() comes before close(), as it empties the database through this
        // connection. The temporary folder goes last, when the members are destroyed.
        QSqlDatabase d = QSqlDatabase::database(m_connection, false);
        if (isPostgreSQL())
            PgTestServer::instance().giveBack(m_databaseName, d);
        d.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void TestCatalogue::reconnect()
{
    {
        QSqlDatabase d = QSqlDatabase::database(m_connection, false);
        d.close();
    }
    // The connection name stays the same, so db() works as before. An open transaction does not
    // survive the close above.
    if (isPostgreSQL())
        PgTestServer::instance().connect(m_connection, m_databaseName);
    else if (!QSqlDatabase::database(m_connection, false).open())
        throw std::runtime_error("cannot open the test catalogue again");
}

QSqlDatabase TestCatalogue::db()
{
    // Unlike the calls that pass false, this one opens the connection if it is closed.
    return QSqlDatabase::database(m_connection);
}

void TestCatalogue::exec(const QString &sql)
{
    QSqlQuery q(db());
    check(q.exec(sql), q);
}

QList<QVariantList> TestCatalogue::query(const QString &sql)
{
    QSqlQuery q(db());
    check(q.exec(sql), q);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        // Values are kept by position, so two selected columns of the same name both survive.
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.value(i));
        rows.append(row);
    }
    return rows;
}

void TestCatalogue::addHistory()
{
    const auto driver = isPostgreSQL() ? DatabaseTarget::Driver::PostgreSQL : DatabaseTarget::Driver::SQLite;
    for (const QString &sql : historystatements::createTable(driver))
        exec(sql);
}

QList<QVariantMap> TestCatalogue::historyRecords()
{
    QSqlQuery q(db());
    check(q.exec(QStringLiteral("SELECT * FROM Historie ORDER BY Id")), q);
    QList<QVariantMap> records;
    while (q.next()) {
        QVariantMap record;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) {
            // PostgreSQL folds the unquoted names to lower case.
            QString name = r.fieldName(i);
            // Whole names are compared, so "uzivatel" becomes "Uzivatel" and is not taken for
            // "Uzivatel_db". A column missing from this list keeps the name the driver reports, so
            // a new history column needs an entry here.
            for (const QString &known : {QStringLiteral("Id"), QStringLiteral("Cas"), QStringLiteral("Uzivatel"),
                                         QStringLiteral("Pocitac"), QStringLiteral("Uzivatel_db"),
                                         QStringLiteral("Relace"), QStringLiteral("Tabulka"),
                                         QStringLiteral("Nazev_soucastky"), QStringLiteral("Operace"),
                                         QStringLiteral("Davka"), QStringLiteral("Pred"), QStringLiteral("Po")}) {
                if (known.compare(name, Qt::CaseInsensitive) == 0)
                    name = known;
            }
            record.insert(name, q.value(i));
        }
        records.append(record);
    }
    return records;
}

void TestCatalogue::add(const Category &c, const QVariantMap &values)
{
    QStringList names;
    QStringList marks;
    QVariantList bound;
    for (const Column &col : c.columns) {
        // A flag that is not given becomes " ", while another column not given is left out of the
        // statement and falls to the database's default. An invalid QVariant given on purpose is
        // left out too, even for a flag; a typed null is valid and is bound. Keys that match no
        // column are ignored without an error.
        QVariant v = values.value(col.name);
        if (!values.contains(col.name) && col.kind == ColumnKind::Flag)
            v = QStringLiteral(" ");
        if (!v.isValid())
            continue;
        names.append(col.name);
        marks.append(QStringLiteral("?"));
        bound.append(v);
    }
    QSqlQuery q(db());
    // Names and marks grow in step, so two columns give "(A, B) VALUES (?, ?)". Preparing comes
    // before binding, because prepare() clears the values bound so far.
    check(q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(c.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))),
          q);
    for (const QVariant &v : bound)
        q.addBindValue(v);
    check(q.exec(), q);
}

void TestCatalogue::addPart(const Category &c, const QString &name, const QStringList &flagsOrSubType,
                            const QList<double> &numbers, const QString &description)
{
    QVariantMap values{{NameColumn, name}, {DescriptionColumn, description}};
    const QList<Column> numberColumns = c.columnsOf(ColumnKind::Number);
    // Numbers are matched to columns by position. Given two numbers for five columns, the last
    // three get 1.0; numbers beyond the last column are ignored.
    for (int i = 0; i < numberColumns.size(); ++i)
        values.insert(numberColumns[i].name, i < numbers.size() ? numbers[i] : 1.0);
    // Only the first item counts as the sub-type. From an empty list value(0) gives a null string,
    // which is still a valid QVariant, so add() binds it instead of leaving the column out.
    if (const Column *sub = c.subTypeColumn())
        values.insert(sub->name, flagsOrSubType.value(0));
    else
        for (const QString &flag : flagsOrSubType)
            values.insert(flag, QStringLiteral("a"));
    add(c, values);
}

void TestCatalogue::dropTable(const Category &c)
{
    exec(QStringLiteral("DROP TABLE ") + c.table);
}

void TestCatalogue::lockForWriting(const Category &c)
{
    if (isPostgreSQL()) {
        // Readers may go on, writers wait: what a writing program holds.
        exec(QStringLiteral("BEGIN"));
        // PostgreSQL accepts LOCK TABLE only inside a transaction, hence the BEGIN, and holds the
        // lock until that transaction ends.
        exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(c.table));
    } else {
        // SQLite locks the whole database file, not just this category's table.
        exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
}

void TestCatalogue::releaseLock()
{
    // Committing also keeps whatever the test wrote while it held the lock.
    exec(QStringLiteral("COMMIT"));
}

QList<QVariantMap> TestCatalogue::rows(const Category &c)
{
    QSqlQuery q(db());
    check(q.exec(QStringLiteral("SELECT * FROM ") + c.table), q);
    QList<QVariantMap> result;
    while (q.next()) {
        QVariantMap row;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) {
            // Map keys are case-sensitive, so a column the category knows is stored under the
            // category's spelling, whatever the engine returns. Others keep the engine's name.
            const Column *col = c.column(r.fieldName(i));
            row.insert(col ? col->name : r.fieldName(i), q.value(i));
        }
        result.append(row);
    }
    return result;
}

QMap<QString, QVariantMap> TestCatalogue::rowsByName(const Category &c)
{
    QMap<QString, QVariantMap> byName;
    // Of several rows with the same name only the last one read remains, so the map can be smaller
    // than count(). Use allNames() to see duplicates.
    for (const QVariantMap &row : rows(c))
        byName.insert(row.value(NameColumn).toString(), row);
    return byName;
}

QStringList TestCatalogue::allNames(const Category &c)
{
    QStringList names;
    for (const QVariantMap &row : rows(c))
        names.append(row.value(NameColumn).toString());
    return names;
}

int TestCatalogue::count(const Category &c)
{
    return int(rows(c).size());
}

} // namespace partanex::test
