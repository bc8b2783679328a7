#pragma once

#include "aliases.h"
#include "category.h"
#include "history.h"
#include "statements.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The statements of the change history. Like every statement of the store,
// table and column names come from the category descriptors and the fixed
// names below; every value is bound.
namespace partanex::historystatements {

using Driver = DatabaseTarget::Driver;

// The history table and its indexes, one statement each.
QStringList createTable(Driver driver);

// Who, when and how a write is recorded: the same for every record of one
// write.
struct Stamp {
    QString when;      // UTC, ISO 8601 with milliseconds
    QString user;
    QString host;
    QString session;
    QString operation; // history::operationWord()
    QString batch;
};

// Every column of the category's rows whose name is `name`; on PostgreSQL
// locked for the rest of the transaction.
Statement lockedRows(const Category &c, const QString &name, Driver driver);
// The row inserted, updated or renamed, every column as stored.
Statement insertReturning(const Category &c, const PartRow &row);
Statement updateReturning(const Category &c, const QString &name, const PartRow &row);
// The change dialog's UPDATE of every column but the name, the rows as
// written coming back with it (statements::update() and a read after it, in
// one statement).
Statement changeReturning(const Category &c, const QString &name, const QVariantList &valuesWithoutName);
// Gives the rows named `name` the name `newName`, nothing else.
Statement rename(const Category &c, const QString &name, const QString &newName);
// The same, the rows as renamed coming back.
Statement renameReturning(const Category &c, const QString &name, const QString &newName);
// One record; the new record's id is its one result.
Statement record(Driver driver, const Stamp &stamp, const QString &table, const QString &name,
                 const QString &before, const QString &after);
// The values record() binds, for a statement prepared once and run per row.
QVariantList recordValues(const Stamp &stamp, const QString &table, const QString &name, const QString &before,
                          const QString &after);
// Tells PostgreSQL's listeners that `count` records of the table were written
// by `session`; delivered when the transaction commits.
Statement notify(const QString &table, const QString &session, qsizetype count);
// The notification's text, and its parts back.
QString notificationPayload(const QString &table, const QString &session, qsizetype count);
struct Notification {
    QString table;
    QString session;
    qsizetype count = 0;
};
std::optional<Notification> parseNotification(const QString &payload);

// PostgreSQL alone: a write, its records and the notification in one
// statement, so that the server runs them in one exchange and one implicit
// transaction. Each returns a row per record (one row when there is none):
// the rows written, the record's id, old and new row (NULL without a
// record), the stored rows the write found in its way where it tells them
// (a JSON array of rows), and whether listeners were told.
Statement insertRecorded(const Category &c, const PartRow &row, const Stamp &stamp);
Statement deleteRecorded(const Category &c, const QString &name, const Stamp &stamp);
// Changes every column but the name; with `expected`, only when the stored
// row still equals it, column by column.
Statement updateRecorded(const Category &c, const QString &name, const QVariantList &valuesWithoutName,
                         const std::optional<PartRow> &expected, const Stamp &stamp);
// Gives the part `name` the name `newName` when no part bears that name. The
// stored rows are the part of that name, when the part to rename is there:
// no row written and none stored means the part to rename is missing.
Statement renameRecorded(const Category &c, const QString &name, const QString &newName, const Stamp &stamp);
// The import's insert: the row and its record, nothing returned. Its values
// are the row's, then importValues().
Statement importRecorded(const Category &c, const PartRow &row, const Stamp &stamp);
QVariantList importValues(const Category &c, const Stamp &stamp);

// Reads. Every one selects the record columns in the order readRecord()
// expects.
inline constexpr int RecordColumns = 12;
// The records of one name in one table, newest first, older than `olderThan`
// (0: any).
Statement nameRecords(const QString &table, const QString &name, qint64 olderThan, int limit = 0);
// The newest record of one name.
Statement latestRecord(const QString &table, const QString &name);
// A page of a table's records, newest first.
Statement tableRecords(const QString &table, qint64 olderThan, int limit);
// A page of the deletions of parts of the table that are not there now, the
// newest deletion of each name, newest first.
Statement deletedRecords(const Category &c, qint64 olderThan, int limit);
// Every record of a batch, oldest first.
Statement batchRecords(const QString &batch);
// The records the catalogue tool prints, oldest first: of one table, one name,
// from one moment on; empty filters leave out nothing.
Statement filteredRecords(const QString &table, const QString &name, const QString &since);
// Per table and per "written by `session`" (1) or not (0), the records
// written since `afterId`: table, own, count, newest id. One statement, so
// that the count and the newest id agree.
Statement recordsAfter(qint64 afterId, const QString &session);
Statement lastId();

} // namespace partanex::historystatements
