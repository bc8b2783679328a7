#include "catalogue.h"

#include "cataloguechanges.h"
#include "enginefailure.h"
#include "namelist.h"
#include "nativeread.h"
#include "schema.h"
#include "searchstatements.h"
#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <numeric>
#include <utility>

namespace partanex {

// Nothing is opened here. Qt keeps connection names in one list for the whole process, so the
// random prefix stops two catalogues from taking over each other's connections.
Catalogue::Catalogue(AliasConfig config)
    : m_config(std::move(config)),
      m_prefix(QStringLiteral("partanex-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-')),
      m_changes(std::make_unique<CatalogueChanges>()),
      m_session(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_user(history::osUser()),
      m_host(history::hostName())
{
}

Catalogue::~Catalogue()
{
    // Kept statements are finalized while their connections are still open.
    m_kept.clear();
    for (const QString &name : std::as_const(m_connections)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

void Catalogue::fail(const Category &c, const QString &engineMessage, StoreError::Kind kind, qsizetype row) const
{
    throw StoreError(QStringLiteral("Chyba databáze u aliasu „%1“ (tabulka %2):\n%3")
                         .arg(c.alias(), c.table, engineMessage.trimmed()),
                     kind, row);
}

// closeIfLost() goes first because it throws its own ConnectionLost error when the server is gone.
// Only if it returns is the engine's error turned into a StoreError. `row` is passed on so that
// the caller can tell which row of a batch failed.
void Catalogue::failStatement(const Category &c, const QSqlError &error, qsizetype row)
{
    closeIfLost(c, error);
    throw enginefailure::of(c, m_config.target(c.alias()), error, row);
}

bool Catalogue::isReadOnly(const Category &c) const
{
    return m_config.target(c.alias()).readOnly;
}

void Catalogue::refuseWrites(const Category &c) const
{
    // Looking up the alias can throw as well, so a badly configured alias is reported as such
    // before the question of writing comes up.
    if (isReadOnly(c))
        throw StoreError(enginefailure::readOnlyMessage(c), StoreError::Kind::ReadOnly);
}

QSqlDatabase Catalogue::database(const Category &c)
{
    DatabaseTarget target;
    try {
        target = m_config.target(c.alias());
    } catch (const StoreError &e) {
        throw StoreError(e.message() + QStringLiteral(" (tabulka %1)").arg(c.table));
    }
    const QString key = target.key();
    QString name = m_connections.value(key);
    if (name.isEmpty()) {
        name = m_prefix + QString::number(m_connections.size());
        const bool sqlite = target.driver == DatabaseTarget::Driver::SQLite;
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
        // A read-only alias is read-only for the engine too, whatever the
        // program might try.
        if (sqlite) {
            db.setDatabaseName(target.path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(target.lockTimeoutMs)
                                 + (target.readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        } else {
            db.setHostName(target.host);
            db.setPort(target.port);
            db.setDatabaseName(target.database);
            db.setUserName(target.user);
            // A lock held by another program fails the statement after a while,
            // as SQLite's busy timeout does, instead of freezing the window.
            db.setConnectOptions(QStringLiteral("connect_timeout=5;options='-c lock_timeout=%1%2'")
                                     .arg(target.lockTimeoutMs)
                                     .arg(target.readOnly ? QStringLiteral(" -c default_transaction_read_only=on")
                                                          : QString()));
        }
        m_connections.insert(key, name);
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isOpen())
        return db;
    if (!db.isValid())
        fail(c, QStringLiteral("Ovladač databáze není k dispozici."));
    if (target.driver == DatabaseTarget::Driver::SQLite && !QFileInfo(target.path).isFile()) {
        // Opening would create an empty file; the program never creates a catalogue.
        fail(c, QStringLiteral("Databázový soubor „%1“ neexistuje.").arg(QDir::toNativeSeparators(target.path)));
    }
    // The engines' marks of other connections' commits belong to a
    // connection: a new one (a reconnect after a lost server included)
    // starts without kept counts. Whether the history is there is asked
    // again as well: the catalogue may have been upgraded meanwhile.
    m_counts.remove(key);
    m_searchIndexes.remove(key);
    m_history.remove(key);
    m_kept.remove(key);
    if (!db.open())
        fail(c, QStringLiteral("Nelze se připojit k databázi %1: %2").arg(target.describe(), db.lastError().text()));
    return db;
}

void Catalogue::run(const Category &c, QSqlQuery &q, const Statement &s)
{
    // Forward-only has to be set before the statement runs; it spares the driver from caching rows
    // that have been passed. Callers can therefore step through the result once with next() and
    // cannot go back.
    q.setForwardOnly(true);
    if (!q.prepare(s.sql))
        failStatement(c, q.lastError());
    for (const QVariant &v : s.values)
        q.addBindValue(v);
    if (!q.exec())
        failStatement(c, q.lastError());
}

void Catalogue::closeIfLost(const Category &c, const QSqlError &error)
{
    // A server that was stopped or restarted leaves the connection dead for
    // good. The driver mostly notices and reports it closed; when it does not,
    // a trivial statement tells. Only a failed statement pays for that. Closing
    // frees the dead connection, and the next database() opens a new one, so
    // the program recovers without a restart.
    const DatabaseTarget target = m_config.target(c.alias());
    // SQLite works on a file in this process, so there is no server connection to lose.
    if (target.driver != DatabaseTarget::Driver::PostgreSQL)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connections.value(target.key()), false);
    if (db.isOpen()) {
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT 1")))
            return;
        // Inside a transaction that a failed statement has spoilt the server
        // refuses the probe too, which is an answer: the connection lives and
        // the caller still has to roll back on it.
        if (probe.lastError().nativeErrorCode() == QStringLiteral("25P02"))
            return;
    }
    // The name stays in m_connections, so the next database() call finds this connection closed
    // and opens it again under the same name.
    db.close();
    throw StoreError(QStringLiteral("Spojení s databází u aliasu „%1“ (tabulka %2) bylo přerušeno: "
                                    "server %3 není dostupný nebo byl restartován. "
                                    "Jakmile bude server opět v provozu, akci zopakujte.\n%4")
                         .arg(c.alias(), c.table, target.describe(), error.text().trimmed()),
                     StoreError::Kind::ConnectionLost);
}

void Catalogue::openTables()
{
    for (const Category &c : categories())
        openTable(c);
}

void Catalogue::openTable(const Category &c)
{
    // The probe's result is not read. It runs so that a missing table or a failed connection
    // throws now and not at the first real query.
    QSqlQuery q(database(c));
    run(c, q, statements::tableProbe(c));
}

QStringList Catalogue::names(const Category &c, const Statement &s)
{
    QSqlQuery q(database(c));
    run(c, q, s);
    QStringList result;
    while (q.next())
        result.append(q.value(0).toString());
    // next() returns false at the end of the rows and also when reading breaks off. Without this
    // check a list cut short would pass for a complete one; the other read loops test for the same
    // reason.
    if (q.lastError().isValid())
        failStatement(c, q.lastError());
    return result;
}

QStringList Catalogue::allNames(const Category &c)
{
    return names(c, statements::allNames(c));
}

Names Catalogue::allNameBytes(const Category &c)
{
    Names names;
    const QSqlError error = nativeread::readNames(database(c), statements::allNames(c), names);
    if (error.isValid())
        failStatement(c, error);
    return names;
}

bool Catalogue::readsNatively(const Category &c)
{
    return nativeread::readsNatively(database(c));
}

void Catalogue::refreshNames(const Category &c, const Statement &s, NameList &list)
{
    // The names are read into a local first, so a failed read throws before the list is touched
    // and it keeps its former content.
    Names names;
    const QSqlError error = nativeread::readNames(database(c), s, names);
    if (error.isValid())
        failStatement(c, error);
    names.squeeze();
    list.replace(std::move(names));
}

void Catalogue::readColumn(const Category &c, const ListedRows &rows, const Column &column, ListedColumn &out)
{
    const QSqlError error = nativeread::readColumn(database(c), statements::listedColumns(c, rows, {column}),
                                                   column.kind == ColumnKind::Number, out);
    if (error.isValid())
        failStatement(c, error);
}

void Catalogue::forEachListedRow(const Category &c, const ListedRows &rows, const RowSink &row)
{
    QSqlQuery q(database(c));
    // The name comes first, then every column again in descriptor order.
    run(c, q, statements::listedColumns(c, rows, c.columns));
    // One value list is refilled for each row, so a sink that wants to keep a row has to copy it.
    // Result column 0 is the name, which is why the first descriptor column is read from position
    // 1.
    const int columns = int(c.columns.size());
    QVariantList values(columns);
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            values[i] = q.value(i + 1);
        row(values);
    }
    if (q.lastError().isValid())
        failStatement(c, q.lastError());
}

std::optional<ValueSpan> Catalogue::valueSpan(const Category &c, const ListedRows &rows, const Column &column)
{
    QSqlQuery q(database(c));
    run(c, q, statements::valueSpan(c, rows, column));
    if (!q.next())
        failStatement(c, q.lastError());
    ValueSpan span;
    span.count = q.value(2).toLongLong();
    // Without a single value there is no minimum or maximum to report, so the caller gets nothing
    // instead of zeros.
    if (span.count == 0)
        return std::nullopt;
    span.min = q.value(0).toDouble();
    span.max = q.value(1).toDouble();
    q.finish();
    // The middle value, or the mean of the two middle ones: exact on both
    // engines, where only PostgreSQL knows percentile_cont.
    const bool even = span.count % 2 == 0;
    // The last two arguments are how many sorted values to skip and how many to read. Six values
    // skip 2 and read the third and fourth; five values skip 2 and read the third alone.
    run(c, q, statements::orderedValues(c, rows, column, even ? span.count / 2 - 1 : span.count / 2, even ? 2 : 1));
    QList<double> middle;
    while (q.next())
        middle.append(q.value(0).toDouble());
    if (q.lastError().isValid())
        failStatement(c, q.lastError());
    if (middle.isEmpty())
        return span;  // rows removed between the two reads: the span alone
    // If a row vanished between the reads and one value came back instead of two, that one is the
    // median. std::midpoint() avoids the overflow that adding two very large values could cause.
    span.median = middle.size() == 2 ? std::midpoint(middle[0], middle[1]) : middle[0];
    return span;
}

QList<QVariantList> Catalogue::rowsNamed(const Category &c, const QStringList &names)
{
    if (names.isEmpty())
        return {};
    const Statement s = statements::rowsNamed(c, names);
    // One exchange through libpq on PostgreSQL where Qt's prepared statement
    // takes three: the table window reads its screen again at every refill.
    QList<QVariantList> rows;
    QSqlError error;
    if (nativeread::rows(database(c), s, rows, error)) {
        if (error.isValid())
            failStatement(c, error);
        return rows;
    }
    return readRows(c, s);
}

qsizetype Catalogue::rowCount(const Category &c)
{
    return rowCount(c, std::nullopt);
}

qsizetype Catalogue::rowCount(const Category &c, const std::optional<QVariant> &markRead)
{
    // count(*) reads the whole table (at a million rows it costs more than
    // listing them), so a count is kept until the table may have changed. The
    // mark is read before counting: a commit that lands in between moves the
    // next mark, and the next call counts again.
    const DatabaseTarget target = m_config.target(c.alias());
    const std::optional<QVariant> mark = markRead ? markRead : firstValue(c, statements::othersCommits(target.driver));
    if (!mark)
        fail(c, QStringLiteral("Databáze neuvedla stav změn."));
    QHash<QString, KeptCount> &kept = m_counts[target.key()];
    const auto it = kept.constFind(c.table);
    if (it != kept.cend() && it->writes == m_writes && it->othersCommits == *mark)
        return it->count;
    const std::optional<QVariant> count = firstValue(c, statements::rowCount(c));
    const qsizetype n = count ? count->toLongLong() : 0;
    kept.insert(c.table, KeptCount{m_writes, *mark, n});
    return n;
}

std::optional<QVariant> Catalogue::refreshNamesAndMark(const Category &c, const Statement &s, NameList &list,
                                                       bool counted)
{
    const DatabaseTarget target = m_config.target(c.alias());
    if (target.driver != DatabaseTarget::Driver::PostgreSQL) {
        refreshNames(c, s, list);
        return std::nullopt;
    }
    // Opening first: a new connection forgets the counts kept.
    const QSqlDatabase db = database(c);
    QHash<QString, KeptCount> &kept = m_counts[target.key()];
    const auto it = kept.constFind(c.table);
    // Whether others committed is known only from the mark; this catalogue's
    // own writes are known before.
    const bool countDue = counted && (it == kept.cend() || it->writes != m_writes);
    QList<nativeread::PipelinedValue> mark{{statements::othersCommits(target.driver), {}, {}}};
    QList<nativeread::PipelinedValue> count;
    if (countDue)
        count.append({statements::rowCount(c), {}, {}});
    Names names;
    QSqlError error;
    const quint64 writes = m_writes;
    if (!nativeread::namesAmidValues(db, mark, s, names, error, count)) {
        refreshNames(c, s, list);
        return std::nullopt;
    }
    // A lost connection fails the refill as the list alone would have. Else
    // the list came after the mark, so a failed mark took it along: read
    // alone, it succeeds or fails as it always did, and the count reads a
    // mark of its own.
    if (mark.first().error.type() == QSqlError::ConnectionError)
        failStatement(c, mark.first().error);
    if (mark.first().error.isValid() || !mark.first().value) {
        refreshNames(c, s, list);
        return std::nullopt;
    }
    if (error.isValid())
        failStatement(c, error);
    names.squeeze();
    list.replace(std::move(names));
    // A count that failed is read again by rowCount(), which tells why.
    if (countDue && !count.first().error.isValid())
        kept.insert(c.table,
                    KeptCount{writes, *mark.first().value, count.first().value ? count.first().value->toLongLong() : 0});
    return mark.first().value;
}

QList<Catalogue::NotGivenCount> Catalogue::notGivenCounts(const Category &c)
{
    const std::optional<QVariantList> row = firstRow(c, statements::notGivenCounts(c));
    QList<NotGivenCount> counts;
    // Each filter row owns two neighbouring result columns after column 0: row 0 reads columns 1
    // and 2, row 1 reads 3 and 4.
    for (qsizetype i = 0; i < c.filterRows().size(); ++i) {
        // An empty table sums to NULL, which reads as 0.
        counts.append({row ? row->value(1 + 2 * i).toLongLong() : 0, row ? row->value(2 + 2 * i).toLongLong() : 0});
    }
    return counts;
}

// Returns nothing when the statement yields no row. The native reader is tried first; when it
// returns false the statement has not been handled there, and the ordinary Qt query runs it.
std::optional<QVariant> Catalogue::firstValue(const Category &c, const Statement &s)
{
    const QSqlDatabase db = database(c);
    std::optional<QVariant> value;
    QSqlError error;
    if (nativeread::firstValue(db, s, value, error)) {
        if (error.isValid())
            failStatement(c, error);
        return value;
    }
    QSqlQuery q(db);
    run(c, q, s);
    if (!q.next()) {
        if (q.lastError().isValid())
            failStatement(c, q.lastError());
        return std::nullopt;
    }
    return q.value(0);
}

std::optional<QVariantList> Catalogue::firstRow(const Category &c, const Statement &s)
{
    QSqlQuery q(database(c));
    run(c, q, s);
    if (!q.next()) {
        if (q.lastError().isValid())
            failStatement(c, q.lastError());
        return std::nullopt;
    }
    QVariantList row;
    // The width comes from the result and not from the category, because these statements may
    // return something other than the table's columns.
    const int columns = q.record().count();
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row.append(q.value(i));
    return row;
}

// Called before a write starts, so that kept counts expire even if the write then fails partway.
void Catalogue::changing()
{
    ++m_writes;
}

void Catalogue::written(const Category &c)
{
    // Several writes to one table inside a transaction leave a single entry in the set, and so
    // send one signal. The counter covers all connections of this object: with two transactions
    // open, the signals wait for the second to end.
    if (m_openTransactions > 0)
        m_writtenInTransaction.insert(c.table);
    else
        emit m_changes->written(c.table);
}

void Catalogue::transactionEnded()
{
    if (--m_openTransactions > 0)
        return;
    // The set is emptied before any signal goes out, so a listener that writes in response starts
    // a fresh set and does not alter the one being walked. Tables are announced after a rollback
    // too.
    const QSet<QString> tables = std::exchange(m_writtenInTransaction, {});
    for (const QString &table : tables)
        emit m_changes->written(table);
}

std::shared_ptr<QSqlQuery> Catalogue::kept(const Category &c, const QString &sql)
{
    // Opening first: a reopened connection starts without kept statements.
    const QSqlDatabase db = database(c);
    const QString key = m_config.target(c.alias()).key();
    if (std::shared_ptr<QSqlQuery> q = m_kept.value(key).value(sql))
        return q;
    auto q = std::make_shared<QSqlQuery>(db);
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        failStatement(c, q->lastError());
    m_kept[key].insert(sql, q);
    return q;
}

void Catalogue::runKept(const Category &c, const Statement &s, const std::function<bool(const QVariantList &row)> &row,
                        qsizetype *changes)
{
    const std::shared_ptr<QSqlQuery> q = kept(c, s.sql);
    QSqlError error;
    if (!nativeread::runPreparedSqlite(*q, s.values, row, error, changes)) {
        // Another driver: Qt runs it, and is reset the same way.
        const struct Reset {
            QSqlQuery &q;
            ~Reset() { q.finish(); }
        } reset{*q};
        for (qsizetype i = 0; i < s.values.size(); ++i)
            q->bindValue(int(i), s.values[i]);
        if (q->exec()) {
            QVariantList values(q->record().count());
            bool wanted = bool(row);
            while (wanted && q->next()) {
                for (qsizetype i = 0; i < values.size(); ++i)
                    values[i] = q->value(int(i));
                wanted = row(values);
            }
            if (changes)
                *changes = q->numRowsAffected();
        }
        error = q->lastError();
    }
    if (error.isValid())
        failStatement(c, error);
}

int Catalogue::execute(const Category &c, const Statement &s)
{
    changing();
    if (driver(c) == DatabaseTarget::Driver::SQLite) {
        // Kept compiled: on a table whose triggers keep the search index, a
        // statement's compiling took longer than its run.
        qsizetype touched = 0;
        runKept(c, s, {}, &touched);
        written(c);
        return int(touched);
    }
    // PostgreSQL: one exchange, the statement kept prepared and planned once.
    const QSqlDatabase db = database(c);
    qsizetype touched = 0;
    QSqlError error;
    if (nativeread::write(db, s, touched, error)) {
        if (error.isValid())
            failStatement(c, error);
        written(c);
        return int(touched);
    }
    QSqlQuery q(db);
    run(c, q, s);
    const int rows = q.numRowsAffected();
    written(c);
    return rows;
}

void Catalogue::executeDefinition(const Category &c, const QString &sql)
{
    changing();
    QSqlQuery q(database(c));
    if (!q.exec(sql))
        failStatement(c, q.lastError());
    written(c);
}

bool Catalogue::tableExists(const Category &c)
{
    // Engines fold unquoted names differently, so compare without case.
    const QStringList tables = database(c).tables();
    for (const QString &t : tables) {
        if (t.compare(c.table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void Catalogue::createTable(const Category &c)
{
    executeDefinition(c, schema::createTable(c, m_config.target(c.alias()).driver));
}

void Catalogue::dropTable(const Category &c)
{
    // A placeholder can stand only for a value, never for a table name, so the name goes into the
    // text itself.
    executeDefinition(c, QStringLiteral("DROP TABLE ") + c.table);
}

qsizetype Catalogue::insertRows(const Category &c, qsizetype count, const RowSource &row,
                                const InsertProgress &progress)
{
    // A table with a history takes another path that records the inserts. What follows is the
    // plain one, preparing the statement once and running it for each row.
    if (hasHistory(c))
        return insertRecordedRows(c, count, row, progress);
    changing();
    QSqlQuery q(database(c));
    if (!q.prepare(statements::insert(c, {}).sql))
        failStatement(c, q.lastError());
    for (qsizetype i = 0; i < count; ++i) {
        const QVariantList values = row(i);
        for (int v = 0; v < values.size(); ++v)
            q.bindValue(v, values[v]);
        // `i` tells the caller which row failed, counted from 0. Rows before it have already been
        // inserted, and are undone only if the caller holds a Transaction. Progress, in contrast,
        // counts finished rows from 1.
        if (!q.exec())
            failStatement(c, q.lastError(), i);
        if (progress)
            progress(i + 1);
    }
    written(c);
    return count;
}

Catalogue::Transaction::Transaction(Catalogue &catalogue, const Category &c)
    : Transaction(catalogue, c, Lock::Deferred)
{
}

Catalogue::Transaction::Transaction(Catalogue &catalogue, const Category &c, Lock lock)
    : m_catalogue(catalogue), m_category(c)
{
    QSqlDatabase db = m_catalogue.database(c);
    if (lock == Lock::Write && m_catalogue.m_config.target(c.alias()).driver == DatabaseTarget::Driver::SQLite) {
        m_catalogue.runKept(c, {QStringLiteral("BEGIN IMMEDIATE"), {}});
    } else if (!db.transaction()) {
        m_catalogue.failStatement(c, db.lastError());
    }
    m_connection = db.connectionName();
    m_open = true;
    ++m_catalogue.m_openTransactions;
    ++m_catalogue.m_transactions[m_connection];
}

Catalogue::Transaction::~Transaction()
{
    // Still open means that neither commit() nor rollback() was called, for instance because an
    // exception passed through. The rollback's result is ignored, as a destructor must not throw.
    if (m_open) {
        close();
        m_catalogue.changing();
        QSqlDatabase::database(m_connection, false).rollback();
        m_catalogue.transactionEnded();
    }
}

// Runs before the engine is asked to finish, so that a commit or rollback that throws leaves the
// destructor nothing to do. It lowers the counter without testing m_open, so a transaction may be
// finished only once.
void Catalogue::Transaction::close()
{
    m_open = false;
    if (--m_catalogue.m_transactions[m_connection] <= 0)
        m_catalogue.m_transactions.remove(m_connection);
}

void Catalogue::Transaction::commit()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    close();
    m_catalogue.changing();
    const bool committed = db.commit();
    QSqlError error;
    if (!committed) {
        // The error is copied before the rollback, which could replace it on the connection.
        error = db.lastError();
        db.rollback();
    }
    // This comes before the throw, so the open count falls and the collected signals go out even
    // when the commit failed.
    m_catalogue.transactionEnded();
    if (!committed)
        m_catalogue.failStatement(m_category, error);
}

void Catalogue::Transaction::rollback()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    close();
    m_catalogue.changing();
    const bool rolledBack = db.rollback();
    m_catalogue.transactionEnded();
    if (!rolledBack)
        m_catalogue.failStatement(m_category, db.lastError());
}

QList<QVariantList> Catalogue::rows(const Category &c)
{
    return readRows(c, statements::allRows(c));
}

QList<QVariantList> Catalogue::readRows(const Category &c, const Statement &s)
{
    QList<QVariantList> result;
    const qsizetype columns = c.columns.size();
    eachRow(c, s, [&](const QVariantList &values) {
        result.append(values.mid(0, columns));
        return true;
    });
    return result;
}

DatabaseTarget::Driver Catalogue::driver(const Category &c) const
{
    return m_config.target(c.alias()).driver;
}

void Catalogue::eachRow(const Category &c, const Statement &s, const RowVisitor &row)
{
    const QSqlDatabase db = database(c);
    QSqlError error;
    if (nativeread::eachSqliteRow(db, s, row, error) || nativeread::eachPostgresRow(db, s, row, error)) {
        if (error.isValid())
            failStatement(c, error);
        return;
    }
    QSqlQuery q(db);
    run(c, q, s);
    const int columns = q.record().count();
    QVariantList values(columns);
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            values[i] = q.value(i);
        if (!row(values))
            return;
    }
    if (q.lastError().isValid())
        failStatement(c, q.lastError());
}

void Catalogue::eachRowOfEach(const QList<TableStatement> &statements, const IndexedRowVisitor &row)
{
    for (qsizetype first = 0; first < statements.size();) {
        const Category &c = *statements[first].category;
        const QString key = m_config.target(c.alias()).key();
        QList<Statement> group;
        qsizetype end = first;
        while (end < statements.size() && m_config.target(statements[end].category->alias()).key() == key)
            group.append(statements[end++].statement);
        // A trusting search pass's mark goes first, in the same exchange.
        const bool withMark = m_pass && m_pass->trusted.contains(key) && !m_pass->marks.contains(key);
        if (withMark)
            group.prepend(statements::othersCommits(driver(c)));
        const qsizetype shift = withMark ? 1 : 0;
        std::optional<QVariant> mark;
        const QSqlDatabase db = database(c);
        QList<QSqlError> errors;
        if (nativeread::rowsOfEach(db, group,
                                   [&](qsizetype i, const QVariantList &values) {
                                       if (i < shift)
                                           mark = values.value(0);
                                       else
                                           row(first + i - shift, values);
                                   },
                                   errors)) {
            // Settled first: a statement's failure may be what the mark
            // explains.
            if (withMark && mark)
                settleMark(key, *mark);
            for (const QSqlError &error : std::as_const(errors)) {
                if (error.isValid())
                    failStatement(c, error);
            }
        } else {
            if (withMark) {
                group.removeFirst();
                if (const std::optional<QVariant> read = firstValue(c, statements::othersCommits(driver(c))))
                    settleMark(key, *read);
            }
            for (qsizetype i = 0; i < group.size(); ++i) {
                eachRow(*statements[first + i].category, group[i], [&](const QVariantList &values) {
                    row(first + i, values);
                    return true;
                });
            }
        }
        first = end;
    }
}

void Catalogue::settleMark(const QString &targetKey, const QVariant &mark)
{
    m_pass->marks.insert(targetKey, mark);
    const auto it = m_pass->trusted.constFind(targetKey);
    if (it == m_pass->trusted.cend())
        return;
    if (it->mark != mark)
        m_pass->moved = true;
    m_pass->trusted.erase(it);
}

bool Catalogue::trustedAnswersHeld()
{
    if (!m_pass)
        return true;
    while (!m_pass->trusted.isEmpty()) {
        const QString key = m_pass->trusted.cbegin().key();
        const Category &c = category(m_pass->trusted.cbegin()->categoryCode);
        const std::optional<QVariant> mark = firstValue(c, statements::othersCommits(driver(c)));
        // Without a mark nothing can be kept: taken as moved.
        settleMark(key, mark.value_or(QVariant()));
        if (!mark)
            m_pass->moved = true;
    }
    const bool held = !m_pass->moved;
    m_pass->moved = false;
    return held;
}

bool Catalogue::hasSearchIndex(const Category &c)
{
    const DatabaseTarget target = m_config.target(c.alias());
    const DatabaseTarget::Driver engine = target.driver;
    // On PostgreSQL the index's objects are looked up in the system views,
    // planned and read anew each time: a third of a millisecond per table,
    // asked for all five at every keystroke. An index comes or goes only
    // with a commit, this catalogue's or another program's, so the answer
    // is kept until this catalogue writes or the engine's mark of commits
    // moves (read first, or in the same statement as the objects: a commit
    // landing in between moves the next mark).
    std::optional<QVariant> mark;
    bool markWithObjects = false;
    if (engine == DatabaseTarget::Driver::PostgreSQL) {
        const QString key = target.key();
        const QHash<QString, KeptIndex> &kept = m_searchIndexes[key];
        const auto it = kept.constFind(c.table);
        const bool keptNow = it != kept.cend() && it->writes == m_writes;
        if (m_pass && m_pass->marks.contains(key)) {
            mark = m_pass->marks.value(key);
        } else if (m_pass && m_pass->trusting && keptNow && it->present
                   && (!m_pass->trusted.contains(key) || m_pass->trusted.value(key).mark == it->othersCommits)) {
            // Taken as kept; the mark follows with the statements.
            m_pass->trusted.insert(key, Trusted{it->othersCommits, c.code});
            return true;
        } else if (keptNow) {
            // A kept answer the mark alone may confirm.
            mark = firstValue(c, statements::othersCommits(engine));
            if (m_pass && mark)
                settleMark(key, *mark);
        } else {
            // Nothing kept that the mark could confirm (none yet, or this
            // catalogue wrote since): both come in one statement.
            markWithObjects = true;
        }
        if (mark && keptNow && it->othersCommits == *mark)
            return it->present;
    }
    if (!mark && !markWithObjects) {
        const std::optional<QVariant> objects = firstValue(c, statements::search::indexObjects(c, engine));
        return objects && objects->toInt() == statements::search::indexObjectCount(engine);
    }
    // Asked anew, every table of this database is asked in one statement:
    // after another desk's commit a search asks about all five, and each
    // look of its own would be a round trip more.
    QList<const Category *> tables{&c};
    for (const Category &other : categories()) {
        if (other.table != c.table && m_config.target(other.alias()).key() == target.key())
            tables.append(&other);
    }
    std::optional<QVariantList> counts;
    eachRow(c,
            statements::search::indexObjectsOfEach(tables, engine,
                                                   markWithObjects ? statements::othersCommitsColumn() : QString()),
            [&](const QVariantList &values) {
                counts = values;
                return false;
            });
    if (markWithObjects) {
        if (!counts || counts->isEmpty())
            return false;
        mark = counts->takeFirst();
        if (m_pass)
            settleMark(target.key(), *mark);
    }
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const bool there =
            counts && i < counts->size() && counts->at(i).toInt() == statements::search::indexObjectCount(engine);
        m_searchIndexes[target.key()].insert(tables[i]->table, KeptIndex{m_writes, *mark, there});
    }
    return counts && !counts->isEmpty() && counts->at(0).toInt() == statements::search::indexObjectCount(engine);
}

bool Catalogue::searchIndexCurrent(const Category &c)
{
    if (!hasSearchIndex(c))
        return false;
    if (driver(c) != DatabaseTarget::Driver::SQLite)
        return true;
    const std::optional<QVariant> outdated = firstValue(c, statements::search::outdatedIndexObjects(c));
    return outdated && outdated->toInt() == 0;
}

bool Catalogue::searchIndexQueues(const Category &c)
{
    if (driver(c) != DatabaseTarget::Driver::SQLite)
        return false;
    const std::optional<QVariant> objects = firstValue(c, statements::search::queueObjects(c));
    return objects && objects->toInt() == statements::search::queueObjectCount();
}

// Returns an empty text when the index can be built, otherwise the reason why not. SQLite needs no
// rights from a server, so it is answered without a query.
QString Catalogue::searchIndexUnavailable(const Category &c)
{
    if (driver(c) != DatabaseTarget::Driver::PostgreSQL)
        return {};
    const std::optional<QVariantList> rights = firstRow(c, statements::search::indexRights(c));
    // The values are read by position below, so their order has to match the columns of the rights
    // query.
    if (!rights || rights->size() < 6)
        return QStringLiteral("server neuvedl, co tato role smí.");
    const int installed = rights->at(0).toInt();
    const int available = rights->at(1).toInt();
    const bool superuser = rights->at(2).toBool();
    const bool createInDatabase = rights->at(3).toBool();
    const bool createInSchema = rights->at(4).toBool();
    const bool owner = rights->at(5).toBool();
    const QString user = m_config.target(c.alias()).user;
    // Both figures count the two extensions. With 1 installed and 2 available this test passes,
    // and the next one asks for the right to create the rest; with 2 installed, that right no
    // longer matters.
    if (installed < 2 && available < 2)
        return QStringLiteral("server nemá rozšíření pg_trgm a unaccent (balík postgresql-contrib).");
    if (installed < 2 && !superuser && !createInDatabase)
        return QStringLiteral("role „%1“ nesmí v databázi vytvořit rozšíření pg_trgm a unaccent "
                              "(chybí jí právo CREATE k databázi).")
            .arg(user);
    // A superuser passes regardless. Anyone else needs both the CREATE right in the schema and
    // ownership of the table.
    if (!superuser && (!createInSchema || !owner))
        return QStringLiteral("role „%1“ nesmí k tabulce %2 vytvářet indexy (není jejím vlastníkem "
                              "nebo nemá právo CREATE ve schématu).")
            .arg(user, c.table);
    return {};
}

void Catalogue::createSearchIndex(const Category &c)
{
    // Dropping first clears a complete or partly built index, so the definitions start from a
    // clean state.
    dropSearchIndex(c);
    runQuietly(c, statements::search::createIndex(c, driver(c)));
}

void Catalogue::dropSearchIndex(const Category &c)
{
    runQuietly(c, statements::search::dropIndex(c, driver(c)));
}

void Catalogue::runQuietly(const Category &c, const QStringList &definitions)
{
    // PostgreSQL notes every IF [NOT] EXISTS that found nothing to do; they
    // are no news to anyone.
    const bool server = driver(c) == DatabaseTarget::Driver::PostgreSQL;
    if (server)
        executeDefinition(c, QStringLiteral("SET client_min_messages = warning"));
    for (const QString &sql : definitions)
        executeDefinition(c, sql);
    // SET holds for the whole session, and other aliases may share this connection, so the level
    // is put back after the last definition.
    if (server)
        executeDefinition(c, QStringLiteral("RESET client_min_messages"));
}

} // namespace partanex
