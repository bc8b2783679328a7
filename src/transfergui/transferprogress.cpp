/*
 * Links work on the worker's thread with a modal progress dialog. The work calls step, which first
 * looks at the stop flag and then reports through control.progress; run passes show as the
 * receiver of those reports. The cancel button only sets the atomic flag, so the work ends at its
 * next step.
 */
#include "transferprogress.h"

#include "transfererror.h"

#include <QProgressDialog>

#include <algorithm>
#include <limits>

namespace partanex {

TransferProgress::TransferProgress(QWidget *parent, const QString &title)
    : m_dialog(std::make_unique<QProgressDialog>(parent)), m_stop(std::make_shared<std::atomic<bool>>(false))
{
    m_dialog->setObjectName(QStringLiteral("TransferProgress"));
    m_dialog->setWindowTitle(title);
    m_dialog->setCancelButtonText(QStringLiteral("Zrušit"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // The dialog stays until the work ends, whatever its value.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setMinimumWidth(420);
    // The handler holds its own share of the flag and does not need this object.
    QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(),
                     [stop = m_stop] { stop->store(true); });
    m_dialog->show();
}

TransferProgress::~TransferProgress() = default;

// The returned function keeps `this` and `control` by reference, so it must not outlive either.
Progress TransferProgress::callback(const JobControl &control) const
{
    return [this, &control](const ProgressStep &s) { step(control, s.line(), s.done, s.total); };
}

void TransferProgress::step(const JobControl &control, const QString &text, qsizetype done, qsizetype total) const
{
    if (m_stop->load())
        throw ImportCancelled();
    control.progress(done, total, text);
}

void TransferProgress::show(const QString &text, qsizetype done, qsizetype total)
{
    constexpr qsizetype most = std::numeric_limits<int>::max();
    if (total < 0) {
        m_dialog->setRange(0, 0);  // a busy bar while the count is not known
    } else {
        // A total of 0 is raised to 1, because a range of 0 to 0 would show the busy bar. Counts
        // beyond the int range are cut to its maximum.
        m_dialog->setRange(0, int(std::clamp<qsizetype>(total, 1, most)));
        m_dialog->setValue(int(std::min(done, most)));
    }
    m_dialog->setLabelText(text);
}

} // namespace partanex
