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

// Where a long import stands: the catalogue tool prints it as a line, the
// program shows it in its progress dialog.
struct ProgressStep {
    enum class Phase { Reading, Writing };
    Phase phase = Phase::Reading;
    const Category *category = nullptr;
    qsizetype done = 0;    // rows read or written so far
    qsizetype total = -1;  // rows in all; -1 while not known

    // E.g. "Bipolarni_tranzistory: načteno 5000 z 12000 řádků".
    QString line() const;
};

// Told when a table starts (done 0) and then every ProgressStepRows rows. A
// callback that throws ImportCancelled stops the work where it stands: the
// table being written is rolled back, tables written before it stay.
using Progress = std::function<void(const ProgressStep &step)>;
inline constexpr int ProgressStepRows = 100;
// Rows between two of the tool's progress lines.
inline constexpr int ProgressEvery = 5000;

// Whether a row count is one at which the progress callback is told.
inline bool isProgressRow(qsizetype done)
{
    return done % ProgressStepRows == 0;
}

} // namespace partanex
