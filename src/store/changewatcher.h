#pragma once

#include "aliases.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace partanex {

class Catalogue;
struct Category;

// Tells when another desk has committed recorded changes to a table of the
// catalogue: on PostgreSQL the moment the server announces them (LISTEN on a
// channel every recorded change notifies in its own transaction), on SQLite
// within half a second (the file's data version, looked at on a timer, then
// the new records). Changes of the watched desk itself are not counted. It
// uses connections of its own and never blocks the window for long: a lock
// is waited for a tenth of a second, and a failed look is simply repeated.
// A database without the change history is not watched.
class ChangeWatcher final : public QObject
{
    Q_OBJECT
public:
    // Watches the databases `catalogue`'s aliases point at, for the desk
    // that `catalogue` writes as. The first look comes with the first tick,
    // so that start-up does not wait for it.
    explicit ChangeWatcher(const Catalogue &catalogue, QObject *parent = nullptr);
    ~ChangeWatcher() override;

    // Looks now, as the timer does.
    void poll();

signals:
    // Another desk committed `changes` recorded changes to the category's table.
    void changedElsewhere(const QString &categoryCode, int changes);

private:
    struct Database;
    void heard(int database, const QString &payload);

    std::unique_ptr<Catalogue> m_catalogue;
    QString m_session;
    QList<Database> m_databases;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace partanex
