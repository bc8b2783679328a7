#pragma once

#include "cataloguetool.h"

// import-table: any spreadsheet or distributor's export into one category,
// its columns guessed or mapped by a mapping file.
namespace partanex::cataloguetool {

Command importTableCommand();

} // namespace partanex::cataloguetool
