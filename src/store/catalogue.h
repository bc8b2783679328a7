#pragma once

#include "aliases.h"
#include "category.h"
#include "history.h"
#include "historystatements.h"
#include "listedvalues.h"
#include "namelist.h"
#include "statements.h"
#include "storeerror.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
namespace partanex {

class CatalogueChanges;
class NameList;

// The five tables behind their aliases, and the only place that speaks SQL.
// Opens one connection per distinct database (aliases that point at the same
// one share it) and runs statements on it. Every failure raises StoreError
// naming the alias and the table; a failed statement changes nothing that the
// caller can see. A connection to a server that went away is closed on the
// failure that reveals it, and the next call opens a new one.
class Catalogue final
{
public:
    explicit Catalogue(AliasConfig config);
    ~Catalogue();
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    const AliasConfig &config() const { return m_config; }
    // Says when a write of this catalogue to a table is over.
    CatalogueChanges &changes() const { return *m_changes; }

    // Whether the category's alias is read-only (`readonly=true`). Such a
    // database is opened read-only, so the engine refuses a write too, with
    // the same message as refuseWrites().
    bool isReadOnly(const Category &c) const;
    // Throws StoreError (Kind::ReadOnly) for a read-only alias: every add,
    // change, delete and import asks before it runs anything.
    void refuseWrites(const Category &c) const;

    // Opens the five tables in tab order; throws at the first that is missing
    // or lacks a column.
    void openTables();
    void openTable(const Category &c);

    // The names a statement selects, in the order the engine returns them.
    QStringList names(const Category &c, const Statement &s);
    // Every name in the table, in no particular order.
    QStringList allNames(const Category &c);
    // The same as the engine's bytes, compact: about a fifth of the memory
    // of a QStringList, for a caller that only compares them.
    Names allNameBytes(const Category &c);
    // The name-list refresh: runs the statement, and only once every row has
    // been read replaces the list's names. A failing statement leaves the
    // list as it was. Reads through the engine's own client library, the
    // cost of the engine's read and hardly more.
    void refreshNames(const Category &c, const Statement &s, NameList &list);
    // Whether the category's database is read through its engine's own
    // client library, as on SQLite and PostgreSQL; other drivers go through
    // Qt's, which costs a QVariant per value.
    bool readsNatively(const Category &c);
    // What windows built on a list read about the rows it shows (`rows`, the
    // condition of its last refill):
    // one column of every listed row with its name, in the engine's order;
    void readColumn(const Category &c, const ListedRows &rows, const Column &column, ListedColumn &out);
    // every column of every listed row, in descriptor order, one row at a
    // time in the engine's order;
    using RowSink = std::function<void(const QVariantList &values)>;
    void forEachListedRow(const Category &c, const ListedRows &rows, const RowSink &row);
    // the span and median of a number column, or nothing when no listed row
    // has a value in it.
    std::optional<ValueSpan> valueSpan(const Category &c, const ListedRows &rows, const Column &column);
    // Every column of the rows whose name is one of `names` (a screenful),
    // in descriptor order; names not stored have no row.
    QList<QVariantList> rowsNamed(const Category &c, const QStringList &names);
    // The number of rows in the table, exact. Counted again only when the
    // table may have changed since the last count: after any write through
    // this catalogue, or when another connection has committed since.
    qsizetype rowCount(const Category &c);
    // refreshNames(), and on PostgreSQL, in the same exchange, what the count
    // under the list needs: the table's change mark, read before the list,
    // and when `counted` and the kept count is sure to be outdated (this
    // catalogue wrote since, or none is kept) the count as well, kept as
    // rowCount() keeps it. Returns the mark for rowCount(c, mark), which then
    // reads nothing more unless another connection committed since the kept
    // count; nothing on other engines, whose mark costs no exchange.
    std::optional<QVariant> refreshNamesAndMark(const Category &c, const Statement &s, NameList &list,
                                                bool counted);
    // rowCount() with the change mark already read (by refreshNamesAndMark()
    // just before); without one it reads the mark itself.
    qsizetype rowCount(const Category &c, const std::optional<QVariant> &mark);

