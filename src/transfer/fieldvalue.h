#pragma once

#include "category.h"
#include "incoming.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace partanex {

// What one field of a file becomes in its column: the value to store, or the
// reason, worded for the list of bad rows, why the row cannot go in. Both
// readers convert through these, so a value means the same and a refusal
// reads the same whichever file it came from.
struct FieldValue {
    QVariant value;
    QString problem;  // empty when `value` holds

    // A field the file leaves empty: a missing value, typed for the column.
    // Never -10, which is what the dialogs store for an empty box, not what
    // the file held.
    static FieldValue missing(const Column &column);
    // Text the file holds for the column. A number column needs a number in
    // it; a text or flag column takes it as it is, an empty text staying an
    // empty text rather than a missing value.
    static FieldValue fromText(const Column &column, const QString &text);
    // A number the file stores as a number; it must be finite.
    static FieldValue fromNumber(double number);
    static FieldValue refused(const QString &problem);
};

// Converts one row field by field, `field(i)` giving the value of the
// descriptor's column i, and adds it to the table; at the first field that
// cannot be converted the row is listed as a problem with that column instead.
void addRow(IncomingTable &table, int row, const std::function<FieldValue(int column)> &field);

} // namespace partanex
