/*
 * Pairs two auto-repeating arrow buttons with a line edit. Each click ends in stepBy(), which
 * starts from the box's text when that is a whole number and writes the new position back.
 */
#include "updown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace partanex {

UpDown::UpDown(QLineEdit *buddy, int step, QWidget *parent)
    : QWidget(parent), m_buddy(buddy), m_up(new QToolButton(this)), m_down(new QToolButton(this)), m_step(step)
{
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        // Clicking an arrow leaves the keyboard focus where it was, so typing in the box can go
        // on.
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::stepBy(int delta)
{
    bool ok = false;
    const int typed = m_buddy->text().trimmed().toInt(&ok);
    // Clamped before the step as well: 250 typed and a step down of 5 gives 95, not 100. Other
    // text, empty included, steps from the last position.
    if (ok)
        m_position = std::clamp(typed, minimum(), maximum());
    m_position = std::clamp(m_position + delta, minimum(), maximum());
    m_buddy->setText(QString::number(m_position));
}

} // namespace partanex
