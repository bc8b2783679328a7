#pragma once

#include "category.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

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

// The rows of one file for one category as its reader delivers them, one at
// a time, so that an import never holds a big file's rows at once. An import
// reads a stream twice: once to check every row, once to write.
class RowStream
{
public:
    virtual ~RowStream() = default;
    const Category &category() const { return *m_category; }
    const QString &file() const { return m_file; }
    // Rows read so far in this pass, bad ones included.
    int rowsRead() const { return m_rowsRead; }

    // The next row that could be converted, or nothing at the end; a row that
    // could not be is listed in `problems` instead and skipped. May throw
    // TransferError (a broken file) or, through the progress callback,
    // ImportCancelled.
    virtual std::optional<IncomingRow> next(QList<RowProblem> &problems) = 0;
    // Back to the first row, for the next pass.
    virtual void rewind() = 0;

protected:
    RowStream(const Category &c, QString file) : m_category(&c), m_file(std::move(file)) {}
    const Category *m_category;
    QString m_file;
    int m_rowsRead = 0;
};

// A table already read whole (an old Paradox table is small) as a stream.
class TableStream final : public RowStream
{
public:
    explicit TableStream(IncomingTable table);
    std::optional<IncomingRow> next(QList<RowProblem> &problems) override;
    void rewind() override;

private:
    IncomingTable m_table;
    qsizetype m_next = 0;
    bool m_problemsTold = false;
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
