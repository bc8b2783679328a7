#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace partanex::bench {

// The longest time the GUI thread went without turning its event loop while
// a case ran: what a user feels as a frozen window. A timer on the GUI
// thread fires on every turn of the loop (at most every millisecond); the
// longest gap between two firings (and from start() to the first one, and
// from the last one to stop()) is the stall.
class StallWatch final
{
public:
    StallWatch();
    void start();
    // The longest stall since start(), in ms.
    double stop();

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace partanex::bench
