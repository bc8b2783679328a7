#pragma once

#include "cataloguetool.h"

namespace partanex::cataloguetool {

// upgrade: adds to an existing catalogue what this version's `create` makes
// beside the five tables, touching none of their rows.
Command upgradeCommand();

} // namespace partanex::cataloguetool