    // How the table marks a number not given, per number column in
    // filter-row order: rows that leave it empty (NULL) and rows that hold
    // the not-given -10.
    struct NotGivenCount {
        qint64 missing = 0;
        qint64 minusTen = 0;
    };
    QList<NotGivenCount> notGivenCounts(const Category &c);

    // The first row's first column, or nothing when no row comes back.
    std::optional<QVariant> firstValue(const Category &c, const Statement &s);
    // The first row's columns, or nothing when no row comes back.
    std::optional<QVariantList> firstRow(const Category &c, const Statement &s);
    // Runs a modifying statement; returns the number of rows it touched.
    int execute(const Category &c, const Statement &s);
    // Every row as column values in descriptor order.
    QList<QVariantList> rows(const Category &c);

    // Inserts `count` rows, each given by `row(i)` as values in descriptor
    // order, through one prepared statement; `progress(done)` follows the
    // work. Run it inside a Transaction to make it all or nothing. A row the
    // engine refuses raises StoreError with the row's index. With the change
    // history, each row goes in with its record ("importováno"), and a call
    // outside a Transaction runs in one of its own; an importer that writes
    // several tables opens a Batch so that the import is one batch.
    using RowSource = std::function<QVariantList(qsizetype index)>;
    using InsertProgress = std::function<void(qsizetype done)>;
    qsizetype insertRows(const Category &c, qsizetype count, const RowSource &row,
                         const InsertProgress &progress = {});


    // ---- The change history ------------------------------------------------
    // Every add, change and delete below, every import through insertRows()
    // and every restore and undo writes one record per part into the history
    // table of the part's database, in the same transaction as the change.
    // Without that table each write runs exactly the statement it ran before
    // the history existed, and the history's own operations are refused.

    // Whether the category's database has the history table (asked once per
    // connection).
    bool hasHistory(const Category &c);
    // Asked now, whatever was asked before; and the table made (dropping one
    // that is there), as the catalogue tool's create and upgrade do.
    bool historyTableExists(const Category &c);
    // Why the role may not make the history table in `c`'s database (on
    // PostgreSQL: no CREATE in the schema), empty when it may.
    QString historyUnavailable(const Category &c);
    void createHistory(const Category &c);
    // Drops the history table where there is one: `create --replace`, whose
    // new tables owe nothing to the old records.
    void dropHistory(const Category &c);
    // This run of the program or tool, as its records name it.
    const QString &session() const { return m_session; }

    // Groups every record written while it lives under one batch id: one
    // import, one command. Without one, each write is a batch of its own.
    class Batch final
    {
    public:
        explicit Batch(Catalogue &catalogue);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        const QString &id() const { return m_id; }

    private:
        Catalogue &m_catalogue;
        QString m_id;
        QString m_outer;
    };

    // The dialogs' and the tab's writes. Without the history each is the
    // Part's own statement; with it, the same change and its record.
    void addPart(const Category &c, const PartRow &row);
    // Every column but the name, in the rows named `name`; returns how many.
    int changePart(const Category &c, const QString &name, const QVariantList &valuesWithoutName);
    int removePart(const Category &c, const QString &name);

