/*
 * Turns converted rows into read-only table cells and counts what it marked on the way. For each
 * cell fillPreview takes the text from shownValue and then settles on one of four states,
 * unreadable, noted, already stored or plain, which decides the ground or text colour, the mark
 * and the tooltip. The table is emptied and refilled on every call and the counts are handed back,
 * so nothing is remembered here between calls. Conversion and the catalogue lookup have to be done
 * by the caller beforehand.
 */
#include "preview.h"

#include "numberreader.h"
#include "tableimport.h"

#include <QHeaderView>
#include <QTableWidget>

namespace partanex {

namespace {

const QColor BadGround(255, 205, 205);
const QColor NoteGround(255, 244, 200);
const QColor StoredText(120, 120, 120);

QString shownValue(const Column &col, const QVariant &v)
{
    // An invalid or null value gives an empty cell; the reason, if there is one, goes to the
    // tooltip.
    if (!v.isValid() || v.isNull())
        return {};
    switch (col.kind) {
    case ColumnKind::Number:
        // A number column may also hold something other than a double, such as text that could not
        // be read; that is shown as it stands.
        return v.typeId() == QMetaType::Double ? numberBoxText(v.toDouble()) : v.toString();
    case ColumnKind::Flag:
        return v.toString() == FlagSet ? QStringLiteral("\u2713") : QString();
    case ColumnKind::Description: {
        QString one = v.toString();
        // Keeps a description of several lines on one line of the grid; plainTip still gives it
        // with its line breaks.
        one.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return one;
    }
    case ColumnKind::Name:
    case ColumnKind::SubType:
        break;
    }
    return v.toString();
}

QString plainTip(const Column &col, const QVariant &v)
{
    if (col.kind == ColumnKind::Number) {
        if (!v.isValid() || v.isNull())
            return QStringLiteral("Nezadáno: sloupec zůstane bez hodnoty.");
        if (v.typeId() == QMetaType::Double && v.toDouble() == NotGivenValue)
            return QStringLiteral("Nezadáno: uloží se -10, jak katalog značí nezadanou hodnotu.");
        return numberPreviewText(v.toDouble(), col.unit);
    }
    if (col.kind == ColumnKind::Description)
        return v.toString();
    return {};
}

QString storedTip(tableimport::Duplicates duplicates)
{
    switch (duplicates) {
    case tableimport::Duplicates::Skip:
        return QStringLiteral("Součástka už v katalogu je: řádek se přeskočí.");
    case tableimport::Duplicates::Replace:
        return QStringLiteral("Součástka už v katalogu je: řádek ji nahradí.");
    case tableimport::Duplicates::Stop:
        return QStringLiteral("Součástka už v katalogu je: import se zastaví a nic nezapíše.");
    }
    return {};
}

} // namespace

PreviewCounts fillPreview(QTableWidget *table, const Category &c, const QList<ConvertedRow> &rows,
                          const QSet<QString> &stored, tableimport::Duplicates duplicates)
{
    PreviewCounts counts;
    table->clear();
    table->setColumnCount(int(c.columns.size()));
    table->setRowCount(int(rows.size()));
    QStringList headers;
    for (const Column &col : c.columns)
        headers.append(col.label());
    table->setHorizontalHeaderLabels(headers);
    QStringList rowNumbers;
    const int nameIndex = c.nameIndex();
    for (int r = 0; r < rows.size(); ++r) {
        const ConvertedRow &row = rows[r];
        rowNumbers.append(QString::number(row.row));
        // A row with a problem does not count as stored even when its name is in the set, so one
        // row adds to badRows or to stored, not to both.
        const bool isStored = row.ok() && stored.contains(row.values.value(nameIndex).toString());
        counts.stored += isStored ? 1 : 0;
        counts.badRows += row.ok() ? 0 : 1;
        for (int col = 0; col < c.columns.size(); ++col) {
            const Column &column = c.columns[col];
            // A position the row has no value for gives an invalid QVariant and so an empty cell.
            const QVariant &v = row.values.value(col);
            auto *item = new QTableWidgetItem(shownValue(column, v));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (column.kind == ColumnKind::Number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QStringList bad;
            QStringList notes;
            for (const CellIssue &p : row.problems) {
                if (p.column == col)
                    bad.append(p.text);
            }
            for (const CellIssue &n : row.notes) {
                if (n.column == col)
                    notes.append(n.text);
            }
            // The order is the precedence: a cell with both a problem and a note is red and counts
            // once in badCells, and a noted cell in a stored row is yellow, not grey.
            if (!bad.isEmpty()) {
                ++counts.badCells;
                item->setBackground(BadGround);
                item->setData(PreviewMarkRole, QStringLiteral("bad"));
                item->setToolTip(QStringLiteral("Nelze přečíst, řádek se nezapíše: ") + bad.join(QStringLiteral(" ")));
            } else if (!notes.isEmpty()) {
                ++counts.notes;
                item->setBackground(NoteGround);
                item->setData(PreviewMarkRole, QStringLiteral("note"));
                item->setToolTip(notes.join(QLatin1Char('\n')));
            } else if (isStored) {
                item->setForeground(StoredText);
                item->setData(PreviewMarkRole, QStringLiteral("stored"));
                item->setToolTip(storedTip(duplicates));
            } else {
                item->setToolTip(plainTip(column, v));
            }
            table->setItem(r, col, item);
        }
    }
    counts.rows = int(rows.size());
    table->setVerticalHeaderLabels(rowNumbers);
    table->resizeColumnsToContents();
    for (int col = 0; col < c.columns.size(); ++col) {
        // Long descriptions would otherwise push the other columns out of view.
        if (table->columnWidth(col) > 260)
            table->setColumnWidth(col, 260);
    }
    return counts;
}

} // namespace partanex
