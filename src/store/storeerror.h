#pragma once

#include "error.h"

namespace partanex {

// The one error the store raises: the engine's message, prefixed with the
// alias and table it concerns. Handlers do not catch it; the window's error
// guard shows it.
class StoreError final : public Error
{
public:
    // What went wrong, where a caller can do better than show the message:
    // a statement refused because a row with the same unique value (a
    // component name) is already in the table; a write to a catalogue open
    // for reading only; a lock another program held longer than the alias
    // waits; no room left for the database; the server gone; a write another
    // program left unfinished that a read-only catalogue cannot undo.
    enum class Kind { Other, UniqueViolation, ReadOnly, Busy, DiskFull, DiskError, ConnectionLost, UnfinishedWrite };

    explicit StoreError(QString message, Kind kind = Kind::Other, qsizetype row = -1)
        : Error(std::move(message)), m_kind(kind), m_row(row)
    {
    }
    Kind kind() const { return m_kind; }
    // For a bulk insert, the index of the row the engine refused; -1 otherwise.
    qsizetype row() const { return m_row; }

private:
    Kind m_kind;
    qsizetype m_row;
};

} // namespace partanex
