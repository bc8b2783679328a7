#pragma once

#include "incoming.h"

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace partanex {

// The progress dialog of a long import or export: which table, which row,
// and "Zrušit", which stops the work at the next step (ImportCancelled is
// thrown from the step). Modal for the whole application, so that nothing
// else touches the catalogue meanwhile.
class TransferProgress final
{
public:
    TransferProgress(QWidget *parent, const QString &title);
    ~TransferProgress();
    TransferProgress(const TransferProgress &) = delete;
    TransferProgress &operator=(const TransferProgress &) = delete;

    // The callback for the readers and the importer.
    Progress callback();
    // One step: the text, and how far of how much (-1: not known).
    void step(const QString &text, qsizetype done, qsizetype total);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace partanex
