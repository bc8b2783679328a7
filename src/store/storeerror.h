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
    // component name) is already in the table.
    enum class Kind { Other, UniqueViolation };

    explicit StoreError(QString message, Kind kind = Kind::Other) : Error(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace partanex
