#pragma once

#include "category.h"
#include "statements.h"

#include <QStringList>
#include <Qt>

#include <vector>

namespace partanex {

class Catalogue;
class JobControl;
class Names;

// How the table window orders its rows by one column. Every function returns
// the list rows in the order the table shows them (table row -> list row),
// and keeps these rules:
// - numbers as numbers; flags as numbers too, ticked above unticked when
//   descending;
// - texts as a Czech reader orders words, whatever the system's locale, and
//   digits within them by their value: BC107 before BC547 before BC5470;
// - rows without a value come last in both directions: NULL, a number the
//   column does not count as given (Column::isGiven), a row no longer read;
// - rows with equal values keep the list's order, in both directions.
namespace tablesort {

// `keys` holds one number per list row, NaN for a row without a value.
std::vector<int> byNumbers(const std::vector<double> &keys, Qt::SortOrder order);

// The list's own names, as the list holds them (UTF-8, shared, not copied).
std::vector<int> byNames(const Names &names, Qt::SortOrder order, const JobControl *control = nullptr);

// Texts of a column: list row p shows texts[at[p]], or has no value when
// at[p] is negative or that text is null.
std::vector<int> byTexts(const QStringList &texts, const std::vector<qsizetype> &at, Qt::SortOrder order,
                         const JobControl *control = nullptr);

// The whole job, off the GUI thread: reads the column for the rows a list
// shows (`rows`, its names `names`) and orders them. Reports its progress to
// `control` and stops at a cancellation (JobCancelled). Throws StoreError
// when the read fails.
std::vector<int> sortListed(Catalogue &catalogue, const Category &c, const ListedRows &rows, const Names &names,
                            const Column &column, Qt::SortOrder order, const JobControl &control);

} // namespace tablesort
} // namespace partanex
