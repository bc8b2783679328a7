#include "stallwatch.h"

#include <algorithm>

namespace partanex::bench {

StallWatch::StallWatch()
{
    // Not 0: a zero timer never lets the loop sleep, and a GUI thread
    // spinning on one of the machine's two cores would slow the very worker
    // it waits for. A millisecond's resolution is plenty for a 100 ms target.
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
}

void StallWatch::start()
{
    m_clock.start();
    m_last = 0;
    m_longest = 0;
    m_timer.start();
}

void StallWatch::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
}

double StallWatch::stop()
{
    tick();
    m_timer.stop();
    return double(m_longest) / 1e6;
}

} // namespace partanex::bench
