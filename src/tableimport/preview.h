#pragma once

#include "tableconvert.h"

#include <QSet>
#include <QString>

class QTableWidget;

namespace partanex {

namespace tableimport {
enum class Duplicates;
}

// What tblNahled shows of a converted row beyond its values: whether its
// name is in the catalogue already, and what then becomes of it.
struct PreviewRowState {
    bool stored = false;  // the name is in the catalogue
};

// How many cells and rows of the preview cannot go in, for the status line.
struct PreviewCounts {
    int rows = 0;
    int badCells = 0;
    int badRows = 0;
    int stored = 0;
    int notes = 0;
};

// Fills tblNahled: one row per converted row (the spreadsheet's row number
// as its header), the values as they will be stored in Czech form. A cell
// that cannot be read shows the table's text on a red ground with the reason
// in its tooltip; a value the reading chose shows its note in the tooltip on
// a yellow ground; a row whose name the catalogue holds is grey, its tooltip
// saying what the duplicate choice does with it.
PreviewCounts fillPreview(QTableWidget *table, const Category &c, const QList<ConvertedRow> &rows,
                          const QSet<QString> &stored, tableimport::Duplicates duplicates);

// The marks tests and users read: a cell's item data under this role is
// "bad", "note" or "stored" (empty for a plain cell).
inline constexpr int PreviewMarkRole = Qt::UserRole + 1;

} // namespace partanex
