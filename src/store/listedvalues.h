#pragma once

#include "category.h"
#include "namelist.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace partanex {

// One column of the rows a list shows, as the engine returned them: each
// row's name and its value. Read once for all listed rows when a window
// sorts by the column.
struct ListedColumn {
    Names names;
    std::vector<double> numbers;  // a number column: NaN where the value is NULL or no number
    QStringList texts;            // any other column: a null QString where the value is NULL
};

// A number column among the listed rows, over the values given.
struct ValueSpan {
    qsizetype count = 0;     // rows with a value
    qsizetype notGiven = 0;  // rows without one (NULL, the not-given marker)
    double min = 0;
    double max = 0;
    double median = 0;
};

// The span of `values` (one per listed row, NaN for NULL) as Column::isGiven
// decides what is a value; `values` is reordered. Min, max and median are 0
// when no row has a value.
ValueSpan spanOf(const Column &column, std::vector<double> &values);

// For each name of `list`, where the same row stands in `read`: position i
// itself when `read` holds the same names in the same order (the usual case,
// the list's condition read again), else the first position of that name, or
// -1 where `read` lacks it (a row removed since the list was filled). Names
// that repeat in a table made by another tool then share the first one's row.
std::vector<qsizetype> positionsInList(const Names &list, const Names &read);
inline std::vector<qsizetype> positionsInList(const NameList &list, const Names &read)
{
    return positionsInList(*list.snapshot(), read);
}

} // namespace partanex
