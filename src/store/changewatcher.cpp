#include "changewatcher.h"

#include "catalogue.h"
#include "historystatements.h"

#include <algorithm>

namespace partanex {

namespace {

constexpr int TickMs = 500;
// A reader that finds the file locked looks again at the next tick.
constexpr int LockWaitMs = 100;
// A server that cannot be reached is tried again after a while, longer each
// time: connecting may take seconds, and the window waits for it.
constexpr qint64 FirstRetryMs = 2000;
constexpr qint64 LastRetryMs = 60000;

} // namespace

struct ChangeWatcher::Database {
    QList<const Category *> categories;
    bool postgres = false;
    bool checked = false;   // whether the history's presence is known
    bool history = false;
    QVariant version;       // SQLite: the file's data version at the last look
    qint64 lastId = -1;     // SQLite: the newest record seen
    qint64 nextAttempt = 0; // PostgreSQL: when to try listening again
    qint64 retry = FirstRetryMs;
};

ChangeWatcher::ChangeWatcher(const Catalogue &catalogue, QObject *parent)
    : QObject(parent),
      m_catalogue(std::make_unique<Catalogue>(catalogue.config().withLockTimeout(LockWaitMs))),
      m_session(catalogue.session())
{
    QStringList keys;
    for (const Category &c : categories()) {
        DatabaseTarget target;
        try {
            target = catalogue.config().target(c.alias());
        } catch (const Error &) {
            continue;  // the program says so where the alias is used
        }
        const qsizetype known = keys.indexOf(target.key());
        if (known >= 0) {
            m_databases[known].categories.append(&c);
            continue;
        }
        keys.append(target.key());
        Database d;
        d.categories.append(&c);
        d.postgres = target.driver == DatabaseTarget::Driver::PostgreSQL;
        m_databases.append(d);
    }
    m_clock.start();
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &ChangeWatcher::poll);
    m_timer.start();
}

ChangeWatcher::~ChangeWatcher() = default;

void ChangeWatcher::poll()
{
    for (int i = 0; i < m_databases.size(); ++i) {
        Database &d = m_databases[i];
        const Category &c = *d.categories.first();
        try {
            if (!d.checked) {
                d.history = m_catalogue->hasHistory(c);
                d.checked = true;
            }
            if (!d.history)
                continue;
            if (d.postgres) {
                if (m_catalogue->listening(c) || m_clock.elapsed() < d.nextAttempt)
                    continue;
                d.nextAttempt = m_clock.elapsed() + d.retry;
                d.retry = std::min(d.retry * 2, LastRetryMs);
                if (m_catalogue->listen(c, this, [this, i](const QString &payload) { heard(i, payload); }))
                    d.retry = FirstRetryMs;
                continue;
            }
            const QVariant version = m_catalogue->dataVersion(c);
            if (d.lastId >= 0 && version == d.version)
                continue;
            const QHash<QString, qsizetype> counts = m_catalogue->recordsSince(c, d.lastId, m_session);
            d.version = version;
            for (const Category *of : std::as_const(d.categories)) {
                if (const qsizetype n = counts.value(of->table))
                    emit changedElsewhere(of->code, int(n));
            }
        } catch (...) {
            // A busy file or a server away: looked at again at the next tick.
        }
    }
}

void ChangeWatcher::heard(int database, const QString &payload)
{
    const std::optional<historystatements::Notification> n = historystatements::parseNotification(payload);
    if (!n || n->session == m_session || database >= m_databases.size())
        return;
    for (const Category *c : std::as_const(m_databases[database].categories)) {
        if (c->table == n->table)
            emit changedElsewhere(c->code, int(n->count));
    }
}

} // namespace partanex
