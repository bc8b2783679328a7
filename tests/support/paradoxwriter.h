#pragma once

#include "category.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

namespace partanex::test {

// A column of a Paradox fixture: its name as stored, its pxlib type
// (pxfAlpha, pxfNumber, ...) and its length in the record.
struct ParadoxColumn {
    QByteArray name;
    int type = 0;
    int length = 0;
};

// The category's columns as the old program's tables hold them: text as
// A255 (names and flags shorter), numbers as N.
QList<ParadoxColumn> paradoxColumns(const Category &c);

// Writes a Paradox table with pxlib itself. Cells: a null QVariant leaves the
// field empty, a QByteArray is stored as it is (already in the code page), a
// QString is stored in Windows-1250, anything else as a number. The header's
// code page is then set to `codePage`.
void writeParadoxTable(const QString &path, const QList<ParadoxColumn> &columns, const QList<QVariantList> &rows,
                       int codePage = 1250);

} // namespace partanex::test
