#pragma once

#include "error.h"

namespace partanex::cataloguetool {

// A failure or refusal of a command, with the Czech message the user reads.
class ToolError final : public partanex::Error
{
public:
    using Error::Error;
};

// A command line that a command can only judge once it reads a value (an
// unknown category, a code page that is no number): wrong usage, answered
// with the command's help.
class UsageError final : public partanex::Error
{
public:
    using Error::Error;
};

} // namespace partanex::cataloguetool
