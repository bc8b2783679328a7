#pragma once

#include "catalogueimport.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace partanex {

// The report at the end of an import, as the catalogue tool gives it: rows
// read, written and skipped per table, and each row that could not go in
// with its table, file, row and column. When bad rows stopped the import,
// the dialog offers to run it again without them: exec() returns Accepted
// for that choice.
class ImportReportDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ImportReportDialog(const ImportOutcome &outcome, QWidget *parent = nullptr);

    // The verdict in one sentence, for tests and the screenshots.
    QString verdict() const;

private:
    QLabel *m_verdict = nullptr;
};

} // namespace partanex
