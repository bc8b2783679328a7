#pragma once

#include "error.h"

namespace partanex::cataloguetool {

// A failure or refusal of a command, with the Czech message the user reads.
class ToolError final : public partanex::Error
{
public:
    using Error::Error;
};

} // namespace partanex::cataloguetool
