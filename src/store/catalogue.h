#pragma once

#include "aliases.h"
#include "category.h"
#include "listedvalues.h"
#include "statements.h"
#include "storeerror.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
namespace partanex {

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
    // engine refuses raises StoreError with the row's index.
    using RowSource = std::function<QVariantList(qsizetype index)>;
    using InsertProgress = std::function<void(qsizetype done)>;
    qsizetype insertRows(const Category &c, qsizetype count, const RowSource &row,
                         const InsertProgress &progress = {});

    // The catalogue tool's table definitions, for the engine the alias
    // points at.
    bool tableExists(const Category &c);
    void createTable(const Category &c);
    void dropTable(const Category &c);

    // A transaction on the database of a category: committed by commit(),
    // rolled back when it goes out of scope uncommitted (an exception on the
    // way included). Categories that share a database share its transaction.
    // It belongs to the connection it began on: when that connection is lost,
    // commit() fails instead of going on with a new one.
    class Transaction final
    {
    public:
        Transaction(Catalogue &catalogue, const Category &c);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();
        // Rolls back now, reporting a failure (the destructor cannot).
        void rollback();

    private:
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
    // Every path that may change a table (a statement, a definition, a bulk
    // insert, a commit or rollback) calls this before it runs, so that a kept
    // count is never read past it.
    void changing();

    // A table's count as rowCount last read it, with what said then that
    // nothing had changed: this catalogue's writes so far and the engine's
    // mark of other connections' commits.
    struct KeptCount {
        quint64 writes = 0;
        QVariant othersCommits;
        qsizetype count = 0;
    };

    AliasConfig m_config;
    QHash<QString, QString> m_connections;  // target key -> connection name
    quint64 m_writes = 0;
    QHash<QString, QHash<QString, KeptCount>> m_counts;  // target key -> table -> count
    QString m_prefix;
};

} // namespace partanex
