/*
 * Polls every 10 ms for the active modal message box, copies what it shows, then presses a button
 * on it. The timer has to be started before the box opens, because the caller is then blocked in
 * the box's event loop and that loop fires the timer. answerNextBox() serves one box with a timer
 * that deletes itself; BoxRecorder goes on polling for as long as it lives.
 */
#include "messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace partanex::test {

namespace {

SeenBox read(QMessageBox *box)
{
    SeenBox seen;
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.textFormat = box->textFormat();
    if (QPushButton *def = box->defaultButton())
        seen.defaultButton = box->standardButton(def);
    return seen;
}

void press(QMessageBox *box, QMessageBox::StandardButton answer)
{
    if (answer == QMessageBox::NoButton) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
    }
    // A box that lacks the wanted button gets Esc, which closes it if Qt finds an escape button in
    // it.
    if (QAbstractButton *b = box->button(answer))
        b->click();
    else
        QTest::keyClick(box, Qt::Key_Escape);
}

} // namespace

std::shared_ptr<SeenBox> answerNextBox(QMessageBox::StandardButton answer)
{
    return answerNextBox(answer, {});
}

std::shared_ptr<SeenBox> answerNextBox(QMessageBox::StandardButton answer,
                                       std::function<void(QMessageBox *box)> inspect)
{
    auto seen = std::make_shared<SeenBox>();
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto attempts = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, answer, attempts, inspect] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            // Stopped before `inspect` runs, so that an event loop started there cannot handle the
            // same box twice.
            timer->stop();
            timer->deleteLater();
            *seen = read(box);
            const struct Answer {
                QMessageBox *box;
                QMessageBox::StandardButton answer;
                ~Answer() { press(box, answer); }
            } answerWhateverHappens{box, answer};
            if (inspect)
                inspect(box);
        } else if (++*attempts > 500) {
            // Reached on the 501st tick without a box, after about 5 seconds; `shown` then stays
            // false.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return seen;
}

struct BoxRecorder::State {
    QList<SeenBox> boxes;
    QTimer timer;
};

BoxRecorder::BoxRecorder(QMessageBox::StandardButton answer) : m_state(std::make_shared<State>())
{
    m_state->timer.setInterval(10);
    // A raw pointer, since a shared one held by the timer's own connection would keep the state
    // alive for good.
    State *state = m_state.get();
    QObject::connect(&m_state->timer, &QTimer::timeout, [state, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible() && !box->property("partanexAnswered").toBool()) {
            // Marked before the press, so that a box still visible on a later tick is not recorded
            // again.
            box->setProperty("partanexAnswered", true);
            state->boxes.append(read(box));
            press(box, answer);
        }
    });
    m_state->timer.start();
}

BoxRecorder::~BoxRecorder() = default;

QList<SeenBox> BoxRecorder::boxes() const
{
    return m_state->boxes;
}

QStringList BoxRecorder::texts() const
{
    QStringList texts;
    for (const SeenBox &b : m_state->boxes)
        texts.append(b.text);
    return texts;
}

} // namespace partanex::test
