/*
 * Picks the subcommand from the first argument and passes the remaining ones on; its result
 * becomes the exit code.
 */
#include "transfercommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// Temporary front end: partanex-transfer <subcommand> [arguments].
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // takeFirst() needs a non-empty list, hence the check; without arguments the empty command
    // matches nothing and reaches the usage text, which returns 2.
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QStringLiteral("import-paradox"))
        return partanex::tool::importParadoxCommand(args);
    if (command == QStringLiteral("export-csv"))
        return partanex::tool::exportCsvCommand(args);
    if (command == QStringLiteral("import-csv"))
        return partanex::tool::importCsvCommand(args);
    QTextStream err(stderr);
    err << QStringLiteral("Použití:\n  %1\n  %2\n  %3")
               .arg(partanex::tool::importParadoxUsage(), partanex::tool::exportCsvUsage(),
                    partanex::tool::importCsvUsage())
        << Qt::endl;
    return 2;
}
