#pragma once

#include "category.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace partanex {

// A row that cannot go into the catalogue, and why. Row numbers are those the
// user sees: the record number in a Paradox table, the spreadsheet row in a
// CSV file (its header being row 1).
struct RowProblem {
    QString table;
    QString file;
    int row = 0;
    QString column;  // empty when the problem concerns the row as a whole
    QString reason;

    QString describe() const;
};

// One row read from a file, converted to the catalogue's values in the
// descriptor's column order: QString or a null QVariant for text and flags,
// double or a null QVariant for numbers.
struct IncomingRow {
    int row = 0;
    QVariantList values;
};

// Everything read from one file for one category. Rows with a problem are
// already left out of `rows` and listed in `problems`.
struct IncomingTable {
    const Category *category = nullptr;
    QString file;
    int rowsRead = 0;
    QList<IncomingRow> rows;
    QList<RowProblem> problems;

    void reject(int row, const QString &column, const QString &reason);
};

// A missing value of the column's kind, typed so that every engine binds it.
inline QVariant missingValue(ColumnKind kind)
{
    return kind == ColumnKind::Number ? QVariant(QMetaType::fromType<double>()) : QVariant(QMetaType::fromType<QString>());
}

// What the user chose for rows that cannot go in.
enum class BadRows { Stop, Skip };

// Progress lines for long imports, e.g. "Bipolarni_tranzistory: načteno 5000 řádků".
using Progress = std::function<void(const QString &line)>;
inline constexpr int ProgressEvery = 5000;

} // namespace partanex
