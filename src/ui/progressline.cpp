/*
 * Shows a text, a bar and a cancel button while background work runs, but only once a single-shot
 * timer has elapsed. start() sets the running flag, the busy cursor and the timer; progress() does
 * nothing outside a run; finish() undoes it all and may be called when nothing runs. The count of
 * running lines is a property of the top-level window, so a run must be counted out once, by
 * finish() or by the destructor.
 */
#include "progressline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace partanex {

namespace {

// Several lines of one window may run at once; the cursor stays busy until
// the last of them ends.
const char *const BusyLines = "partanexBusyLines";

} // namespace

ProgressLine::ProgressLine(const QString &name, const QString &cancelCaption, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnl") + name);
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("lbl") + name);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("pb") + name);
    m_bar->setTextVisible(false);
    m_bar->setMaximumWidth(220);
    m_cancel = new QPushButton(cancelCaption);
    m_cancel->setObjectName(QStringLiteral("btnZrusit") + name);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressLine::cancelRequested);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel);

    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(DelayMs);
    connect(m_delay, &QTimer::timeout, this, [this] {
        if (m_running)
            show();
    });
    hide();
}

ProgressLine::~ProgressLine()
{
    if (m_running)
        setBusyCursor(false);
}

void ProgressLine::start(const QString &text)
{
    m_text->setText(text);
    m_bar->setRange(0, 0);
    // A second start() during a run must stop here: it would count this line twice, and one
    // finish() would then leave the cursor busy.
    if (m_running)
        return;
    m_running = true;
    setBusyCursor(true);
    m_delay->start();
}

void ProgressLine::progress(qint64 done, qint64 total, const QString &text)
{
    if (!m_running)
        return;
    if (!text.isEmpty())
        m_text->setText(text);
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    // A progress bar counts in int: large counts in thousandths.
    m_bar->setRange(0, 1000);
    // 500 of 2000 gives 250; the clamp holds the bar in its range when done is negative or exceeds
    // total.
    m_bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
}

void ProgressLine::finish()
{
    m_delay->stop();
    hide();
    if (!m_running)
        return;
    m_running = false;
    setBusyCursor(false);
}

void ProgressLine::setBusyCursor(bool busy)
{
    QWidget *w = window();
    // An unset property reads as 0, so the first line makes it 1.
    const int lines = w->property(BusyLines).toInt() + (busy ? 1 : -1);
    w->setProperty(BusyLines, lines);
    // Qt::BusyCursor, not the wait cursor: the window still answers.
    if (lines > 0)
        w->setCursor(Qt::BusyCursor);
    else
        w->unsetCursor();
}

} // namespace partanex
