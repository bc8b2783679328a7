#pragma once

#include "cataloguetool.h"

#include <QString>
#include <QStringList>

#include <optional>

// How a command line is read against a command's declaration, and the help
// written from the same declaration, so that the two never disagree.
namespace partanex::cataloguetool {

bool asksForHelp(const QStringList &args);

// Reads a command's arguments. An option the command does not declare, an
// option without its value, a missing or an extra positional argument is wrong
// usage: the result is empty and `problem` says why.
std::optional<Arguments> parseArguments(const Command &command, const QStringList &args, QString &problem);

// "Použití: partanex-catalogue <name> [options] ARGUMENTS", the summary, and
// the arguments and options one a line, aligned.
QString commandHelp(const Command &command);

// One line a command, its summary aligned after the longest name.
QString commandList(const QList<Command> &commands);

} // namespace partanex::cataloguetool
