#pragma once

// What every case of the bench needs: the program as a user starts it, the
// clock, and program and baseline taking turns.

#include "aliases.h"
#include "benchcases.h"
#include "catalogue.h"
#include "category.h"
#include "stallwatch.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QListView;

namespace partanex {
class CategoryTab;
class NameList;
struct Windows;
} // namespace partanex

namespace partanex::bench {

// Lets the views lay out and paint what a handler changed, as the event loop
// does before the user sees the result.
void settle();
double timed(const std::function<void()> &work);
double median(QList<double> values);

template <typename T>
T *child(QObject *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        throw std::runtime_error("no control " + name.toStdString());
    return found;
}

// The program as a user starts it: the catalogue, the eleven windows, the
// main window shown.
struct Program {
    Catalogue catalogue;
    std::unique_ptr<Windows> windows;

    explicit Program(const DatabaseTarget &target);
    ~Program();
    CategoryTab *tab(const Category &c) const;
    void showTab(const Category &c) const;
    qsizetype listed() const;
};

// Answers the confirmation box of a deletion with "Yes" once it is up.
void confirmWhenAsked();
void selectRow(QListView *list, int row);
int rowOf(const NameList &names, const QString &name);

// One timed piece of work: its time, the longest the GUI thread went
// without turning its event loop meanwhile (negative where not watched), and
// the round trips to the server it made (negative where not counted).
struct Measured {
    double ms = 0;
    double stall = -1;
    double trips = -1;
};

// Program and baseline take turns, and swap who goes first each run, so a
// noisy neighbour or a warm cache favours neither. The program's turn is
// watched for GUI-thread stalls; with a round-trip counter both turns count
// their round trips.
class Timings final
{
public:
    explicit Timings(bool verbose) : m_verbose(verbose) {}
    void add(const QString &name, double program, double baseline);
    void add(const QString &name, const Measured &program, const Measured &baseline);
    void pair(int run, const QString &name, const std::function<void()> &program,
              const std::function<void()> &baseline);
    // The program's work, watched; the baseline's, counted.
    Measured program(const std::function<void()> &work);
    Measured baseline(const std::function<void()> &work);
    void listed(const QString &name, qsizetype n) { m_listed[name] = n; }
    // A case the program runs in a handler of its own on the GUI thread, as
    // the original program did: the stall is the handler, and is only shown.
    void handler(const QString &name) { m_stallTargets[name] = QStringLiteral("(handler)"); }
    // A case the bench calls straight into the store, past every window:
    // its stall would only repeat its time.
    void unwatched(const QString &name) { m_unwatched.insert(name); }
    void countRoundTrips(std::function<qint64()> counter) { m_roundTrips = std::move(counter); }
    QList<Result> results(const QString &engine, qsizetype parts, const QMap<QString, QString> &targets) const;

private:
    bool m_verbose = false;
    StallWatch m_watch;
    std::function<qint64()> m_roundTrips;
    QStringList m_order;
    QMap<QString, QList<double>> m_program;
    QMap<QString, QList<double>> m_baseline;
    QMap<QString, QList<double>> m_stall;
    QMap<QString, QList<double>> m_programTrips;
    QMap<QString, QList<double>> m_baselineTrips;
    QMap<QString, QString> m_stallTargets;
    QSet<QString> m_unwatched;
    QMap<QString, qsizetype> m_listed;
};

// Fills the catalogue and the empty one, on PostgreSQL in databases of their
// own, then settles the filled one (VACUUM, ANALYZE) as a catalogue in use is.
void prepare(const DatabaseTarget &target, const DatabaseTarget &empty, qsizetype parts);
// A catalogue with every table and no rows, made afresh (on PostgreSQL in a
// database of its own).
void createEmpty(const DatabaseTarget &target);
// PostgreSQL: a copy of the database `target` names, made from it as a
// template (nothing may be connected to it meanwhile), named with `suffix`;
// and a database dropped again.
DatabaseTarget postgresCopy(const DatabaseTarget &target, const QString &suffix);
void dropPostgresDatabase(const DatabaseTarget &target);

struct Memory {
    qsizetype names = 0;
    double peakKiB = 0;
    double residentKiB = 0;
};
// A start-up in a fresh process of this bench (--probe).
Memory probe(const DatabaseTarget &target);
// A field of /proc/self/status, in KiB.
double statusKiB(const QByteArray &field);

} // namespace partanex::bench
