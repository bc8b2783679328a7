#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

namespace partanex::bench {

// A server a network away: a TCP forwarder on 127.0.0.1 that holds every
// chunk it reads for `delay` before it passes it on, in each direction, so a
// question and its answer cost twice the delay more (the kernel here has no
// netem). It counts the conversation's turns, a client's chunk after the
// server's, as round trips. Runs on a thread of its own until destroyed.
class DelayProxy final
{
public:
    DelayProxy(const QString &host, int port, std::chrono::microseconds delay);
    ~DelayProxy();
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    int port() const { return m_port; }
    qint64 roundTrips() const { return m_roundTrips.load(); }

private:
    void run();

    QString m_host;
    int m_upstreamPort;
    std::chrono::microseconds m_delay;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_roundTrips = 0;
    std::thread m_thread;
};

} // namespace partanex::bench
