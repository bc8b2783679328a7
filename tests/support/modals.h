#pragma once

// Answers the program's own modal windows (file dialogs, input dialogs, the
// progress, report and first-start dialogs) as a user would, from the event
// loop that the window runs.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace partanex::test {

// Whenever a visible modal window of type T is the active one, calls
// `act(window)` until it returns true, or until the returned guard goes
// away. The check runs on every pass of the event loop, so that it also sees
// windows that live only for a moment, such as a progress dialog.
template <typename T>
std::shared_ptr<QTimer> onModal(std::function<bool(T *)> act)
{
    auto timer = std::make_shared<QTimer>();
    timer->setInterval(0);
    QTimer *raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, [raw, act] {
        QWidget *active = QApplication::activeModalWidget();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // A progress dialog is shown, and modal, before it is active.
            if (w->isVisible() && w->isModal() && !active)
                active = w;
        }
        T *window = qobject_cast<T *>(active);
        if (window && window->isVisible() && act(window))
            raw->stop();
    });
    timer->start();
    return timer;
}

// Answers the next file dialog: `paths` are one folder, or one or more files
// of one folder, and `filter` the name filter to pick (empty: as it is). No
// paths cancels the dialog.
inline std::shared_ptr<QTimer> answerFileDialog(const QStringList &paths, const QString &filter = {})
{
    return onModal<QFileDialog>([paths, filter](QFileDialog *dialog) {
        if (paths.isEmpty()) {
            dialog->reject();
            return true;
        }
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        if (dialog->fileMode() == QFileDialog::Directory) {
            dialog->setDirectory(paths.first());
            dialog->selectFile(paths.first());
        } else {
            dialog->setDirectory(QFileInfo(paths.first()).absolutePath());
            QStringList quoted;
            for (const QString &p : paths)
                quoted << QLatin1Char('"') + QFileInfo(p).fileName() + QLatin1Char('"');
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(quoted.join(QLatin1Char(' ')));
        }
        // accept() is protected in QFileDialog; the "Open" button calls it so.
        QMetaObject::invokeMethod(dialog, "accept");
        return true;
    });
}

} // namespace partanex::test
