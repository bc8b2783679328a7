#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace partanex {

// The small up-down spinner beside a filter box. It steps its position within
// [minimum, maximum] without wrapping and writes the position into its box as
// text; the box still takes typed text, and a typed whole number in range is
// where the next step starts from.
class UpDown final : public QWidget
{
    Q_OBJECT
public:
    UpDown(QLineEdit *buddy, int step, QWidget *parent = nullptr);

    int minimum() const { return 0; }
    int maximum() const { return 100; }
    int singleStep() const { return m_step; }
    int position() const { return m_position; }

    void stepUp() { stepBy(m_step); }
    void stepDown() { stepBy(-m_step); }

private:
    void stepBy(int delta);

    QLineEdit *m_buddy;
    QToolButton *m_up;
    QToolButton *m_down;
    int m_step;
    int m_position = 0;
};

} // namespace partanex