    // What became of a write that depends on what the desk read before.
    struct WriteOutcome {
        enum class Status {
            Done,       // written and recorded
            Missing,    // no part of that name (deleted meanwhile, or never there)
            Changed,    // the stored part is no longer what was read: nothing written
            NameTaken   // the name the write needs is borne by another part: nothing written
        };
        Status status = Status::Done;
        // Done: the part as written. Changed, NameTaken: the part as stored now.
        std::optional<PartRow> row;
        // Missing, Changed, NameTaken: the newest record of the part that
        // stands in the way, saying who and when; none without one.
        std::optional<HistoryRecord> latest;
    };
    // History only. The change dialog's save: the part named as `expected`
    // gets the new values only if it is still exactly `expected`; the check
    // and the write are one atomic step.
    WriteOutcome changePartIf(const Category &c, const PartRow &expected, const QVariantList &valuesWithoutName);
    // The change dialog's load: on PostgreSQL, with the history, the server
    // prepares and plans changePartIf()'s statement now, once per connection,
    // instead of at the first "Změnit" (which a new server process would
    // otherwise spend more on than on the write); on SQLite the connection
    // prepares changePartIf()'s statements and keeps them. Never throws and
    // never fails the caller: the save then prepares them itself, as without
    // this.
    void prepareChangeIf(const Category &c) noexcept;
    // Gives the part `name` the name `newName`; NameTaken when a part bears
    // it. Works without the history too (unrecorded).
    WriteOutcome renamePart(const Category &c, const QString &name, const QString &newName);
    // History only. Makes `version` the part's current row: the part that is
    // now `expected` (none: no part of the version's name may exist) is
    // replaced by it, if it is still exactly that. Recorded as `operation`
    // (a restored version or a deleted part brought back).
    WriteOutcome restore(const Category &c, const std::optional<PartRow> &expected, const PartRow &version,
                         HistoryOperation operation = HistoryOperation::Restore);

    // History only. Undoes this run's newest add, change, rename, delete or
    // restore in the category's table that is not undone yet, as a new change
    // recorded "vráceno", if nobody changed the part since; otherwise refuses
    // and takes the change off the stack, so that the next undo walks further.
    struct UndoOutcome {
        enum class Status { Nothing, Done, Refused };
        Status status = Status::Nothing;
        QString message;                     // Refused: why, for the user
        HistoryOperation undone = HistoryOperation::Change;
        QString nameBefore;                  // the part's name before the undo ("" when it did not exist)
        QString nameAfter;                   // ... and after ("" when it no longer exists)
    };
    UndoOutcome undo(const Category &c);
    bool canUndo(const Category &c) const;

    // The part's row, or nothing.
    std::optional<PartRow> partRow(const Category &c, const QString &name);
    // Reads of the history (history only), newest first. A part's records
    // follow it back through its renames.
    QList<HistoryRecord> partHistory(const Category &c, const QString &name);
    // Where a part's story, read a page at a time, goes on: the name its
    // older records stand under and the record it goes back from; an empty
    // name once the story is read to its start.
    struct HistoryCursor {
        QString name;
        qint64 olderThan = 0;
    };
    // The next at most `limit` records of a part's story (all of them for 0),
    // newest first, following renames as partHistory() does.
    QList<HistoryRecord> partHistoryPage(const Category &c, HistoryCursor &cursor, int limit);
    // Pages of a table's records and of its deleted parts (the newest
    // deletion of each name no part bears now), older than `olderThan` (0:
    // from the newest).
    QList<HistoryRecord> tableHistory(const Category &c, qint64 olderThan, int limit);
    QList<HistoryRecord> deletedParts(const Category &c, qint64 olderThan, int limit);
    std::optional<HistoryRecord> latestRecord(const Category &c, const QString &name);
    // The records of the category's database that the catalogue tool prints,
    // oldest first; `since` is a UTC moment in the stored form.
    using RecordSink = std::function<void(const HistoryRecord &record)>;
    void forEachRecord(const Category &c, const QString &table, const QString &name, const QString &since,
                       const RecordSink &sink);
    // Undoes every record of a batch in the databases of `categories`, newest
    // first, as one batch of its own; only when no part of it was changed
    // since. Every database is written in one transaction, and all or none
    // of them.
    struct BatchConflict {
        QString table;
        QString name;
        std::optional<HistoryRecord> latest;
    };
    struct RevertOutcome {
        QString batch;                      // the batch of the records the revert wrote
        int records = 0;                    // records of the batch found
        int reverted = 0;                   // parts written back
        QList<BatchConflict> conflicts;     // when not empty, nothing was written
    };
    RevertOutcome revertBatch(const QString &batch);

