#pragma once

#include "aliases.h"
#include "category.h"
#include "storeerror.h"

class QSqlError;

namespace partanex::enginefailure {

// The error for a statement the engine refused: what the user can do about
// it first (another program's lock, a full disk, a catalogue open for
// reading only, a duplicate name), then the engine's own words. Both engines'
// codes for the same trouble give the same message.
StoreError of(const Category &c, const DatabaseTarget &target, const QSqlError &error, qsizetype row = -1);

// The one refusal of a write to a catalogue open for reading only, whether
// the program refuses it before it runs or the engine does.
QString readOnlyMessage(const Category &c);

} // namespace partanex::enginefailure
