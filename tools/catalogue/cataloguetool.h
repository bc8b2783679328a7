#pragma once

#include "aliases.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace partanex::cataloguetool {

// The exit code of every command.
enum ExitCode { Success = 0, Failure = 1, WrongUsage = 2 };

// What a command talks to. main() passes the console and the configured
// aliases; tests pass strings and their own configuration.
struct Context {
    QTextStream &out;
    QTextStream &err;
    // Unset: AliasConfig::load() at the moment the command needs it.
    std::optional<AliasConfig> aliases;
    // Where `documents` writes without --folder; empty: the executable's folder.
    QString programFolder;

    AliasConfig aliasConfig() const;
    QString documentFolder() const;
};

// An option of a command: a switch ("--demo") or, with a value name, an option
// that takes the next argument ("--folder DIR").
struct Option {
    QString name;
    QString valueName;
    QString help;
    bool takesValue() const { return !valueName.isEmpty(); }
};

// A positional argument of a command ("SLOŽKA"); every one is required.
struct Argument {
    QString name;
    QString help;
};

// A command line as read against its command's declaration.
class Arguments final
{
public:
    bool isSet(const QString &option) const { return m_switches.contains(option) || m_values.contains(option); }
    QString value(const QString &option) const { return m_values.value(option); }
    // The positional arguments, in the order the command declares them.
    QString argument(qsizetype index) const { return m_arguments.value(index); }

private:
    friend class Parser;
    QSet<QString> m_switches;
    QHash<QString, QString> m_values;
    QStringList m_arguments;
};

// Returns the exit code; throws ToolError, UsageError or the store's and the
// importers' errors, which run() turns into their message and exit code.
using Handler = int (*)(const Arguments &arguments, Context &context);

struct Command {
    QString name;
    QString summary;  // one sentence, for the list of commands and the command's help
    QList<Argument> arguments;
    QList<Option> options;
    Handler run = nullptr;
    // Paints (QPdfWriter), so it needs a QGuiApplication; the others run on a
    // QCoreApplication, which wants no display.
    bool draws = false;
};

// Every subcommand, in the order the help lists them. A new command is one
// more entry here and a file that builds its Command.
const QList<Command> &commands();

// Runs the tool: `arguments` are the command line without the program name.
// Errors are reported on context.err, never thrown.
int run(const QStringList &arguments, Context &context);

// Whether the command line runs a command that paints.
bool needsGui(const QStringList &arguments);

QString usage();

} // namespace partanex::cataloguetool
