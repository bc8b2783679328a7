#pragma once

#include "cataloguetool.h"

// The commands that move catalogues in and out: the old program's Paradox
// tables, and CSV files both ways. An import writes into the catalogue the
// aliases name; each table goes in whole or not at all.
namespace partanex::cataloguetool {

Command importParadoxCommand();
Command exportCsvCommand();
Command importCsvCommand();

} // namespace partanex::cataloguetool
