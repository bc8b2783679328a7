#pragma once

#include "catalogue.h"
#include "numberreader.h"
#include "tablefile.h"
#include "tablemapping.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace partanex {

// One cell of a converted row that cannot be read, or what its reading left
// out or chose.
struct CellIssue {
    int column = -1;  // descriptor column; the row's name column for the row as a whole
    QString text;     // Czech, for the preview's tooltip and the report
};

// A table's row as it will be stored.
struct ConvertedRow {
    int row = 0;                // the spreadsheet's row
    QVariantList values;        // descriptor order, each of its column's kind
    QList<CellIssue> problems;  // a row with any is not written
    QList<CellIssue> notes;
    QString subTypeText;        // the sub-type as the table writes it; empty when none is mapped

    bool ok() const { return problems.isEmpty(); }
};

// How a number column of the catalogue marks a value not given: the -10 the
// dialogs store for an empty box, or no value (NULL), as its rows already do.
enum class NotGiven { MinusTen, Null };
// Per number column, in filter-row order: NULL where the table holds more
// NULLs than -10, otherwise (an empty table too) -10.
QList<NotGiven> notGivenOf(const QList<Catalogue::NotGivenCount> &counts);

// Turns the table's rows into the category's values by the mapping: numbers
// through readCell() in the column's unit (a bare number in the unit its
// header names), the sub-type through the user's choices and then the
// recognised wordings, flags by flagHolds(), the description from its column
// and the ticked ones ("Pouzdro: TO-92; Výrobce: …", cut to 255 characters
// with "…"). A row lacks what the dialogs would refuse: a name, a type, for
// an OA a use, for OA, CFOA and TA a supply.
class RowConverter final
{
public:
    RowConverter(TableMapping mapping, QStringList headers, QStringList units, QList<NotGiven> notGiven);

    ConvertedRow convert(const tablefile::Record &record) const;
    // The sub-type text of a row, as convert() reads it.
    QString subTypeText(const tablefile::Record &record) const;
    const TableMapping &mapping() const { return m_mapping; }

private:
    QString field(const tablefile::Record &record, int source) const;
    void number(int column, const QString &text, ConvertedRow &row) const;
    void subType(int column, const QString &text, ConvertedRow &row) const;
    QString description(const tablefile::Record &record, ConvertedRow &row, int column) const;

    TableMapping m_mapping;
    QStringList m_headers;
    QStringList m_units;
    QList<NotGiven> m_notGiven;
    QList<CellRules> m_rules;  // per descriptor column (numbers only)
    QList<int> m_filterRow;    // per descriptor column: its place among the number columns, or -1

    QVariant notGiven(int column) const;
};

} // namespace partanex
