/*
 * Implements the create command: its two switches become CreateOptions, createCatalogue does the
 * work, and the lines of its report are printed. Nothing is caught here, so an exception from
 * createCatalogue skips both the report and the closing message.
 */
#include "createcommand.h"

namespace partanex::cataloguetool {

namespace {

int runCreate(const Arguments &arguments, Context &context)
{
    CreateOptions options;
    options.demo = arguments.isSet(QStringLiteral("--demo"));
    options.replace = arguments.isSet(QStringLiteral("--replace"));
    const CreateReport report = createCatalogue(context.aliasConfig(), options);
    for (const QString &line : report.lines)
        context.out << line << QLatin1Char('\n');
    context.out << QStringLiteral("Katalog je připraven.\n");
    return Success;
}

} // namespace

Command createCommand()
{
    // The option names must match the strings runCreate asks for, since the parser stores switches
    // under the declared name.
    return {.name = QStringLiteral("create"),
            .summary = QStringLiteral("Vytvoří pět tabulek katalogu tam, kam ukazují aliasy."),
            .arguments = {},
            .options = {{QStringLiteral("--demo"), {}, QStringLiteral("naplní ukázkový katalog skutečných součástek")},
                        {QStringLiteral("--replace"), {},
                         QStringLiteral("smaže existující tabulky a vytvoří je znovu (jejich obsah se ztratí)")}},
            .run = &runCreate};
}

} // namespace partanex::cataloguetool
