/*
 * Relays TCP connections between clients and a server on the loopback network, holding back what
 * it reads for a fixed time. The constructor opens the listener and a wake-up pipe, then starts
 * one thread, which owns all connections and runs the loop: poll, accept, read into queues stamped
 * with a due time, send what is due, drop finished connections. Other threads see only the atomic
 * round-trip count and stop flag, and the port, which is fixed before the thread starts.
 * Destruction sets the flag, wakes the thread through the pipe and joins it before closing the
 * descriptors.
 */
#include "delayproxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace partanex::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Each chunk gets the same delay on a steady clock, so a queue is already sorted by `due` and
// looking at its front is enough.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// One direction of one connection: what was read from `from` and waits to
// go out to `to`.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Chunk> waiting;
    bool closed = false;  // `from` has ended
};

// The two directions use the same pair of sockets crosswise: `up.from` is `down.to` and the
// reverse. Closing both `from` ends therefore closes each socket once. `lastFromServer` starts
// true so that the client's first chunk counts as a turn.
struct Connection {
    Direction up;    // client -> server
    Direction down;  // server -> client
    bool lastFromServer = true;
    bool dead = false;
};

void nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Without TCP_NODELAY the kernel may hold small chunks back to merge them, which would add its
    // own wait to the chosen delay.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The server it forwards to is on this machine, as the bench's own server
// is: nothing leaves 127.0.0.1.
sockaddr_in loopback(const QString &host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1
        || (ntohl(address.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error("delay proxy: the server must be on 127.0.0.1, not " + host.toStdString());
    return address;
}

int connectTo(const sockaddr_in &address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Connects while the socket still blocks, so success or failure is known here, and only then
    // switches it to non-blocking.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    nonBlocking(fd);
    return fd;
}

} // namespace

DelayProxy::DelayProxy(const QString &host, int port, std::chrono::microseconds delay)
    : m_host(host), m_upstreamPort(port), m_delay(delay)
{
    // Called for its check alone. A bad host throws here to the caller, before any descriptor is
    // open; thrown first in the thread it would end the process.
    loopback(m_host, m_upstreamPort);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("delay proxy: no socket");
    int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never any other address
    // Port 0 lets the kernel pick a free port, which is read back below for `port()`.
    address.sin_port = 0;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 64) != 0) {
        ::close(m_listener);
        throw std::runtime_error("delay proxy: cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    nonBlocking(m_listener);
    // A constructor that throws gets no destructor call, so the listener has to be closed by hand
    // on this path.
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(m_listener);
        throw std::runtime_error("delay proxy: no pipe");
    }
    // Started last, because `run` uses the descriptors and settings from its first pass.
    m_thread = std::thread([this] { run(); });
}

DelayProxy::~DelayProxy()
{
    // The flag is set before the byte is written, so the woken thread finds it. The join comes
    // before the closes because the thread still polls these descriptors.
    m_stop = true;
    const char byte = 0;
    (void)!::write(m_wake[1], &byte, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void DelayProxy::run()
{
    const sockaddr_in upstream = loopback(m_host, m_upstreamPort);
    // Held by pointer so that a `Connection` stays put when the vector grows: `owners` keeps raw
    // pointers into them while new ones are accepted.
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<char> buffer(1 << 16);
    std::vector<pollfd> fds;
    std::vector<Direction *> owners;
    while (!m_stop) {
        const Clock::time_point now = Clock::now();
        fds.assign({{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}});
        // Runs parallel to `fds`, entry for entry. The first two, pipe and listener, belong to no
        // direction.
        owners.assign(2, nullptr);
        // With nothing due sooner the loop still turns every 100 ms.
        Clock::time_point next = now + std::chrono::milliseconds(100);
        for (const auto &c : connections) {
            for (Direction *d : {&c->up, &c->down}) {
                // An ended socket reports POLLHUP on every poll; asking it
                // again would spin until its last chunk is due.
                if (!d->closed) {
                    fds.push_back({d->from, POLLIN, 0});
                    owners.push_back(d);
                }
                if (d->waiting.empty())
                    continue;
                // Only a due chunk asks for writability. A socket is nearly always writable, so
                // asking earlier would make the poll return at once until the chunk is due.
                if (d->waiting.front().due <= now) {
                    // Writability is asked of the other end's socket.
                    fds.push_back({d->to, POLLOUT, 0});
                    owners.push_back(d);
                } else {
                    next = std::min(next, d->waiting.front().due);
                }
            }
        }
        // To the microsecond: a wait rounded down to whole milliseconds
        // would wake early and spin until the chunk is due.
        const auto wait = std::max<std::chrono::nanoseconds>(std::chrono::nanoseconds(0), next - now);
        // Split into seconds and the rest: 1,500,000,000 ns become 1 s and 500,000,000 ns.
        const timespec timeout{time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
        if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            // Takes all pending clients; the listener is non-blocking, so the call fails once none
            // is left.
            for (;;) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (client < 0)
                    break;
                const int server = connectTo(upstream);
                if (server < 0) {
                    ::close(client);
                    continue;
                }
                nonBlocking(client);
                auto c = std::make_unique<Connection>();
                c->up = {client, server, {}, false};
                c->down = {server, client, {}, false};
                connections.push_back(std::move(c));
            }
        }
        // Taken after the poll, so that the delay counts from the arrival and not from the start
        // of the wait.
        const Clock::time_point arrived = Clock::now();
        for (size_t i = 2; i < fds.size(); ++i) {
            Direction *d = owners[i];
            // A socket can be listed twice, for reading by one direction and for writing by the
            // other. An entry whose descriptor is not its owner's `from` is a write entry and is
            // not read here.
            if (fds[i].fd != d->from || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(d->from, buffer.data(), buffer.size());
            if (n > 0)
                d->waiting.push_back({arrived + m_delay, std::string(buffer.data(), size_t(n))});
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                d->closed = true;
        }
        // Forward what is due, and count the conversation's turns.
        const Clock::time_point due = Clock::now();
        for (const auto &c : connections) {
            for (Direction *d : {&c->up, &c->down}) {
                while (!c->dead && !d->waiting.empty() && d->waiting.front().due <= due) {
                    Chunk &chunk = d->waiting.front();
                    // A peer that has gone must not end the bench with SIGPIPE.
                    const ssize_t n = ::send(d->to, chunk.bytes.data(), chunk.bytes.size(), MSG_NOSIGNAL);
                    if (n < 0) {
                        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                            c->dead = true;
                        break;
                    }
                    const bool fromServer = d == &c->down;
                    // Only a change of speaker counts. Client, client, server, client makes two
                    // round trips: the first and the last chunk.
                    if (!fromServer && c->lastFromServer)
                        ++m_roundTrips;
                    c->lastFromServer = fromServer;
                    if (size_t(n) < chunk.bytes.size()) {
                        // The rest keeps its place and its due time, so it goes out as soon as the
                        // socket takes more.
                        chunk.bytes.erase(0, size_t(n));
                        break;
                    }
                    d->waiting.pop_front();
                }
                // An ended direction first empties its queue, so last words still arrive; then the
                // whole connection goes.
                if (d->closed && d->waiting.empty())
                    c->dead = true;
            }
        }
        // Done after both passes, since `owners` still points into these connections until the
        // next round rebuilds it.
        std::erase_if(connections, [](const std::unique_ptr<Connection> &c) {
            if (!c->dead)
                return false;
            ::close(c->up.from);
            ::close(c->down.from);
            return true;
        });
    }
    for (const auto &c : connections) {
        ::close(c->up.from);
        ::close(c->down.from);
    }
}

} // namespace partanex::bench
