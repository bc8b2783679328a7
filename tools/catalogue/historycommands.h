#pragma once

#include "cataloguetool.h"

namespace partanex::cataloguetool {

// history: the records of the change history as CSV, oldest first, narrowed
// by table, part name and a moment.
Command historyCommand();
// revert-batch: undoes every change of one import or command, as one batch
// of its own, when no part of it was changed since; otherwise lists the parts
// that were and writes nothing.
Command revertBatchCommand();

} // namespace partanex::cataloguetool
