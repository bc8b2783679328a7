#pragma once

#include "cataloguetool.h"

namespace partanex::cataloguetool {

// search TEXT: the program's search, one line per part found.
Command searchCommand();

} // namespace partanex::cataloguetool
