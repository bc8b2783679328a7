#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace partanex {

// A line in a window that says what runs off the GUI thread on the window's
// behalf: the busy cursor over the window as soon as the work starts, and,
// once it has taken longer than a moment, a text, a progress bar and a
// button that cancels it. Work that ends sooner never shows the line, so a
// quick sort does not flicker.
//
// The line's controls are named after `name`: pnl<name> (the line),
// lbl<name>, pb<name> and btnZrusit<name>.
class ProgressLine final : public QWidget
{
    Q_OBJECT
public:
    // How long work runs before the line shows.
    static constexpr int DelayMs = 300;

    ProgressLine(const QString &name, const QString &cancelCaption, QWidget *parent = nullptr);
    ~ProgressLine() override;

    // The work began (or began again: the text changes, the delay does not
    // start anew).
    void start(const QString &text);
    // How far it got: `done` of `total` (-1: not known), and what it does now
    // (empty: the text stays).
    void progress(qint64 done, qint64 total, const QString &text = {});
    // The work ended, whichever way: the line and the busy cursor go.
    void finish();
    bool isRunning() const { return m_running; }

signals:
    // The user pressed the line's button; finish() is up to the owner.
    void cancelRequested();

private:
    void setBusyCursor(bool busy);

    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_delay = nullptr;
    bool m_running = false;
};

} // namespace partanex
