#pragma once

#include "aliases.h"
#include "benchcases.h"

#include <QList>
#include <QString>

namespace partanex::bench {

// The change history's cost, at `parts` per table on a catalogue that
// measure() (or an earlier run) filled: an add, a change (with its stale-save
// check) and a delete through the dialogs and the tab, with the history
// against the same without it (the history table set aside, a program of its
// own each time, in turn); opening the history of a part with 1,000 records
// (the window's first screen drawn) against the same records read through
// the C API; and the time the change's check adds, in round trips of the
// engine.
QList<Result> measureHistory(const QString &engine, const DatabaseTarget &target, qsizetype parts,
                             const Options &options);

// The soak: `desks` threads, each a desk with a catalogue of its own, add,
// change (with the stale-save check), delete, undo and restore parts of a
// small set of names for `seconds`, so that they collide often. Then the
// history, replayed from the starting rows, must give the table as it is,
// every desk's every write must be in it, and every refusal must have said
// why. Prints what happened; returns whether every property held.
bool soak(const QString &engine, const DatabaseTarget &target, int desks, int seconds);

} // namespace partanex::bench
