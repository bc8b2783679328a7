// The change history's half of the Catalogue: every write that records, the
// undo stack of this run, and the history's reads. See catalogue.h.

#include "catalogue.h"

#include "enginefailure.h"
#include "historystatements.h"
#include "nativeread.h"
#include "storeerror.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace partanex {

namespace hs = historystatements;
using Driver = DatabaseTarget::Driver;

// What one recorded write did: the rows it wrote, its records, and (for a
// conditional change) the rows it found under the name.
struct Catalogue::Written {
    // Counts the rows the write reached, which can be more than the records: a change that finds
    // two rows and alters one of them has 2 here and one record.
    qsizetype rows = 0;
    struct Record {
        // The id the history gave the record, or 0 when the insert of the record returned no row.
        qint64 id = 0;
        std::optional<PartRow> before;
        std::optional<PartRow> after;
    };
    QList<Record> records;
    // On SQLite these are the rows read before the write, empty for an add. On PostgreSQL they are
    // what the statement itself reports; after a refused rename they are the rows holding the new
    // name, not the old one.
    QList<PartRow> stored;
    // SQLite: the rows as the write returned them, and whether the check
    // refused it.
    QList<PartRow> after;
    bool refused = false;
};

namespace {

QString partName(const Category &c, const PartRow &row)
{
    return row.value(c.nameIndex()).toString();
}

// The history may spell a table's name in other case than the category does, hence the comparison.
// Callers get the category's own address, which revertBatch() relies on when it compares
// categories by pointer; nullptr means that no category has this table.
const Category *categoryOfTable(const QString &table)
{
    for (const Category &c : categories()) {
        if (c.table.compare(table, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// A new batch's id, laid out as a version 7 UUID: the moment in
// milliseconds, a count of the ids made in that millisecond, then random
// bits. Ids made later sort later (within one program, even in the same
// millisecond), so the history's index of batches grows at its end, one page
// kept at hand, where random ids would each land on a page of their own,
// read and written back at every record.
QString newBatchId()
{
    static std::mutex mutex;
    // The last moment handed out, which can run ahead of the clock. Together with the count it is
    // shared by every thread that makes ids, so both are read and changed only under the mutex.
    static quint64 lastMs = 0;
    static quint16 count = 0;
    quint64 ms = quint64(QDateTime::currentMSecsSinceEpoch());
    quint16 inMs = 0;
    {
        const std::lock_guard lock(mutex);
        // A clock that stands still or is set back does not lower the ids: the old moment is kept
        // and only the count goes up. With lastMs 1000 and the clock at 990, the next id is 1000
        // with the count one higher; after count 0x0fff it is 1001 with count 0.
        if (ms > lastMs) {
            lastMs = ms;
            count = 0;
        } else if (++count > 0x0fff) {
            // The count is 12 bits: the next millisecond's ids are lent.
            ++lastMs;
            count = 0;
        }
        // Both values are copied out under the lock, as another thread may move them on before the
        // bytes are laid out below.
        ms = lastMs;
        inMs = count;
    }
    // One 64-bit number covers all the random bits needed: the low 6 bits go into byte 8 and the
    // upper seven bytes into bytes 9 to 15.
    quint64 random[1];
    QRandomGenerator::global()->fillRange(random);
    QByteArray bytes(16, Qt::Uninitialized);
    for (int i = 0; i < 6; ++i)
        bytes[i] = char(quint8(ms >> (40 - 8 * i)));
    // The version 7 takes the upper half of byte 6 and the 12-bit count fills the rest with byte
    // 7. A count of 0x0abc gives the bytes 0x7a and 0xbc, so ids of one millisecond sort by their
    // count.
    bytes[6] = char(0x70 | (inMs >> 8));
    bytes[7] = char(quint8(inMs));
    // The two top bits are the UUID variant, 10 in binary; only the six below them are random.
    bytes[8] = char(0x80 | (random[0] & 0x3f));
    for (int i = 9; i < 16; ++i)
        bytes[i] = char(quint8(random[0] >> (8 * (i - 8))));
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

// Whom a refusal names: the newest record of the part, or the plain fact
// that a write outside the history did it.
QString byWhom(const std::optional<HistoryRecord> &latest)
{
    return latest ? latest->byWhom() : QStringLiteral("jiný program, bez záznamu v historii");
}

// Words the refusal that undo() reports. The arg() with several arguments fills all the places in
// one pass, so a part whose name holds “%2” is printed as it is and does not swallow the next
// argument.
QString undoRefusal(const Category &c, const PartRow &part, const Catalogue::WriteOutcome &o)
{
    const QString name = partName(c, part);
    const QString whom = byWhom(o.latest);
    switch (o.status) {
    case Catalogue::WriteOutcome::Status::Missing:
        return QStringLiteral("Změnu součástky „%1“ nelze vrátit: součástku mezitím smazal %2. Nic nebylo zapsáno.")
            .arg(name, whom);
    case Catalogue::WriteOutcome::Status::NameTaken:
        return QStringLiteral("Změnu součástky „%1“ nelze vrátit: název „%2“ mezitím dostala jiná součástka (%3). "
                              "Nic nebylo zapsáno.")
            .arg(name, partName(c, o.row.value_or(PartRow{})), whom);
    // Reached for Changed; undo() does not ask for a message when the status is Done.
    default:
        return QStringLiteral("Změnu součástky „%1“ nelze vrátit: součástku od té doby změnil %2. Nic nebylo zapsáno.")
            .arg(name, whom);
    }
}

} // namespace

// While a Batch lives, stampFor() gives its id to every record, so that revertBatch() can later
// find them together. Batches must end in the reverse order of their start, as each puts back the
// id it found: an inner one leaves the outer id in place, and the outermost leaves it empty.
Catalogue::Batch::Batch(Catalogue &catalogue) : m_catalogue(catalogue), m_outer(catalogue.m_batch)
{
    // A batch inside a batch is part of the outer one.
    m_id = m_outer.isEmpty() ? newBatchId() : m_outer;
    m_catalogue.m_batch = m_id;
}

Catalogue::Batch::~Batch()
{
    m_catalogue.m_batch = m_outer;
}

DatabaseTarget::Driver Catalogue::driverOf(const Category &c) const
{
    return m_config.target(c.alias()).driver;
}

// The answer is kept per database, not per category, so categories that share a target share it
// and the table list is not read before every write. createHistory() and dropHistory() must keep
// it up to date.
bool Catalogue::hasHistory(const Category &c)
{
    // Opening first: a new connection forgets what an old one knew.
    database(c);
    const QString key = m_config.target(c.alias()).key();
    if (const auto it = m_history.constFind(key); it != m_history.cend())
        return *it;
    const bool exists = historyTableExists(c);
    m_history.insert(key, exists);
    return exists;
}

// Asks the database itself and leaves the kept answer aside, so that dropHistory() acts on what is
// really there.
bool Catalogue::historyTableExists(const Category &c)
{
    const QStringList tables = database(c).tables();
    return std::any_of(tables.cbegin(), tables.cend(), [](const QString &t) {
        return t.compare(history::TableName, Qt::CaseInsensitive) == 0;
    });
}

// Gives the reason why the history table cannot be created, or an empty string when nothing is
// known to prevent it. Only PostgreSQL is asked about rights; other engines get the empty string
// at once.
QString Catalogue::historyUnavailable(const Category &c)
{
    if (driverOf(c) != Driver::PostgreSQL)
        return {};
    // A superuser passes without the schema right. With no current schema has_schema_privilege()
    // gives NULL, which coalesce turns into false, so the answer is a plain yes or no.
    const std::optional<QVariantList> rights =
        firstRow(c, {QStringLiteral("SELECT coalesce((SELECT rolsuper FROM pg_roles WHERE rolname = current_user), false) "
                                    "OR coalesce(has_schema_privilege(current_schema(), 'CREATE'), false)"),
                     {}});
    if (!rights || rights->isEmpty())
        return QStringLiteral("server neuvedl, co tato role smí.");
    if (rights->first().toBool())
        return {};
    return QStringLiteral("role „%1“ nesmí v databázi vytvořit tabulku Historie (nemá právo CREATE ve schématu).")
        .arg(m_config.target(c.alias()).user);
}

void Catalogue::dropHistory(const Category &c)
{
    if (historyTableExists(c))
        executeDefinition(c, QStringLiteral("DROP TABLE ") + history::TableName);
    // Noted even when there was no table to drop, so that hasHistory() answers without another
    // look.
    m_history.insert(m_config.target(c.alias()).key(), false);
}

// Starts from nothing: a history table that already exists is dropped, and its records with it.
// The kept answer becomes true only after the last statement, so a failure halfway leaves the
// false that dropHistory() noted.
void Catalogue::createHistory(const Category &c)
{
    dropHistory(c);
    for (const QString &sql : hs::createTable(driverOf(c)))
        executeDefinition(c, sql);
    m_history.insert(m_config.target(c.alias()).key(), true);
}

// For work that makes no sense without records: a conditional change, a restore, and the reads of
// the history. It has to come before the first write, since its message promises that nothing was
// written. addPart(), changePart(), removePart() and renamePart() do not call it but write without
// a record instead.
void Catalogue::refuseWithoutHistory(const Category &c)
{
    if (!hasHistory(c))
        throw StoreError(QStringLiteral("Katalog u aliasu „%1“ (tabulka %2) nemá historii změn; doplní ji příkaz "
                                        "„partanex-catalogue upgrade“. Nic nebylo zapsáno.")
                             .arg(c.alias(), c.table));
}

// Looks only at what is held in memory and opens nothing. A database with no connection yet has no
// name in m_connections, so the count reads as 0 and the answer is no.
bool Catalogue::inTransaction(const Category &c)
{
    return m_transactions.value(m_connections.value(m_config.target(c.alias()).key())) > 0;
}

// Outside a Batch each call makes a new batch id. A write with several records must therefore take
// one stamp and use it for them all; a stamp per record would split the write into batches that
// revertBatch() could only take back one at a time.
hs::Stamp Catalogue::stampFor(HistoryOperation operation) const
{
    return {QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
            m_user,
            m_host,
            m_session,
            history::operationWord(operation),
            m_batch.isEmpty() ? newBatchId() : m_batch};
}

// The statement must return the category's columns first and in their order. What follows them is
// cut off, so that the rows can be compared and encoded as parts.
QList<PartRow> Catalogue::readParts(const Category &c, const Statement &s)
{
    QList<PartRow> rows;
    const int columns = int(c.columns.size());
    // SQLite finishes a write's RETURNING only when the statement is reset;
    // a commit must not find it running. runKept() resets it.
    if (driverOf(c) == Driver::SQLite) {
        runKept(c, s, [&](const QVariantList &values) {
            rows.append(values.mid(0, columns));
            return true;
        });
        return rows;
    }
    for (const QVariantList &values : statementRows(c, s))
        rows.append(values.mid(0, columns));
    return rows;
}

// The native path is tried first; when it returns false it has not taken the statement, and the
// same one runs through QSqlQuery. Both leave their error in one variable, so the check at the end
// serves either way.
QList<QVariantList> Catalogue::statementRows(const Category &c, const Statement &s)
{
    const QSqlDatabase db = database(c);
    QList<QVariantList> rows;
    QSqlError error;
    if (!nativeread::rows(db, s, rows, error)) {
        QSqlQuery q(db);
        run(c, q, s);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            rows.append(row);
        }
        // next() returns false at the end of the rows and also on a failure. Without this look a
        // result broken off in the middle would pass for a complete one.
        error = q.lastError();
    }
    if (error.isValid())
        failStatement(c, error);
    return rows;
}

// As statementRows(), for a statement with no rows to return. The count of changes is not passed
// on: replace(), which deletes through this, has already read the row it removes.
void Catalogue::statementWrite(const Category &c, const Statement &s)
{
    const QSqlDatabase db = database(c);
    qsizetype changes = 0;
    QSqlError error;
    if (!nativeread::write(db, s, changes, error)) {
        QSqlQuery q(db);
        run(c, q, s);
        error = q.lastError();
    }
    if (error.isValid())
        failStatement(c, error);
}

// Reads a record by column position, 0 to 11, so every history query handed to this must select
// the same columns in the same order.
QList<HistoryRecord> Catalogue::readRecords(const Category &c, const Statement &s)
{
    QList<HistoryRecord> records;
    eachRow(c, s, [&](const QVariantList &values) {
        HistoryRecord r;
        r.id = values.value(0).toLongLong();
        r.when = QDateTime::fromString(values.value(1).toString(), Qt::ISODateWithMs);
        r.user = values.value(2).toString();
        r.host = values.value(3).toString();
        r.databaseUser = values.value(4).toString();
        r.session = values.value(5).toString();
        r.table = values.value(6).toString();
        r.name = values.value(7).toString();
        // A word that operationOf() does not know is read as a change, so the record still shows
        // up in the list.
        r.operation = history::operationOf(values.value(8).toString()).value_or(HistoryOperation::Change);
        r.batch = values.value(9).toString();
        // The rows can be decoded only with the columns of their category. A record of a table
        // that no category has keeps its who, when and name, but before and after stay empty.
        if (const Category *of = categoryOfTable(r.table)) {
            r.table = of->table;
            r.before = history::decodeRow(*of, values.value(10).toString());
            r.after = history::decodeRow(*of, values.value(11).toString());
        }
        records.append(r);
        return true;
    });
    return records;
}

// At least one of before and after must be set, as the name is taken from one of them. The new
// state comes first: a rename from “A” to “B” is filed under “B”, which is what partHistoryPage()
// builds on, and a deletion is filed under the name the part had.
qint64 Catalogue::writeRecord(const Category &c, const hs::Stamp &stamp, const std::optional<PartRow> &before,
                              const std::optional<PartRow> &after)
{
    const PartRow &row = after ? *after : *before;
    const Driver driver = driverOf(c);
    const Statement s = hs::record(driver, stamp, c.table, partName(c, row),
                                   before ? history::encodeRow(c, *before) : QString(),
                                   after ? history::encodeRow(c, *after) : QString());
    qint64 id = 0;
    if (driver == Driver::SQLite) {
        runKept(c, s, [&](const QVariantList &values) {
            id = values.value(0).toLongLong();
            return false;
        });
        return id;
    }
    const QList<QVariantList> rows = statementRows(c, s);
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

// PostgreSQL delivers a notification sent inside a transaction only when that transaction commits.
// Callers therefore announce just before the commit: listeners then find the rows already there,
// and a rollback sends nothing.
void Catalogue::announce(const Category &c, qsizetype records)
{
    if (records <= 0 || driverOf(c) != Driver::PostgreSQL)
        return;
    statementRows(c, hs::notify(c.table, m_session, records));
}

// For PostgreSQL, where the write and its records are one statement and need no transaction of
// their own. Column 0 is the count of rows, 1 to 3 are a record's id, before and after, and 4 is
// an array of the stored rows.
Catalogue::Written Catalogue::recordedWrite(const Category &c, const Statement &s)
{
    changing();
    const QList<QVariantList> rows = statementRows(c, s);
    Written w;
    if (rows.isEmpty())
        return w;
    // The count and the stored rows belong to the whole statement, so they are taken from the
    // first row only; the records are one per row.
    const QVariantList &first = rows.first();
    w.rows = first.value(0).toLongLong();
    for (const QVariantList &record : std::as_const(rows)) {
        // A null id is a row without a record. It still matters, as it brings the count and the
        // stored rows when nothing was recorded.
        if (!record.value(1).isNull())
            w.records.append({record.value(1).toLongLong(), history::decodeRow(c, record.value(2).toString()),
                              history::decodeRow(c, record.value(3).toString())});
    }
    // Each stored row as the text its JSON object was made into.
    if (!first.value(4).isNull()) {
        for (const QJsonValue &row : QJsonDocument::fromJson(first.value(4).toString().toUtf8()).array()) {
            if (std::optional<PartRow> decoded = history::decodeRow(c, row.toString()))
                w.stored.append(*decoded);
        }
    }
    return w;
}

// Does in steps what recordedWrite() gets from one statement: read the rows under the name, ask
// `refuses`, write, then file one record for each pair of before and after. The name serves only
// to read the earlier rows, so an add does not use it; `refuses` may be left empty.
Catalogue::Written Catalogue::sqliteRecordedWrite(const Category &c, const QString &name, SqliteWrite kind,
                                                  const Statement &s, const hs::Stamp &stamp,
                                                  const std::function<bool(const QList<PartRow> &before)> &refuses)
{
    changing();
    // The write lock is held from before the rows are read until their
    // records are written, so that no other program comes between.
    std::optional<Transaction> own;
    // Inside a caller's transaction the write joins it, and the commit is left to the caller.
    if (!inTransaction(c))
        own.emplace(*this, c, Transaction::Lock::Write);
    Written w;
    if (kind != SqliteWrite::Insert)
        w.stored = readParts(c, hs::lockedRows(c, name, Driver::SQLite));
    // Asked after the lock is taken and before anything is written, so what the check saw is still
    // true when the write runs. On a refusal the function's own transaction ends without a commit.
    if (refuses && refuses(w.stored)) {
        w.refused = true;
        return w;
    }
    // The delete gives no rows back, so its count comes from runKept(); its records are made from
    // the rows read beforehand.
    if (kind == SqliteWrite::Delete) {
        runKept(c, s, {}, &w.rows);
    } else {
        // An add or a change returns its rows as written.
        w.after = readParts(c, s);
        w.rows = w.after.size();
    }
    const auto recordOf = [&](const std::optional<PartRow> &before, const std::optional<PartRow> &after) {
        w.records.append({writeRecord(c, stamp, before, after), before, after});
    };
    switch (kind) {
    case SqliteWrite::Insert:
        for (const PartRow &row : std::as_const(w.after))
            recordOf(std::nullopt, row);
        break;
    case SqliteWrite::Change:
        // A row the change left as it was has no record.
        for (qsizetype i = 0; i < std::min(w.stored.size(), w.after.size()); ++i) {
            // Rows are paired by position, so the read and the change must give them in the same
            // order. With two rows found and only the second altered, one record is written while
            // rows stays 2.
            if (!history::sameRow(w.stored[i], w.after[i]))
                recordOf(w.stored[i], w.after[i]);
        }
        break;
    case SqliteWrite::Delete:
        for (const PartRow &row : std::as_const(w.stored))
            recordOf(row, std::nullopt);
        break;
    }
    // Committed only after the last record, so a part is never changed without its record nor
    // recorded without the change.
    if (own)
        own->commit();
    return w;
}

// An entry without changes is dropped here, and this must stay so: undo() takes the first change
// of an entry without asking whether there is one. A change that altered nothing thus leaves no
// empty step on the stack.
void Catalogue::remember(const Category &c, UndoEntry entry)
{
    if (!entry.changes.isEmpty())
        m_undo[c.table].append(std::move(entry));
}

// The name is the one whose history explains the refusal: the part's own when it is missing or
// changed, the wanted one when it is taken. The latest record is read here and not later, so that
// a caller that still holds its lock names the right person.
Catalogue::WriteOutcome Catalogue::refusal(const Category &c, WriteOutcome::Status status, const QString &name,
                                           std::optional<PartRow> row)
{
    WriteOutcome o;
    o.status = status;
    o.row = std::move(row);
    o.latest = latestRecord(c, name);
    return o;
}

// For a name that was free at the check but taken at the write, which the engine reports as a
// unique violation. The row can be empty if the other part is gone again by the time it is read.
Catalogue::WriteOutcome Catalogue::takenMeanwhile(const Category &c, const QString &name)
{
    return refusal(c, WriteOutcome::Status::NameTaken, name, partRow(c, name));
}

// Without a history this is a plain insert, which cannot be undone. With one, the stored row is
// remembered as a change from nothing to that row, and undo() turns it round into a deletion.
void Catalogue::addPart(const Category &c, const PartRow &row)
{
    const WriteScope scope(*this, c);
    if (!hasHistory(c)) {
        execute(c, statements::insert(c, row));
        return;
    }
    UndoEntry entry{HistoryOperation::Add, {}};
    const hs::Stamp stamp = stampFor(HistoryOperation::Add);
    const Written w = driverOf(c) == Driver::PostgreSQL
                          ? recordedWrite(c, hs::insertRecorded(c, row, stamp))
                          : sqliteRecordedWrite(c, partName(c, row), SqliteWrite::Insert, hs::insertReturning(c, row),
                                                stamp);
    for (const Written::Record &r : w.records)
        entry.changes.append({r.before, r.after});
    remember(c, std::move(entry));
}

// Returns how many rows the write reached, 0 when no part has the name. The undo entry is built
// from the records instead, so rows written with the values they already had count in the result
// but are not undone.
int Catalogue::changePart(const Category &c, const QString &name, const QVariantList &valuesWithoutName)
{
    const WriteScope scope(*this, c);
    if (!hasHistory(c))
        return execute(c, statements::update(c, valuesWithoutName, name));
    UndoEntry entry{HistoryOperation::Change, {}};
    const hs::Stamp stamp = stampFor(HistoryOperation::Change);
    const Written w = driverOf(c) == Driver::PostgreSQL
                          ? recordedWrite(c, hs::updateRecorded(c, name, valuesWithoutName, std::nullopt, stamp))
                          : sqliteRecordedWrite(c, name, SqliteWrite::Change,
                                                hs::changeReturning(c, name, valuesWithoutName), stamp);
    for (const Written::Record &r : w.records)
        entry.changes.append({r.before, r.after});
    remember(c, std::move(entry));
    return int(w.rows);
}

// Every row under the name is deleted and gets a record of its own. All of them go into one undo
// entry, so that a single undo() brings them back together.
int Catalogue::removePart(const Category &c, const QString &name)
{
    const WriteScope scope(*this, c);
    if (!hasHistory(c))
        return execute(c, statements::remove(c, name));
    UndoEntry entry{HistoryOperation::Delete, {}};
    const hs::Stamp stamp = stampFor(HistoryOperation::Delete);
    const Written w = driverOf(c) == Driver::PostgreSQL
                          ? recordedWrite(c, hs::deleteRecorded(c, name, stamp))
                          : sqliteRecordedWrite(c, name, SqliteWrite::Delete, statements::remove(c, name), stamp);
    for (const Written::Record &r : w.records)
        entry.changes.append({r.before, r.after});
    remember(c, std::move(entry));
    return int(w.rows);
}

// Writes only if the part is still as the caller last read it. If the caller saw a stock of 5 and
// another desk has written 7 since, nothing is written and the outcome is Changed with the row
// holding 7. A part no longer found under the name gives Missing.
Catalogue::WriteOutcome Catalogue::changePartIf(const Category &c, const PartRow &expected,
                                                const QVariantList &valuesWithoutName)
{
    const WriteScope scope(*this, c);
    refuseWithoutHistory(c);
    const QString name = partName(c, expected);
    const hs::Stamp stamp = stampFor(HistoryOperation::Change);
    // The row as it will be: the name and the new values.
    PartRow written;
    // The values have no place for the name, so v moves on only at the other columns. Columns
    // name, A, B with values x, y give name, x, y.
    for (qsizetype i = 0, v = 0; i < c.columns.size(); ++i)
        written.append(c.columns[i].kind == ColumnKind::Name ? QVariant(name) : valuesWithoutName.value(v++));
    UndoEntry entry{HistoryOperation::Change, {}};
    WriteOutcome outcome;
    if (driverOf(c) == Driver::PostgreSQL) {
        const Written w = recordedWrite(c, hs::updateRecorded(c, name, valuesWithoutName, expected, stamp));
        // The comparison with the expected row is part of the statement, so 0 rows can mean two
        // things. The stored rows tell them apart: none means that the part is gone, and otherwise
        // the first shows what stands there now.
        if (w.rows == 0) {
            if (w.stored.isEmpty())
                return refusal(c, WriteOutcome::Status::Missing, name);
            return refusal(c, WriteOutcome::Status::Changed, name, w.stored.first());
        }
        for (const Written::Record &r : w.records)
            entry.changes.append({r.before, r.after});
        // Values equal to the stored ones make no record, and then the row built above is the
        // answer. Otherwise the caller gets the row as the database stored it, which is what its
        // next conditional change will be compared with.
        outcome.row = w.records.isEmpty() ? written : w.records.first().after;
    } else {
        // The refusal names who changed the part while the lock still holds.
        WriteOutcome refused;
        // Every row under the name has to match the expected one, since the change would write to
        // them all. The reason is put into `refused` by the check itself, because the returned
        // Written carries only the flag.
        const Written w = sqliteRecordedWrite(
            c, name, SqliteWrite::Change, hs::changeReturning(c, name, valuesWithoutName), stamp,
            [&](const QList<PartRow> &before) {
                if (before.isEmpty()) {
                    refused = refusal(c, WriteOutcome::Status::Missing, name);
                    return true;
                }
                for (const PartRow &row : before) {
                    if (!history::sameRow(row, expected)) {
                        refused = refusal(c, WriteOutcome::Status::Changed, name, row);
                        return true;
                    }
                }
                return false;
            });
        if (w.refused)
            return refused;
        for (const Written::Record &r : w.records)
            entry.changes.append({r.before, r.after});
        outcome.row = w.after.isEmpty() ? written : w.after.first();
    }
    remember(c, std::move(entry));
    return outcome;
}

// Spares the first save the time of preparing its statement. It writes nothing and reports
// nothing, so it can be called at any moment, and a save that was not prepared for works the same
// way, only slower.
void Catalogue::prepareChangeIf(const Category &c) noexcept
{
    try {
        if (driverOf(c) == Driver::SQLite) {
            prepareSqliteChangeIf(c);
            return;
        }
        // hasHistory() stands last because it opens the connection; the questions before it are
        // answered without one. On PostgreSQL an error inside a transaction aborts the whole of
        // it, so nothing is prepared ahead there.
        if (driverOf(c) != Driver::PostgreSQL || m_config.target(c.alias()).readOnly || inTransaction(c)
            || !hasHistory(c))
            return;
        // The statement's text depends on the category alone; its values
        // are bound at the save.
        const qsizetype columns = c.columns.size();
        // Only the number of values shapes the text, so nulls will do. A category of 6 columns
        // needs 5 new values, as the name is not among them, and all 6 of the expected row.
        const Statement s = hs::updateRecorded(c, QString(), QVariantList(columns - 1), PartRow(columns),
                                               stampFor(HistoryOperation::Change));
        nativeread::prepareAhead(database(c), s);
    } catch (...) {
        // A connection that cannot be opened or a catalogue without the
        // history is the save's to report, as it always was.
    }
}

void Catalogue::prepareSqliteChangeIf(const Category &c)
{
    if (m_config.target(c.alias()).readOnly || !hasHistory(c))
        return;
    // The statements of changePartIf(), kept for its run: only their values
    // are bound at the save. Preparing takes no lock.
    const qsizetype columns = c.columns.size();
    // These follow the order in which sqliteRecordedWrite() runs them: lock, read, change, record.
    // The texts must stay the same as the ones built at the save, otherwise what is kept here goes
    // unused.
    kept(c, QStringLiteral("BEGIN IMMEDIATE"));
    kept(c, hs::lockedRows(c, QString(), Driver::SQLite).sql);
    kept(c, hs::changeReturning(c, QString(), QVariantList(columns - 1)).sql);
    kept(c, hs::record(Driver::SQLite, stampFor(HistoryOperation::Change), c.table, QString(), QString(), QString()).sql);
}

// The step shared by restore(), undo() and revertBatch(): takes a part from the state `expected`
// to the state `target`. No expected row means that the name must be free and the part is added;
// no target means that it is deleted. At least one must be given, and the caller must already hold
// a write transaction, as the checks and the write are separate statements. A refusal comes before
// any write and leaves `entry` as it was.
Catalogue::WriteOutcome Catalogue::replace(const Category &c, const std::optional<PartRow> &expected,
                                           const std::optional<PartRow> &target, const hs::Stamp &stamp,
                                           UndoEntry &entry)
{
    const WriteScope scope(*this, c);
    const Driver driver = driverOf(c);
    const QString name = partName(c, expected ? *expected : *target);
    const QList<PartRow> current = readParts(c, hs::lockedRows(c, name, driver));
    if (expected) {
        if (current.isEmpty())
            return refusal(c, WriteOutcome::Status::Missing, name);
        // Two rows under one name are refused even if the first matches, because an update by name
        // would overwrite both.
        if (current.size() != 1 || !history::sameRow(current.first(), *expected))
            return refusal(c, WriteOutcome::Status::Changed, name, current.first());
    } else if (!current.isEmpty()) {
        return refusal(c, WriteOutcome::Status::NameTaken, name, current.first());
    }
    if (expected && target) {
        const QString targetName = partName(c, *target);
        // Asked only when the name changes: with the same name the search would find the part
        // itself and refuse its own update.
        if (targetName != name) {
            const QList<PartRow> taken = readParts(c, hs::lockedRows(c, targetName, driver));
            if (!taken.isEmpty())
                return refusal(c, WriteOutcome::Status::NameTaken, targetName, taken.first());
        }
    }
    changing();
    std::optional<PartRow> after;
    if (!expected) {
        // The row is kept as the database returns it, not as it was asked for. A later undo
        // compares it with what is stored, and a value the engine had converted would otherwise
        // look like someone else's change.
        after = readParts(c, hs::insertReturning(c, *target)).value(0);
    } else if (!target) {
        statementWrite(c, statements::remove(c, name));
    } else {
        after = readParts(c, hs::updateReturning(c, name, *target)).value(0);
    }
    const std::optional<PartRow> before = expected ? std::optional<PartRow>(current.first()) : std::nullopt;
    writeRecord(c, stamp, before, after);
    // Kept in the direction in which it was done; undo() swaps the two sides.
    entry.changes.append({before, after});
    WriteOutcome done;
    done.row = after;
    return done;
}

// Refuses when the old name is missing or the new one is taken. Without a history it is a check
// and an update, on PostgreSQL one recorded statement, and otherwise a locked transaction; the
// outcomes are the same, but only the last two name the latest record and can be undone.
Catalogue::WriteOutcome Catalogue::renamePart(const Category &c, const QString &name, const QString &newName)
{
    const WriteScope scope(*this, c);
    if (!hasHistory(c)) {
        // As the add dialog's duplicate check: the stored name compared exactly.
        const std::optional<QVariant> taken = firstValue(c, statements::storedName(c, newName));
        if (taken && taken->toString() == newName)
            return {WriteOutcome::Status::NameTaken, partRow(c, newName), std::nullopt};
        int rows = 0;
        // Another program can take the name between the check and this update. The unique
        // violation is then reported just as the check would have done; other errors go on to the
        // caller.
        try {
            rows = execute(c, hs::rename(c, name, newName));
        } catch (const StoreError &e) {
            if (e.kind() != StoreError::Kind::UniqueViolation)
                throw;
            return {WriteOutcome::Status::NameTaken, partRow(c, newName), std::nullopt};
        }
        if (rows == 0)
            return {WriteOutcome::Status::Missing, std::nullopt, std::nullopt};
        return {WriteOutcome::Status::Done, partRow(c, newName), std::nullopt};
    }
    const Driver driver = driverOf(c);
    UndoEntry entry{HistoryOperation::Rename, {}};
    WriteOutcome done;
    if (driver == Driver::PostgreSQL) {
        Written w;
        try {
            w = recordedWrite(c, hs::renameRecorded(c, name, newName, stampFor(HistoryOperation::Rename)));
        } catch (const StoreError &e) {
            if (e.kind() != StoreError::Kind::UniqueViolation)
                throw;
            return takenMeanwhile(c, newName);
        }
        if (w.rows == 0) {
            // The stored rows here are those under the new name, unlike in changePartIf(). None of
            // them means that the old name was not found.
            if (w.stored.isEmpty())
                return refusal(c, WriteOutcome::Status::Missing, name);
            return refusal(c, WriteOutcome::Status::NameTaken, newName, w.stored.first());
        }
        for (const Written::Record &r : std::as_const(w.records))
            entry.changes.append({r.before, r.after});
        done.row = w.records.isEmpty() ? std::nullopt : w.records.first().after;
        remember(c, std::move(entry));
        return done;
    }
    changing();
    Transaction transaction(*this, c, Transaction::Lock::Write);
    const QList<PartRow> before = readParts(c, hs::lockedRows(c, name, driver));
    if (before.isEmpty())
        return refusal(c, WriteOutcome::Status::Missing, name);
    const QList<PartRow> taken = readParts(c, hs::lockedRows(c, newName, driver));
    if (!taken.isEmpty())
        return refusal(c, WriteOutcome::Status::NameTaken, newName, taken.first());
    // SQLite: the write lock keeps every other desk out from the checks on.
    const QList<PartRow> after = readParts(c, hs::renameReturning(c, name, newName));
    const hs::Stamp stamp = stampFor(HistoryOperation::Rename);
    // All the rows share one stamp and so one batch, and one undo entry. They are paired by
    // position, as in sqliteRecordedWrite().
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i) {
        writeRecord(c, stamp, before[i], after[i]);
        entry.changes.append({before[i], after[i]});
    }
    transaction.commit();
    done.row = after.value(0);
    // Remembered only after the commit, so a commit that fails leaves no step that undo() would
    // try to take back.
    remember(c, std::move(entry));
    return done;
}

// Puts an older version of a part back, over the expected row or, when there is none, as a new
// part under its old name. The operation goes into both the records and the undo entry, so a
// restore can itself be undone.
Catalogue::WriteOutcome Catalogue::restore(const Category &c, const std::optional<PartRow> &expected,
                                           const PartRow &version, HistoryOperation operation)
{
    const WriteScope scope(*this, c);
    refuseWithoutHistory(c);
    changing();
    Transaction transaction(*this, c, Transaction::Lock::Write);
    UndoEntry entry{operation, {}};
    WriteOutcome outcome;
    try {
        outcome = replace(c, expected, version, stampFor(operation), entry);
    } catch (const StoreError &e) {
        if (e.kind() != StoreError::Kind::UniqueViolation)
            throw;
        // PostgreSQL refuses every further statement in a transaction where one has failed. The
        // rollback must come first, or takenMeanwhile() could not read who has the name.
        transaction.rollback();
        return takenMeanwhile(c, partName(c, version));
    }
    if (outcome.status != WriteOutcome::Status::Done)
        return outcome;
    announce(c, entry.changes.size());
    transaction.commit();
    remember(c, std::move(entry));
    return outcome;
}

// Speaks only of the stack kept in memory for this table. undo() looks at more than that, so a yes
// here does not promise that the change can be taken back.
bool Catalogue::canUndo(const Category &c) const
{
    return !m_undo.value(c.table).isEmpty();
}

// Takes the newest entry and replays it with the sides swapped: an added part is expected as it
// was stored and then deleted, a deleted one is added again under a name that must be free. An
// entry is undone whole or not at all. The undo is recorded in the history but not put on the
// stack, so the next call goes one step further back.
Catalogue::UndoOutcome Catalogue::undo(const Category &c)
{
    UndoOutcome outcome;
    // This reference is used again in the catch below, so nothing on the way there may add to
    // m_undo; replace() fills the local `inverse` and does not call remember().
    QList<UndoEntry> &stack = m_undo[c.table];
    if (stack.isEmpty() || !hasHistory(c))
        return outcome;
    refuseWrites(c);
    // Taken off before the attempt. After a refusal it stays off, as the part has moved on and the
    // same step would be refused again; the step below it is then the next one.
    const UndoEntry entry = stack.takeLast();
    const auto &[firstBefore, firstAfter] = entry.changes.first();
    outcome.undone = entry.operation;
    // Before and after are meant from the undo's side. Undoing a rename from “R1” to “R2” gives
    // “R2” as the name before and “R1” as the name after; an empty name means that there is no
    // part on that side.
    outcome.nameBefore = firstAfter ? partName(c, *firstAfter) : QString();
    outcome.nameAfter = firstBefore ? partName(c, *firstBefore) : QString();

    try {
        changing();
        Transaction transaction(*this, c, Transaction::Lock::Write);
        const hs::Stamp stamp = stampFor(HistoryOperation::Undo);
        UndoEntry inverse{HistoryOperation::Undo, {}};
        // Last change first, so that each one finds the state that it left behind.
        for (auto it = entry.changes.crbegin(); it != entry.changes.crend(); ++it) {
            const auto &[before, after] = *it;
            WriteOutcome o;
            try {
                o = replace(c, after, before, stamp, inverse);
            } catch (const StoreError &e) {
                // Only a write of `before` can take a name.
                if (e.kind() != StoreError::Kind::UniqueViolation || !before)
                    throw;
                // Changes of this entry that were already replayed are taken back too, so the
                // message that nothing was written holds.
                transaction.rollback();
                o = takenMeanwhile(c, partName(c, *before));
            }
            if (o.status == WriteOutcome::Status::Done)
                continue;
            outcome.status = UndoOutcome::Status::Refused;
            outcome.message = undoRefusal(c, after ? *after : *before, o);
            return outcome;
        }
        announce(c, inverse.changes.size());
        transaction.commit();
    } catch (...) {
        // The engine failed, nobody refused: the change can be undone later.
        stack.append(entry);
        throw;
    }
    outcome.status = UndoOutcome::Status::Done;
    return outcome;
}

std::optional<PartRow> Catalogue::partRow(const Category &c, const QString &name)
{
    const QList<PartRow> rows = readRows(c, statements::part(c, name));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// A limit of 0 asks for the whole story, and an id of 0 in the cursor starts at the newest record.
QList<HistoryRecord> Catalogue::partHistory(const Category &c, const QString &name)
{
    HistoryCursor cursor{name, 0};
    return partHistoryPage(c, cursor, 0);
}

// The cursor carries the name and the id to go on from, and an empty name says that the story is
// over. Take record 9, a change of “B”, 7, the rename of “A” to “B”, 5, of an earlier part called
// “B”, and 4, the adding of “A”. The page gives 9 and 7, skips 5, and goes on under “A” with 4.
QList<HistoryRecord> Catalogue::partHistoryPage(const Category &c, HistoryCursor &cursor, int limit)
{
    refuseWithoutHistory(c);
    QList<HistoryRecord> records;
    // Newest first; a rename into the current name ends that name's part of
    // the story, and the part's older records stand under its old name.
    // Every step goes further back in time, so the walk ends.
    while (!cursor.name.isEmpty() && (limit <= 0 || records.size() < limit)) {
        const int want = limit <= 0 ? 0 : limit - int(records.size());
        const QList<HistoryRecord> found = readRecords(c, hs::nameRecords(c.table, cursor.name, cursor.olderThan, want));
        bool renamed = false;
        for (const HistoryRecord &r : found) {
            records.append(r);
            // Moved for each record, the rename included, so the search under the old name starts
            // just before the rename and does not pick up a later part that was given that name.
            cursor.olderThan = r.id;
            if (r.before && r.after) {
                const QString oldName = partName(c, *r.before);
                if (oldName != partName(c, *r.after)) {
                    cursor.name = oldName;
                    renamed = true;
                    break;
                }
            }
        }
        // A name whose records ran out before the page did is read to its
        // start.
        if (!renamed && (want == 0 || found.size() < want))
            cursor.name.clear();
    }
    return records;
}

QList<HistoryRecord> Catalogue::tableHistory(const Category &c, qint64 olderThan, int limit)
{
    refuseWithoutHistory(c);
    return readRecords(c, hs::tableRecords(c.table, olderThan, limit));
}

// Pages as tableHistory() does: the id of the last record shown is where the next page goes on
// from.
QList<HistoryRecord> Catalogue::deletedParts(const Category &c, qint64 olderThan, int limit)
{
    refuseWithoutHistory(c);
    return readRecords(c, hs::deletedRecords(c, olderThan, limit));
}

// Without a history the answer is empty, not an error, and byWhom() then speaks of another
// program. The same words come out for a part that has no record at all.
std::optional<HistoryRecord> Catalogue::latestRecord(const Category &c, const QString &name)
{
    if (!hasHistory(c))
        return std::nullopt;
    const QList<HistoryRecord> found = readRecords(c, hs::latestRecord(c.table, name));
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// The category only picks the database; the table to filter by is given on its own. The records
// are all read before the first goes to the sink, so a long history is held in memory while the
// sink runs.
void Catalogue::forEachRecord(const Category &c, const QString &table, const QString &name, const QString &since,
                              const RecordSink &sink)
{
    refuseWithoutHistory(c);
    for (const HistoryRecord &r : readRecords(c, hs::filteredRecords(table, name, since)))
        sink(r);
}

// Takes back all that a batch did, in every database it reached. Each part goes from its state
// after the batch to its state before it in a single step, and one conflict anywhere leaves all
// the databases as they were. That is why the transactions stay open until the last part has been
// checked.
Catalogue::RevertOutcome Catalogue::revertBatch(const QString &batch)
{
    // One representative category per database, in tab order.
    QList<const Category *> databases;
    QStringList keys;
    for (const Category &c : categories()) {
        const QString key = m_config.target(c.alias()).key();
        // Categories with the same target share one history table. Read once per category, the
        // same batch would be taken back several times.
        if (!keys.contains(key)) {
            keys.append(key);
            databases.append(&c);
        }
    }
    RevertOutcome outcome;
    std::vector<std::unique_ptr<Transaction>> transactions;
    // Gives the reverting records of all the databases one id. It is returned to the caller, who
    // can revert the revert with it; inside an outer Batch it is the outer id.
    const Batch own(*this);
    outcome.batch = own.id();
    QList<std::pair<const Category *, qsizetype>> announcements;
    for (const Category *database : std::as_const(databases)) {
        if (!hasHistory(*database))
            continue;
        const QList<HistoryRecord> records = readRecords(*database, hs::batchRecords(batch));
        if (records.isEmpty())
            continue;
        refuseWrites(*database);
        changing();
        // Held in the vector beyond this round of the loop, as a transaction that ended here would
        // settle this database before the others were checked.
        transactions.push_back(std::make_unique<Transaction>(*this, *database, Transaction::Lock::Write));
        outcome.records += int(records.size());
        // Each part's story within the batch: the state before its first
        // record and after its last, followed through renames.
        struct Story {
            const Category *category;
            std::optional<PartRow> first;
            std::optional<PartRow> last;
            QString name;  // the part's name at the end; "" once deleted
        };
        QList<Story> stories;
        // The records must come oldest first, since each later one overwrites the end of its
        // story. A change of “A”, its rename to “B” and a change of “B” become one story, from the
        // first “A” to the last “B”.
        for (const HistoryRecord &r : records) {
            const Category *c = categoryOfTable(r.table);
            if (!c)
                continue;
            const QString from = r.before ? partName(*c, *r.before) : QString();
            const auto it = std::find_if(stories.begin(), stories.end(), [&](const Story &s) {
                // A deleted part's story has an empty name and a record of an added part has no
                // `from`. Neither can match, so a new part under a deleted one's name begins a
                // story of its own.
                return s.category == c && !from.isEmpty() && s.name == from;
            });
            const QString to = r.after ? partName(*c, *r.after) : QString();
            if (it == stories.end()) {
                stories.append({c, r.before, r.after, to});
            } else {
                it->last = r.after;
                it->name = to;
            }
        }
        const hs::Stamp stamp = stampFor(HistoryOperation::Undo);
        // Newest story first, so that names come free in time. If the batch deleted “X” and then
        // added another “X”, the new one has to go before the old one can return.
        for (auto story = stories.crbegin(); story != stories.crend(); ++story) {
            const Category &c = *story->category;
            UndoEntry inverse{HistoryOperation::Undo, {}};
            // Added and deleted within the batch: there is nothing to take back, and replace()
            // could not be called with both sides empty.
            if (!story->first && !story->last)
                continue;
            const WriteOutcome o = replace(c, story->last, story->first, stamp, inverse);
            if (o.status != WriteOutcome::Status::Done) {
                const PartRow &row = story->last ? *story->last : *story->first;
                // A conflict does not stop the loop, so the caller learns of all the parts that
                // stand in the way at once.
                outcome.conflicts.append({c.table, partName(c, row), o.latest});
                continue;
            }
            ++outcome.reverted;
            announcements.append({&c, 1});
        }
    }
    if (!outcome.conflicts.isEmpty()) {
        // The parts counted so far are rolled back with the rest; the count of records found
        // stays.
        outcome.reverted = 0;
        return outcome;  // every transaction rolls back as it goes
    }
    for (const auto &[c, count] : std::as_const(announcements))
        announce(*c, count);
    for (const auto &transaction : transactions)
        transaction->commit();
    return outcome;
}

// Writes many parts and their records in one transaction and under one stamp, so the whole import
// is one batch. It is not put on the undo stack; revertBatch() can take it back by its id. The
// first row that fails is reported with its index.
qsizetype Catalogue::insertRecordedRows(const Category &c, qsizetype count, const RowSource &row,
                                        const InsertProgress &progress)
{
    const WriteScope scope(*this, c);
    changing();
    std::optional<Transaction> own;
    if (!inTransaction(c))
        own.emplace(*this, c, Transaction::Lock::Write);
    const hs::Stamp stamp = stampFor(HistoryOperation::Import);
    const bool postgres = driverOf(c) == Driver::PostgreSQL;
    QSqlDatabase db = database(c);
    QSqlQuery insert(db);
    QSqlQuery record(db);
    // Prepared once, run once per row; on PostgreSQL the row and its record
    // are one statement.
    const QString insertSql = postgres ? hs::importRecorded(c, PartRow(c.columns.size()), stamp).sql
                                       : hs::insertReturning(c, PartRow(c.columns.size())).sql;
    if (!insert.prepare(insertSql))
        failStatement(c, insert.lastError());
    if (!postgres && !record.prepare(hs::record(Driver::SQLite, stamp, c.table, {}, {}, {}).sql))
        failStatement(c, record.lastError());
    // The record's values that follow the part's own in the PostgreSQL statement. They are the
    // same for every row, so they are put together once.
    const QVariantList tail = postgres ? hs::importValues(c, stamp) : QVariantList();
    const int columns = int(c.columns.size());
    for (qsizetype i = 0; i < count; ++i) {
        const PartRow values = row(i);
        // The row source must give a value for each column, in their order. With 5 columns the
        // part fills places 0 to 4 and the tail starts at 5.
        for (int v = 0; v < values.size(); ++v)
            insert.bindValue(v, values[v]);
        if (postgres) {
            for (int v = 0; v < tail.size(); ++v)
                insert.bindValue(columns + v, tail[v]);
            if (!insert.exec())
                failStatement(c, insert.lastError(), i);
        } else {
            if (!insert.exec() || !insert.next())
                failStatement(c, insert.lastError(), i);
            // The record is made from the row that SQLite returns, not from the one given: a
            // column's type can change a value, as when the text “10” becomes a number in an
            // INTEGER column.
            PartRow stored;
            for (int v = 0; v < columns; ++v)
                stored.append(insert.value(v));
            insert.finish();
            const QVariantList recordValues =
                hs::recordValues(stamp, c.table, partName(c, stored), {}, history::encodeRow(c, stored));
            for (int v = 0; v < recordValues.size(); ++v)
                record.bindValue(v, recordValues[v]);
            if (!record.exec())
                failStatement(c, record.lastError(), i);
            record.finish();
        }
        // Called with the number of rows done, before the commit. Having reached the full count
        // does not yet mean that the rows are stored for others to see.
        if (progress)
            progress(i + 1);
    }
    // One announcement with the total, where one per row would make every listener read again
    // after each.
    announce(c, count);
    if (own)
        own->commit();
    return count;
}

// Returns whether notifications are on for this connection, and false when its driver has none. A
// call on a connection already subscribed returns true and changes nothing: the first context and
// callback stay in use.
bool Catalogue::listen(const Category &c, QObject *context, const std::function<void(const QString &payload)> &heard)
{
    QSqlDatabase db = database(c);
    QSqlDriver *driver = db.driver();
    if (!driver->hasFeature(QSqlDriver::EventNotifications))
        return false;
    if (driver->subscribedToNotifications().contains(history::Channel))
        return true;
    if (!driver->subscribeToNotification(history::Channel))
        return false;
    const QString name = db.connectionName();
    // A reopened connection must subscribe again, but its driver object still has the signal
    // connected. Connecting once more would call `heard` twice for each notification.
    if (!m_listeners.contains(name)) {
        m_listeners.insert(name, QObject::connect(driver, &QSqlDriver::notification, context,
                                                  [heard](const QString &channel, QSqlDriver::NotificationSource,
                                                          const QVariant &payload) {
                                                      // The driver gives one signal for all its channels,
                                                      // so the others are left out here.
                                                      if (channel == history::Channel)
                                                          heard(payload.toString());
                                                  }));
    }
    return true;
}

// Only looks and does not open a connection, so it can be asked often. After a false, listen() has
// to be called again.
bool Catalogue::listening(const Category &c)
{
    const QString name = m_connections.value(m_config.target(c.alias()).key());
    if (name.isEmpty())
        return false;
    // The false keeps QSqlDatabase from opening a closed connection by itself, which would hide
    // the loss that is being looked for.
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen())
        return false;
    if (nativeread::connectionLost(db)) {
        // Closed now, so that the next listen() opens a new connection.
        db.close();
        return false;
    }
    return db.driver()->subscribedToNotifications().contains(history::Channel);
}

// Of use only when compared with an earlier answer. A statement that gives no row leaves an
// invalid value.
QVariant Catalogue::dataVersion(const Category &c)
{
    return firstValue(c, statements::othersCommits(driverOf(c))).value_or(QVariant());
}

// Counts by table the records newer than lastId and moves lastId on for the next call. From 40, a
// row for a table with 3 records up to id 45 and a row marked in column 1 with 2 up to id 47 give
// a count of 3 and a lastId of 47.
QHash<QString, qsizetype> Catalogue::recordsSince(const Category &c, qint64 &lastId, const QString &session)
{
    QHash<QString, qsizetype> counts;
    // A caller starts with a negative id, so that records from before it began to watch are not
    // reported as news. An empty history gives 0, from which the first record will be counted.
    if (lastId < 0) {
        // A first look only finds where the history stands now.
        lastId = firstValue(c, hs::lastId()).value_or(QVariant()).toLongLong();
        return counts;
    }
    QSqlQuery q(database(c));
    run(c, q, hs::recordsAfter(lastId, session));
    qint64 newest = lastId;
    while (q.next()) {
        // Taken from every row, even one that is not counted below, or the same records would be
        // read again at each call.
        newest = std::max(newest, q.value(3).toLongLong());
        if (q.value(1).toInt() == 0) {
            const Category *of = categoryOfTable(q.value(0).toString());
            if (of)
                counts[of->table] += q.value(2).toLongLong();
        }
    }
    if (q.lastError().isValid())
        failStatement(c, q.lastError());
    // Set only after the check for an error, so that the records of a read that broke off are not
    // skipped by the next one.
    lastId = newest;
    return counts;
}

} // namespace partanex
