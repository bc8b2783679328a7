/*
 * Declares the factory for the command that creates the catalogue tables.
 */
#pragma once

#include "cataloguecreation.h"
#include "cataloguetool.h"

namespace partanex::cataloguetool {

Command createCommand();

} // namespace partanex::cataloguetool