    // What another desk has recorded: PostgreSQL announces each change on a
    // channel; SQLite has the data version of the file and the records. Used
    // by ChangeWatcher, on a catalogue of its own.
    bool listen(const Category &c, QObject *context, const std::function<void(const QString &payload)> &heard);
    bool listening(const Category &c);
    QVariant dataVersion(const Category &c);
    // Per table, the records since `lastId` of other sessions than this one's
    // `session`; `lastId` moves to the newest record.
    QHash<QString, qsizetype> recordsSince(const Category &c, qint64 &lastId, const QString &session);

    // The catalogue tool's table definitions, for the engine the alias
    // points at.
    bool tableExists(const Category &c);
    void createTable(const Category &c);
    void dropTable(const Category &c);

    // The search index of a category (see searchstatements.h): whether it
    // is whole, why this database cannot take it (empty when it can), and
    // making or removing it. create and upgrade make it inside their
    // transaction; the program only looks whether it is there.
    bool hasSearchIndex(const Category &c);
    // Whole and in this version's layout, which upgrade leaves as it is; an
    // index an earlier version made still serves the search.
    bool searchIndexCurrent(const Category &c);
    // Whether the table's index queues the rows its writes touch (this
    // version's layout on SQLite) instead of writing its full-text tables at
    // each write; never on PostgreSQL.
    bool searchIndexQueues(const Category &c);
    QString searchIndexUnavailable(const Category &c);
    void createSearchIndex(const Category &c);
    void dropSearchIndex(const Category &c);
    DatabaseTarget::Driver driver(const Category &c) const;
    // Runs a statement and hands each row's values to `row` until it
    // returns false or the rows end.
    using RowVisitor = std::function<bool(const QVariantList &values)>;
    void eachRow(const Category &c, const Statement &s, const RowVisitor &row);
    // Statements of one category or more, each row of each handed to `row`
    // with the statement's place in the list, in the list's order. On
    // PostgreSQL the statements next to each other in the list whose
    // categories share a database go to the server together, in one
    // exchange; elsewhere each runs on its own. The first failure is thrown,
    // as by eachRow().
    struct TableStatement {
        const Category *category = nullptr;
        Statement statement;
    };
    using IndexedRowVisitor = std::function<void(qsizetype statement, const QVariantList &values)>;
    void eachRowOfEach(const QList<TableStatement> &statements, const IndexedRowVisitor &row);

    // While one lives, hasSearchIndex() reads the engine's mark of commits
    // once per database, not once per table: a search asks about every table
    // at every keystroke, and on a lab's network each look is a round trip.
    //
    // A trusting pass goes further: a table whose index was there at the
    // last look is taken to have it still, without reading the mark first,
    // and the mark is read instead in the same exchange as the first of
    // eachRowOfEach()'s statements on that database. answersHeld() then
    // says whether the mark had stayed where the answers were kept; when it
    // had moved, the answers are asked anew (hasSearchIndex() asks the
    // server again) and what was read on them is to be read again if they
    // changed. The statements of a table whose index went meanwhile are
    // still right, only slow.
    class SearchPass final
    {
    public:
        enum class Trust { ReadMarkFirst, KeptAnswers };
        explicit SearchPass(Catalogue &catalogue, Trust trust = Trust::ReadMarkFirst)
            : m_catalogue(catalogue), m_outer(catalogue.m_pass.has_value())
        {
            if (!m_outer)
                m_catalogue.m_pass.emplace(PassState{{}, {}, false, trust == Trust::KeptAnswers});
        }
        ~SearchPass()
        {
            if (!m_outer)
                m_catalogue.m_pass.reset();
        }
        SearchPass(const SearchPass &) = delete;
        SearchPass &operator=(const SearchPass &) = delete;

        // Reads the mark of every database whose answers were trusted and no
        // statement has read yet; true when no trusted answer's mark had
        // moved since the last call, the first included.
        bool answersHeld() const { return m_catalogue.trustedAnswersHeld(); }

    private:
        Catalogue &m_catalogue;
        bool m_outer;
    };

