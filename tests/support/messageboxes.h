#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace partanex::test {

// What a user saw in a message box before answering it.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat textFormat = Qt::AutoText;
};

// Answers the next modal message box as a user would: waits for it, records
// what it shows and presses `answer` (or Esc when answer is NoButton). Call it
// before the action that opens the box; it works from the event loop that
// the box runs. The returned object is filled in once the box is answered.
std::shared_ptr<SeenBox> answerNextBox(QMessageBox::StandardButton answer = QMessageBox::Ok);
// The same, letting `inspect` look at the box before it is answered. The box
// is answered whatever happens in `inspect`: a failing check returns from it
// early, and the box must not then stay open until the test run times out.
std::shared_ptr<SeenBox> answerNextBox(QMessageBox::StandardButton answer,
                                       std::function<void(QMessageBox *box)> inspect);

// Answers every message box that opens until the returned guard goes away,
// recording each one.
class BoxRecorder final
{
public:
    explicit BoxRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ~BoxRecorder();
    QList<SeenBox> boxes() const;
    QStringList texts() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace partanex::test
