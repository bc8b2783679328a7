#pragma once

#include "aliases.h"

#include <QList>
#include <QString>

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
};

// Fills `target` with `parts` synthetic parts per table (and `empty` with the
// empty tables) unless `filled` says an earlier run did, then times every case
// `runs` times, program and baseline in turn; with `verbose` every run's
// figures go to stderr.
struct Options {
    int runs = 5;
    bool verbose = false;
    bool searchOnly = false;  // only the search's cases
};
QList<Result> measure(const QString &engine, const DatabaseTarget &target, const DatabaseTarget &empty,
                      qsizetype parts, bool filled, const Options &options);

// Child process mode: starts the program on `target`, prints what it listed
// and its peak and resident memory, and returns.
int probeStartUp(const DatabaseTarget &target);

void printTable(const QList<Result> &results, int runs);

} // namespace partanex::bench
