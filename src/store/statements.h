#pragma once

#include "aliases.h"
#include "category.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace partanex {

// A statement with its bound values, in placeholder order. Column and table
// names only ever come from the category descriptors; every typed value is a
// bound value.
struct Statement {
    QString sql;
    QVariantList values;
};

// The rows a list shows: the condition of the statement that listed them and
// the values bound to it. The same condition selects other columns of exactly
// those rows, so a window built on a list reads what the list holds without
// knowing how the list was made.
struct ListedRows {
    QString condition;
    QVariantList values;
};

// One ticked filter row: the index into Category::filterRows() and its
// inclusive bounds.
struct FilterRange {
    int row = 0;
    double from = 0;
    double to = 0;
};

namespace statements {

// The selectors' current positions, one index per Category::selectors entry.
using Selection = QList<int>;

Selection initialSelection(const Category &c);

// The condition of the tab's current sub-type, e.g. "Polarita = 'NPN'" or
// "High_Zin = 'a' AND Sym = 'a'". Values and column names come from the
// selectors' fixed item lists, picked by position.
QString subTypeCondition(const Category &c, const Selection &selection);

// Whether a list takes every sub-type of its category ("Všechny typy"): then
// the statements below make no sub-type condition at all and the selection
// is not read; otherwise they are exactly the selection's.
enum class AllSubTypes : bool { No = false, Yes = true };

// SELECT Nazev_soucastky FROM <table> WHERE <sub-type condition>; with every
// sub-type, every row of the table.
Statement defaultList(const Category &c, const Selection &selection, AllSubTypes all = AllSubTypes::No);
ListedRows defaultRows(const Category &c, const Selection &selection, AllSubTypes all = AllSubTypes::No);

// The parameter filter: the ticked rows in row order, then the sub-type
// condition (left out for every sub-type); with no ticked row, the
// category's no-criteria statement.
Statement filter(const Category &c, const QList<FilterRange> &ticked, const Selection &selection,
                 AllSubTypes all = AllSubTypes::No);
ListedRows filterRows(const Category &c, const QList<FilterRange> &ticked, const Selection &selection,
                      AllSubTypes all = AllSubTypes::No);

// SELECT Nazev_soucastky FROM <table> WHERE <condition>: the list statement
// of those rows.
Statement names(const Category &c, const ListedRows &rows);
// The name and the given columns of the listed rows.
Statement listedColumns(const Category &c, const ListedRows &rows, const QList<Column> &columns);
// The smallest and largest value and the number of values (NULL left out)
// of a column among the listed rows.
Statement valueSpan(const Category &c, const ListedRows &rows, const Column &column);
// The listed rows' values of a column without NULL, in ascending order, from
// position `offset` (from 0), at most `count` of them.
Statement orderedValues(const Category &c, const ListedRows &rows, const Column &column, qsizetype offset,
                        qsizetype count);
// Every column of the rows whose name is one of `names`, through the name's
// index.
Statement rowsNamed(const Category &c, const QStringList &names);
// The number of rows in the table.
Statement rowCount(const Category &c);
// One value that differs from its last reading on the same connection
// whenever another connection has committed a change since: SQLite's data
// version of the file; on PostgreSQL the current snapshot, which moves with
// every finished writing transaction of the server and fixes exactly which
// rows a read sees.
Statement othersCommits(DatabaseTarget::Driver driver);
// PostgreSQL: the same mark as a column of another statement's row.
QString othersCommitsColumn();

Statement description(const Category &c, const QString &name);
Statement storedName(const Category &c, const QString &name);
Statement fieldLookup(const Category &c, const QString &column, const QString &name);
Statement remove(const Category &c, const QString &name);
// Values for every column, in the descriptor's column order.
Statement insert(const Category &c, const QVariantList &values);
// Values for every column but the name, in column order; the row is the one
// whose name equals `name`.
Statement update(const Category &c, const QVariantList &values, const QString &name);
// Selects every column of the table and no row: proves that the table and its
// columns are there.
Statement tableProbe(const Category &c);
// Every name in the table, and nothing else.
Statement allNames(const Category &c);
// Every row, every column, for export.
Statement allRows(const Category &c);
// Every column of the part of that name, in descriptor order.
Statement part(const Category &c, const QString &name);
// Per number column, in filter-row order, the smallest and the largest value
// in the whole table: MIN, MAX, MIN, MAX, ... The not-given -10 (and NULL)
// counts as no value; a column without any gives NULL.
Statement numberExtremes(const Category &c);
// The number of rows, then per number column, in filter-row order, how many
// rows leave it empty (NULL) and how many hold the not-given -10.
Statement notGivenCounts(const Category &c);

} // namespace statements
} // namespace partanex
