#include "cataloguetool.h"

#include "createcommand.h"
#include "documentscommand.h"
#include "storeerror.h"
#include "toolerror.h"
#include "transfercommands.h"

#include <QCoreApplication>

namespace partanex::cataloguetool {

const QList<Command> &commands()
{
    static const QList<Command> all{
        createCommand(),
        documentsCommand(),
        {QStringLiteral("import-paradox"), QStringLiteral("převezme katalog z tabulek Paradoxu (.DB)"), {}, nullptr,
         [](const QStringList &args, Context &c) { return tool::importParadoxCommand(args, c.aliasConfig(), c.out, c.err); }},
        {QStringLiteral("export-csv"), QStringLiteral("uloží katalog nebo jednu kategorii do CSV"), {}, nullptr,
         [](const QStringList &args, Context &c) { return tool::exportCsvCommand(args, c.aliasConfig(), c.out, c.err); }},
        {QStringLiteral("import-csv"), QStringLiteral("načte katalog nebo jednu kategorii z CSV"), {}, nullptr,
         [](const QStringList &args, Context &c) { return tool::importCsvCommand(args, c.aliasConfig(), c.out, c.err); }},
    };
    return all;
}

AliasConfig Context::aliasConfig() const
{
    return aliases ? *aliases : AliasConfig::load();
}

QString Context::documentFolder() const
{
    if (!programFolder.isEmpty())
        return programFolder;
    return QCoreApplication::applicationDirPath();
}

namespace {

const QString HelpOption = QStringLiteral("--help");

const Command *findCommand(const QString &name)
{
    for (const Command &c : commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QString optionLine(const Option &o)
{
    QString left = o.name;
    if (o.takesValue())
        left += QLatin1Char(' ') + o.valueName;
    return QStringLiteral("  %1  %2\n").arg(left, -16).arg(o.help);
}

QString commandUsage(const Command &c)
{
    QString text = QStringLiteral("Použití: partanex-catalogue %1").arg(c.name);
    for (const Option &o : c.options)
        text += QStringLiteral(" [%1%2]").arg(o.name, o.takesValue() ? QLatin1Char(' ') + o.valueName : QString());
    text += QStringLiteral("\n\n%1\n").arg(c.summary);
    if (!c.options.isEmpty()) {
        text += QStringLiteral("\nVolby:\n");
        for (const Option &o : c.options)
            text += optionLine(o);
    }
    return text;
}

} // namespace

QString usage()
{
    QString text = QStringLiteral("Použití: partanex-catalogue <příkaz> [volby]\n\n"
                                  "Nástroj katalogu Partanex: vytváří tabulky katalogu a dokumenty ukázkového katalogu.\n"
                                  "Kam tabulky patří, určuje soubor aliasů (%1);\n"
                                  "bez něj slouží katalog SQLite „%2“.\n\nPříkazy:\n")
                       .arg(AliasConfig::configuredFile(), AliasConfig::defaultCatalogueFile());
    for (const Command &c : commands())
        text += QStringLiteral("  %1  %2\n").arg(c.name, -10).arg(c.summary);
    text += QStringLiteral("\nNápověda k příkazu: partanex-catalogue <příkaz> --help\n");
    return text;
}

// Reads a command's options; anything it does not declare is wrong usage.
class Parser final
{
public:
    static std::optional<Arguments> parse(const Command &command, const QStringList &args, QString &problem)
    {
        Arguments result;
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString &arg = args[i];
            const Option *option = nullptr;
            for (const Option &o : command.options) {
                if (o.name == arg)
                    option = &o;
            }
            if (!option) {
                problem = arg.startsWith(QLatin1Char('-'))
                              ? QStringLiteral("Neznámá volba „%1“ příkazu %2.").arg(arg, command.name)
                              : QStringLiteral("Nečekaný argument „%1“ příkazu %2.").arg(arg, command.name);
                return std::nullopt;
            }
            if (!option->takesValue()) {
                result.m_switches.insert(option->name);
                continue;
            }
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                problem = QStringLiteral("Volba %1 vyžaduje hodnotu %2.").arg(option->name, option->valueName);
                return std::nullopt;
            }
            result.m_values.insert(option->name, args[++i]);
        }
        return result;
    }
};

int run(const QStringList &arguments, Context &context)
{
    if (arguments.isEmpty()) {
        context.err << usage();
        context.err.flush();
        return WrongUsage;
    }
    const QString &name = arguments.first();
    if (name == HelpOption || name == QStringLiteral("-h") || name == QStringLiteral("help")) {
        context.out << usage();
        context.out.flush();
        return Success;
    }
    const Command *command = findCommand(name);
    if (!command) {
        context.err << QStringLiteral("Neznámý příkaz „%1“.\n\n").arg(name) << usage();
        context.err.flush();
        return WrongUsage;
    }
    const QStringList rest = arguments.mid(1);
    if (command->runRaw) {
        const int code = command->runRaw(rest, context);
        context.out.flush();
        context.err.flush();
        return code;
    }
    if (rest.contains(HelpOption)) {
        context.out << commandUsage(*command);
        context.out.flush();
        return Success;
    }
    QString problem;
    const std::optional<Arguments> parsed = Parser::parse(*command, rest, problem);
    if (!parsed) {
        context.err << problem << QStringLiteral("\n\n") << commandUsage(*command);
        context.err.flush();
        return WrongUsage;
    }

    int code = Failure;
    try {
        code = command->run(*parsed, context);
    } catch (const ToolError &e) {
        context.err << e.message() << QLatin1Char('\n');
    } catch (const StoreError &e) {
        context.err << e.message() << QLatin1Char('\n');
    } catch (const std::exception &e) {
        context.err << QStringLiteral("Neočekávaná chyba: ") << QString::fromUtf8(e.what()) << QLatin1Char('\n');
    }
    context.out.flush();
    context.err.flush();
    return code;
}

} // namespace partanex::cataloguetool
