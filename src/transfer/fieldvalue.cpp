/*
 * Turns file fields into storable values or refusals and builds rows from them: the first refused
 * field sends its row to the table's problems, so only complete rows are added.
 */
#include "fieldvalue.h"

#include "values.h"

#include <cmath>

namespace partanex {

FieldValue FieldValue::missing(const Column &column)
{
    return {missingValue(column.kind), {}};
}

FieldValue FieldValue::fromText(const Column &column, const QString &text)
{
    if (column.kind != ColumnKind::Number)
        return {text.isNull() ? QStringLiteral("") : text, {}};  // a null QString would be bound as NULL
    const auto number = parseNumber(text);
    if (!number)
        return refused(QStringLiteral("„%1“ není číslo").arg(text));
    return {*number, {}};
}

FieldValue FieldValue::fromNumber(double number)
{
    if (!std::isfinite(number))
        return refused(QStringLiteral("hodnota není konečné číslo"));
    return {number, {}};
}

FieldValue FieldValue::refused(const QString &problem)
{
    // The reason must not be empty: addRow takes an empty problem for success and would store this
    // invalid value.
    return {{}, problem};
}

void addRow(IncomingTable &table, int row, const std::function<FieldValue(int column)> &field)
{
    const QList<Column> &columns = table.category->columns;
    IncomingRow incoming{row, {}};
    incoming.values.reserve(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        FieldValue converted = field(i);
        if (!converted.problem.isEmpty()) {
            table.reject(row, columns[i].name, converted.problem);
            return;
        }
        // Appending in column order keeps index i on column i; rowsRead is left to the caller.
        incoming.values.append(std::move(converted.value));
    }
    table.rows.append(std::move(incoming));
}

} // namespace partanex