    // A transaction on the database of a category: committed by commit(),
    // rolled back when it goes out of scope uncommitted (an exception on the
    // way included). Categories that share a database share its transaction.
    // It belongs to the connection it began on: when that connection is lost,
    // commit() fails instead of going on with a new one.
    class Transaction final
    {
    public:
        Transaction(Catalogue &catalogue, const Category &c);
        // A transaction that will write after it has read: on SQLite it takes
        // the write lock at once (BEGIN IMMEDIATE), so that a read-then-write
        // never fails half-way on another desk's lock.
        enum class Lock { Deferred, Write };
        Transaction(Catalogue &catalogue, const Category &c, Lock lock);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();
        // Rolls back now, reporting a failure (the destructor cannot).
        void rollback();

    private:
        void close();
        Catalogue &m_catalogue;
        const Category &m_category;
        QString m_connection;
        bool m_open = false;
    };

private:
    QSqlDatabase database(const Category &c);
    void run(const Category &c, QSqlQuery &q, const Statement &s);
    // Every row of a statement that selects whole rows in descriptor order.
    QList<QVariantList> readRows(const Category &c, const Statement &s);
    [[noreturn]] void fail(const Category &c, const QString &engineMessage,
                           StoreError::Kind kind = StoreError::Kind::Other, qsizetype row = -1) const;
    [[noreturn]] void failStatement(const Category &c, const QSqlError &error, qsizetype row = -1);
    // Throws, after closing the connection, when the statement failed because
    // the connection to the server is gone.
    void closeIfLost(const Category &c, const QSqlError &error);
    // Runs a table definition: such statements cannot be prepared on every
    // engine, so they run as plain text; they are built from the descriptors.
    void executeDefinition(const Category &c, const QString &sql);
    // Definitions in order, without the engine's notices.
    void runQuietly(const Category &c, const QStringList &definitions);
    // Every path that may change a table (a statement, a definition, a bulk
    // insert, a commit or rollback) calls this before it runs, so that a kept
    // count is never read past it.
    void changing();
    // Every write path calls this when its statement is over: outside a
    // transaction the table's readers hear of it now, inside one when the
    // transaction ends.
    void written(const Category &c);
    void transactionEnded();
    // Held over a write made of several statements (a part and its history
    // record, an undo): the table's readers hear of it once, when it is over,
    // whether it succeeded or not.
    class WriteScope
    {
    public:
        WriteScope(Catalogue &catalogue, const Category &c) : m_catalogue(catalogue), m_category(c)
        {
            ++m_catalogue.m_openTransactions;
        }
        ~WriteScope()
        {
            m_catalogue.m_writtenInTransaction.insert(m_category.table);
            m_catalogue.transactionEnded();
        }
        WriteScope(const WriteScope &) = delete;
        WriteScope &operator=(const WriteScope &) = delete;

    private:
        Catalogue &m_catalogue;
        const Category &m_category;
    };

    // A table's count as rowCount last read it, with what said then that
    // nothing had changed: this catalogue's writes so far and the engine's
    // mark of other connections' commits.
    struct KeptCount {
        quint64 writes = 0;
        QVariant othersCommits;
        qsizetype count = 0;
    };

