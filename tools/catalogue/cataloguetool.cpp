/*
 * Turns a command line into the run of one subcommand and an exit code. run() passes the arguments
 * to dispatch(), which answers requests for help and unknown commands itself, parses the rest
 * against the chosen command's declaration and hands the result to runCommand(), where exceptions
 * become messages. Requested help goes to context.out with Success, while mistakes go to
 * context.err. needsGui() consults the same command table without running anything, so it can be
 * asked before an application object is chosen.
 */
#include "cataloguetool.h"

#include "commandline.h"
#include "createcommand.h"
#include "documentscommand.h"
#include "fillcommand.h"
#include "searchcommand.h"
#include "historycommands.h"
#include "tableimportcommand.h"
#include "toolerror.h"
#include "transfercommands.h"
#include "upgradecommand.h"

#include <QCoreApplication>

namespace partanex::cataloguetool {

const QList<Command> &commands()
{
    // Built on the first call and kept until the program ends, so the pointers findCommand()
    // returns stay valid.
    static const QList<Command> all{
        createCommand(),
        upgradeCommand(),
        documentsCommand(),
        importParadoxCommand(),
        exportCsvCommand(),
        importCsvCommand(),
        importTableCommand(),
        fillCommand(),
        searchCommand(),
        historyCommand(),
        revertBatchCommand(),
    };
    return all;
}

AliasConfig Context::aliasConfig() const
{
    return aliases ? *aliases : AliasConfig::load();
}

QString Context::documentFolder() const
{
    // The fallback asks Qt for the executable's folder, which needs an existing application
    // object.
    if (!programFolder.isEmpty())
        return programFolder;
    return QCoreApplication::applicationDirPath();
}

namespace {

const Command *findCommand(const QString &name)
{
    for (const Command &c : commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

bool isToolHelp(const QString &argument)
{
    // Tested before the command table is searched, so a command named "help" could never be
    // reached.
    return argument == QStringLiteral("--help") || argument == QStringLiteral("-h") || argument == QStringLiteral("help");
}

// The one place where a command's errors become a message and an exit code.
int runCommand(const Command &command, const Arguments &arguments, Context &context)
{
    try {
        // UsageError has its own handler because it also prints the command's help and returns 2;
        // the other errors leave the try block and end in Failure.
        return command.run(arguments, context);
    } catch (const UsageError &e) {
        context.err << e.message() << QStringLiteral("\n\n") << commandHelp(command);
        return WrongUsage;
    } catch (const Error &e) {
        context.err << e.message() << QLatin1Char('\n');
    } catch (...) {
        context.err << errorMessage(std::current_exception()) << QLatin1Char('\n');
    }
    return Failure;
}

int dispatch(const QStringList &arguments, Context &context)
{
    if (arguments.isEmpty()) {
        context.err << usage();
        return WrongUsage;
    }
    const QString &name = arguments.first();
    if (isToolHelp(name)) {
        context.out << usage();
        return Success;
    }
    const Command *command = findCommand(name);
    if (!command) {
        context.err << QStringLiteral("Neznámý příkaz „%1“.\n\n").arg(name) << usage();
        return WrongUsage;
    }
    const QStringList rest = arguments.mid(1);
    // Comes before parsing, so a command's help works without its required arguments.
    if (asksForHelp(rest)) {
        context.out << commandHelp(*command);
        return Success;
    }
    QString problem;
    const std::optional<Arguments> parsed = parseArguments(*command, rest, problem);
    if (!parsed) {
        context.err << problem << QStringLiteral("\n\n") << commandHelp(*command);
        return WrongUsage;
    }
    return runCommand(*command, *parsed, context);
}

} // namespace

QString usage()
{
    return QStringLiteral("Použití: partanex-catalogue <příkaz> [volby] [argumenty]\n\n"
                          "Nástroj katalogu Partanex: vytváří tabulky katalogu a dokumenty ukázkového katalogu,\n"
                          "převezme katalog z tabulek Paradoxu a přenáší katalog do souborů CSV a zpět.\n"
                          "Kam tabulky patří, určuje soubor aliasů (%1);\n"
                          "bez něj slouží katalog SQLite „%2“.\n\nPříkazy:\n")
               .arg(AliasConfig::configuredFile(), AliasConfig::defaultCatalogueFile())
           + commandList(commands())
           + QStringLiteral("\nNápověda k příkazu: partanex-catalogue <příkaz> --help\n");
}

int run(const QStringList &arguments, Context &context)
{
    const int code = dispatch(arguments, context);
    // QTextStream buffers its output, so both streams are flushed before the caller gets the code.
    context.out.flush();
    context.err.flush();
    return code;
}

bool needsGui(const QStringList &arguments)
{
    // The emptiness test guards first(). Help for a painting command is only text, so it needs no
    // GUI.
    const Command *command = arguments.isEmpty() ? nullptr : findCommand(arguments.first());
    return command && command->draws && !asksForHelp(arguments.mid(1));
}

} // namespace partanex::cataloguetool
