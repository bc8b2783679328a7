#pragma once

// The engine's own limit: the same statements run through the engine's C API
// (sqlite3 on the Qt driver's native handle, libpq on a connection of its
// own), reading each row as a minimal C program would and doing nothing more.

#include "aliases.h"
#include "statements.h"

#include <QString>

#include <memory>

namespace partanex::bench {

class Baseline
{
public:
    virtual ~Baseline() = default;
    // Reads the first column of every row as text; returns the row count.
    virtual qsizetype readNames(const Statement &s) = 0;
    // The first column of every row as text and the second as a number, as
    // a window that reads one column of the listed rows needs; returns the
    // row count.
    virtual qsizetype readNumbers(const Statement &s) = 0;
    // The first row's first column as text, as a description lookup needs.
    virtual QString lookup(const Statement &s) = 0;
    // A modifying statement.
    virtual void execute(const Statement &s) = 0;
    // How the engine runs the statement, one line per step of its plan.
    virtual QString plan(const Statement &s) = 0;
    // Plain SQL of the bench's own housekeeping (statistics, cache warming).
    virtual void run(const QString &sql) = 0;

    static std::unique_ptr<Baseline> open(const DatabaseTarget &target);
};

} // namespace partanex::bench