    // The history's private machinery (cataloguehistory.cpp).
    struct Written;
    struct UndoEntry {
        HistoryOperation operation = HistoryOperation::Change;
        QList<std::pair<std::optional<PartRow>, std::optional<PartRow>>> changes;  // before, after
    };
    DatabaseTarget::Driver driverOf(const Category &c) const;
    bool inTransaction(const Category &c);
    historystatements::Stamp stampFor(HistoryOperation operation) const;
    QList<PartRow> readParts(const Category &c, const Statement &s);
    // Every row `s` returns, and a write that returns none: on PostgreSQL
    // through libpq, one exchange each, prepared once per connection.
    QList<QVariantList> statementRows(const Category &c, const Statement &s);
    void statementWrite(const Category &c, const Statement &s);
    // SQLite: `s` run on a statement its connection prepared at its first
    // run and keeps (the history's writes run the same few statements at
    // every save, and preparing them cost about as much as running them),
    // through sqlite3 itself. `row` sees each row it returns; `changes` gets
    // the rows it wrote. The statement is reset afterwards, whatever
    // happens, so that no read stays open on the connection.
    void runKept(const Category &c, const Statement &s, const std::function<bool(const QVariantList &row)> &row = {},
                 qsizetype *changes = nullptr);
    std::shared_ptr<QSqlQuery> kept(const Category &c, const QString &sql);
    void prepareSqliteChangeIf(const Category &c);
    QList<HistoryRecord> readRecords(const Category &c, const Statement &s);
    qint64 writeRecord(const Category &c, const historystatements::Stamp &stamp, const std::optional<PartRow> &before,
                       const std::optional<PartRow> &after);
    void announce(const Category &c, qsizetype records);
    Written recordedWrite(const Category &c, const Statement &s);
    // SQLite: the write `s` of the rows named `name` and a record of each row
    // it changed, in the caller's transaction or one of its own; an add's and
    // a change's `s` returns the rows as written (RETURNING). `refuses`
    // sees the rows as they were and may refuse the write, which then writes
    // nothing.
    enum class SqliteWrite { Insert, Change, Delete };
    Written sqliteRecordedWrite(const Category &c, const QString &name, SqliteWrite kind, const Statement &s,
                                const historystatements::Stamp &stamp,
                                const std::function<bool(const QList<PartRow> &before)> &refuses = {});
    WriteOutcome replace(const Category &c, const std::optional<PartRow> &expected, const std::optional<PartRow> &target,
                         const historystatements::Stamp &stamp, UndoEntry &entry);
    WriteOutcome refusal(const Category &c, WriteOutcome::Status status, const QString &name,
                         std::optional<PartRow> row = std::nullopt);
    // The refusal of a write whose name another desk took after the write's
    // check found it free: on PostgreSQL a row not yet committed is not seen
    // by the check, nor locked by it, and the write waits for that desk and
    // then fails on the name. Called once the failed transaction is rolled
    // back. (SQLite's write lock keeps other desks out from the check on.)
    WriteOutcome takenMeanwhile(const Category &c, const QString &name);
    void remember(const Category &c, UndoEntry entry);
    void refuseWithoutHistory(const Category &c);
    qsizetype insertRecordedRows(const Category &c, qsizetype count, const RowSource &row,
                                 const InsertProgress &progress);

    AliasConfig m_config;
    QHash<QString, QString> m_connections;  // target key -> connection name
    // Whether a table's search index was there, kept as KeptCount is.
    struct KeptIndex {
        quint64 writes = 0;
        QVariant othersCommits;
        bool present = false;
    };

    quint64 m_writes = 0;
    QHash<QString, QHash<QString, KeptCount>> m_counts;  // target key -> table -> count
    QHash<QString, QHash<QString, KeptIndex>> m_searchIndexes;  // target key -> table -> index there
    // An open SearchPass: the marks it read, by target key; the databases
    // whose kept answers it trusted without a mark, with the mark they were
    // kept at and the code of a category of theirs; whether a trusted mark
    // had moved.
    struct Trusted {
        QVariant mark;
        QString categoryCode;
    };
    struct PassState {
        QHash<QString, QVariant> marks;
        QHash<QString, Trusted> trusted;
        bool moved = false;
        bool trusting = false;
    };
    std::optional<PassState> m_pass;
    void settleMark(const QString &targetKey, const QVariant &mark);
    bool trustedAnswersHeld();
    QString m_prefix;
    std::unique_ptr<CatalogueChanges> m_changes;
    int m_openTransactions = 0;
    QSet<QString> m_writtenInTransaction;
    QString m_session;
    QString m_user;
    QString m_host;
    QString m_batch;                         // the open Batch's id, if any
    QHash<QString, bool> m_history;          // target key -> has the history table
    // target key -> SQL -> its prepared statement (SQLite), while the connection stays open
    QHash<QString, QHash<QString, std::shared_ptr<QSqlQuery>>> m_kept;
    QHash<QString, int> m_transactions;      // connection name -> open Transactions
    QHash<QString, QList<UndoEntry>> m_undo; // table -> this run's changes, oldest first
    QHash<QString, QMetaObject::Connection> m_listeners;  // connection name -> its notifications
};

} // namespace partanex
