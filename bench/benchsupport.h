#pragma once

// What every case of the bench needs: the program as a user starts it, the
// clock, and program and baseline taking turns.

#include "aliases.h"
#include "benchcases.h"
#include "catalogue.h"
#include "category.h"

#include <QList>
#include <QMap>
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

// Program and baseline take turns, and swap who goes first each run, so a
// noisy neighbour or a warm cache favours neither.
class Timings final
{
public:
    explicit Timings(bool verbose) : m_verbose(verbose) {}
    void add(const QString &name, double program, double baseline);
    void pair(int run, const QString &name, const std::function<void()> &program,
              const std::function<void()> &baseline);
    void listed(const QString &name, qsizetype n) { m_listed[name] = n; }
    QList<Result> results(const QString &engine, qsizetype parts, const QMap<QString, QString> &targets) const;

private:
    bool m_verbose = false;
    QStringList m_order;
    QMap<QString, QList<double>> m_program;
    QMap<QString, QList<double>> m_baseline;
    QMap<QString, qsizetype> m_listed;
};

// Fills the catalogue and the empty one, on PostgreSQL in databases of their own.
void prepare(const DatabaseTarget &target, const DatabaseTarget &empty, qsizetype parts);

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
