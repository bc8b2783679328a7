#pragma once

#include "listedvalues.h"
#include "namelist.h"
#include "statements.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <optional>

namespace partanex::nativeread {

// Runs a statement that selects one text column and appends every row's
// value to `names`, straight from the engine's own client library on the
// connection's native handle: Qt's per-row QVariant costs more than the
// engine's read itself. Returns the engine's error, or an invalid QSqlError
// when every row was read; on an error `names` holds only part of the result.
// Connections of other drivers are read through QSqlQuery.
QSqlError readNames(const QSqlDatabase &db, const Statement &s, Names &names);

// True when the connection's engine is read through its own client library
// (SQLite's and PostgreSQL's), false when reads go through QSqlQuery.
bool readsNatively(const QSqlDatabase &db);

// Runs a statement that selects a name and one value per row and appends
// both to `out`: the value to out.numbers when `numeric` (NaN for NULL or
// text that is no number), else to out.texts. Read like readNames(), and with
// the same error contract.
QSqlError readColumn(const QSqlDatabase &db, const Statement &s, bool numeric, ListedColumn &out);

// Runs a statement on a SQLite connection through sqlite3 itself and hands
// each row's values to `row`, typed as Qt's SQLite driver types them
// (integers as qlonglong, reals as double, texts as QString, blobs as
// QByteArray, NULL as a null QString), until `row` returns false or the rows
// end; an exception from `row` ends the read too. Qt's driver asks the
// statement for every parameter's name at each run, which for the hundreds of
// keys a near-miss lookup binds costs more than the lookup itself. Returns
// false, touching nothing, on connections of other drivers; otherwise true,
// with `error` set when the engine failed.
using RowVisitor = std::function<bool(const QVariantList &values)>;
bool eachSqliteRow(const QSqlDatabase &db, const Statement &s, const RowVisitor &row, QSqlError &error);

// Runs a statement that Qt's SQLite driver prepared (QSqlQuery::prepare(),
// never run through Qt) through sqlite3 itself with `values` bound anew, and
// hands each row it returns to `row` as eachSqliteRow() does; a write runs
// to its end even when `row` wants no more. `changes` gets the rows the
// statement wrote. The statement is reset afterwards, whatever happened, so
// that it holds no read open and runs again at the next call: a statement
// kept prepared for the saves, where Qt's driver would ask for every
// parameter's name and copy each value twice at each run. Returns false,
// touching nothing, when `q` holds no prepared SQLite statement; otherwise
// true, with `error` set when the engine failed.
bool runPreparedSqlite(QSqlQuery &q, const QVariantList &values, const RowVisitor &row, QSqlError &error,
                       qsizetype *changes = nullptr);

// The same on a PostgreSQL connection through libpq, in one exchange where
// Qt's driver prepares, runs and frees a statement in three (a search sends
// five statements per table), rows handed over as they arrive (libpq's
// single-row mode) and typed as Qt's driver types them. When `row` returns
// false or throws, the rest of the rows are taken without visiting them and
// the exception goes on once the connection is free again; outside a
// transaction block a statement that goes on sending rows after that is
// cancelled on the server, and the cancellation is not an error. Returns
// false, touching nothing, on connections of other drivers.
bool eachPostgresRow(const QSqlDatabase &db, const Statement &s, const RowVisitor &row, QSqlError &error);

// The first row's first column (nothing when no row comes back) through
// libpq on a PostgreSQL connection: one exchange with the server where Qt's
// prepared statement takes three, which a click on a name waits for. Values
// come typed as Qt's driver types them. Returns false, touching nothing, on
// connections of other drivers; there Qt's own read is as quick.
bool firstValue(const QSqlDatabase &db, const Statement &s, std::optional<QVariant> &value, QSqlError &error);

// Runs any statement (a write with its RETURNING included) through libpq on a
// PostgreSQL connection, in one exchange, and gives back every row it
// returns, typed as Qt's driver types them. Each connection prepares a
// statement the first time it runs it, in the same exchange, and the server
// plans it once for all its runs: for statements whose best plan does not
// depend on their values, as a write that finds its rows by name. Returns
// false, touching nothing, on connections of other drivers.
bool rows(const QSqlDatabase &db, const Statement &s, QList<QVariantList> &out, QSqlError &error);

// A write that returns no rows, run as rows() runs a statement (prepared
// once per connection, planned once, one exchange where Qt's driver takes
// three); `changes` gets the rows it wrote. Returns false, touching nothing,
// on connections of other drivers.
bool write(const QSqlDatabase &db, const Statement &s, qsizetype &changes, QSqlError &error);

// A statement whose first row's first column is read, as by firstValue().
struct PipelinedValue {
    Statement statement;
    std::optional<QVariant> value;  // nothing when no row came back
    QSqlError error;
};

// On a PostgreSQL connection, the values of `before`, then readNames() of
// `s`, then the values of `after`, sent together in one pipeline: one
// exchange with the server, where the statements apart take one each. They
// run on the server in that order. Each statement's failure is its own
// (`error` is that of `s`); after one fails the server skips the rest, which
// then fail too. Whatever happened, the connection is left out of pipeline
// mode with nothing pending, as Qt's driver expects it. Returns false,
// touching nothing, on connections of other drivers.
bool namesAmidValues(const QSqlDatabase &db, QList<PipelinedValue> &before, const Statement &s, Names &names,
                     QSqlError &error, QList<PipelinedValue> &after);

// On a PostgreSQL connection, every statement of `statements` sent in one
// pipeline, one exchange with the server where they apart take one each;
// each row of each goes to `row` with the statement's place in the list, in
// the order of the list. `errors` gets each statement's failure (after one
// fails the server skips the rest, which fail too); the connection is left
// as namesAmidValues() leaves it. Returns false, touching nothing, on
// connections of other drivers.
using IndexedRowVisitor = std::function<void(qsizetype statement, const QVariantList &values)>;
bool rowsOfEach(const QSqlDatabase &db, const QList<Statement> &statements, const IndexedRowVisitor &row,
                QList<QSqlError> &errors);

// Prepares on a PostgreSQL connection a statement that rows() will run, and
// has the server make the plan that rows() has it keep, without running it:
// a new server process spends more on both, the first time, than on the run.
// One exchange, and none when the connection prepared it before. Outside a
// transaction only, and never on PostgreSQL 11 (whose runs are planned each
// time); a failure changes nothing, and rows() then prepares the statement at
// its first run as it would have. True when the statement is prepared.
bool prepareAhead(const QSqlDatabase &db, const Statement &s);

// Whether libpq knows a PostgreSQL connection to be dead (the server went
// away under it); false for other drivers and for a connection not yet open.
bool connectionLost(const QSqlDatabase &db);

// `?` placeholders become PostgreSQL's numbered ones ($1, $2...); quoted
// literals and identifiers are left alone.
QString numberedPlaceholders(const QString &sql);

} // namespace partanex::nativeread
