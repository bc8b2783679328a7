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

class Arguments final
{
public:
    bool isSet(const QString &option) const { return m_switches.contains(option) || m_values.contains(option); }
    QString value(const QString &option) const { return m_values.value(option); }

private:
    friend class Parser;
    QSet<QString> m_switches;
    QHash<QString, QString> m_values;
};

using Handler = int (*)(const Arguments &arguments, Context &context);
// A command that reads its own arguments (positional ones included) and
// answers --help itself.
using RawHandler = int (*)(const QStringList &arguments, Context &context);

struct Command {
    QString name;
    QString summary;
    QList<Option> options;
    Handler run = nullptr;
    RawHandler runRaw = nullptr;
};

// Every subcommand, in the order the help lists them. A new command is one
// more entry here and a file that builds its Command.
const QList<Command> &commands();

// Runs the tool: `arguments` are the command line without the program name.
// Errors are reported on context.err, never thrown.
int run(const QStringList &arguments, Context &context);

QString usage();

} // namespace partanex::cataloguetool
