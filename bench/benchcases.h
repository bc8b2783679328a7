#pragma once

#include "aliases.h"

#include <QList>
#include <QString>

#include <functional>

namespace partanex::bench {

// One line of the bench's table. Ratio cases compare medians of the program
// and of the engine's C API; absolute cases (a click to a description, the
// duplicate check, memory) are judged by the program's own figure.
struct Result {
    QString engine;
    qsizetype parts = 0;      // per table
    QString name;
    qsizetype listed = -1;    // names the case lists, where it lists
    double program = 0;       // median, ms (bytes per name for memory)
    double baseline = 0;      // median, ms; 0 where there is none
    QString target;
    double programMin = 0;    // the spread over runs, ms
    double programMax = 0;
    double baselineMin = 0;
    double baselineMax = 0;
    double stall = -1;        // longest GUI-thread stall, median over runs, ms; negative where not watched
    double stallMax = -1;     // ... and the longest of all runs
    QString stallTarget{};
    double trips = -1;        // round trips to the server, median per run; negative where not counted
    double baselineTrips = -1;
};

// Fills `target` with `parts` synthetic parts per table (and `empty` with the
// empty tables) unless `filled` says an earlier run did, then times every case
// `runs` times, program and baseline in turn; with `verbose` every run's
// figures go to stderr.
struct Options {
    int runs = 5;
    bool verbose = false;
    bool searchOnly = false;  // only the search's cases
    bool plotOnly = false;    // only the plot's case
    // Round trips to the server so far (a delaying proxy's count); empty
    // where the server is not behind one.
    std::function<qint64()> roundTrips;
    // A CSV export and import of one whole table, each in a process of its
    // own, for its peak memory (the largest size of a run).
    bool transferMemory = false;
};
QList<Result> measure(const QString &engine, const DatabaseTarget &target, const DatabaseTarget &empty,
                      qsizetype parts, bool filled, const Options &options);

// Child process mode: starts the program on `target`, prints what it listed
// and its peak and resident memory, and returns.
int probeStartUp(const DatabaseTarget &target);
// Child process mode: exports BT of `target` into `file` as the "Soubor"
// menu's CSV export does ("export"), or imports that file into `target` as
// its CSV import does ("import"); prints the run's peak memory above what
// the process held before it, in KiB, and the rows it moved.
int probeTransfer(const QString &mode, const DatabaseTarget &target, const QString &file);

void printTable(const QList<Result> &results, int runs);

} // namespace partanex::bench
