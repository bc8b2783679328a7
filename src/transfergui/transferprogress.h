#pragma once

#include "catalogueworker.h"
#include "incoming.h"

#include <QEventLoop>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

namespace partanex {

// The progress dialog of a long import or export: which table, which row,
// and "Zrušit", which stops the work at its next step (ImportCancelled is
// thrown from the step). The work runs off the GUI thread on a worker of its
// own; the dialog is modal for the whole application, so that nothing else
// touches the catalogue meanwhile, and the window keeps painting.
class TransferProgress final
{
public:
    TransferProgress(QWidget *parent, const QString &title);
    ~TransferProgress();
    TransferProgress(const TransferProgress &) = delete;
    TransferProgress &operator=(const TransferProgress &) = delete;

    // For the readers and the importer on the worker's thread: each step goes
    // to the dialog, and once "Zrušit" was pressed the next one throws
    // ImportCancelled.
    Progress callback(const JobControl &control) const;
    // One step of other work, the same way: the text, and how far of how
    // much (-1: not known).
    void step(const JobControl &control, const QString &text, qsizetype done, qsizetype total) const;

    // Runs `job` on `worker` while the dialog shows its steps, and returns
    // what it returned or throws what it threw.
    template <typename Result>
    Result run(CatalogueWorker &worker, std::function<Result(Catalogue &, const JobControl &)> job)
    {
        std::optional<CatalogueWorker::Outcome<Result>> outcome;
        QEventLoop loop;
        worker.post<Result>(
            QStringLiteral("transfer"), &loop, std::move(job),
            [&](CatalogueWorker::Outcome<Result> o) {
                outcome = std::move(o);
                loop.quit();
            },
            [this](qint64 done, qint64 total, const QString &text) { show(text, done, total); });
        if (!outcome)
            loop.exec();
        if (outcome->exception)
            std::rethrow_exception(outcome->exception);
        return std::move(*outcome->value);
    }

private:
    void show(const QString &text, qsizetype done, qsizetype total);

    std::unique_ptr<QProgressDialog> m_dialog;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

} // namespace partanex
