/*
 * Has upgradeCatalogue bring the catalogue up to date, prints the lines of its report and closes
 * with one sentence on the result.
 */
#include "upgradecommand.h"

#include "catalogueupgrade.h"

namespace partanex::cataloguetool {

namespace {

int runUpgrade(const Arguments &, Context &context)
{
    const UpgradeReport report = upgradeCatalogue(context.aliasConfig());
    for (const QString &line : report.lines)
        context.out << line << QLatin1Char('\n');
    // Tested before the number added: a run that added three things and left one out is reported
    // as incomplete. It still returns Success, as the program works with such a catalogue.
    if (report.leftOut > 0)
        context.out << QStringLiteral("Katalog nelze doplnit celý (viz výše); program s ním pracuje i tak.\n");
    else
        context.out << (report.added == 0 ? QStringLiteral("Katalog už byl aktuální.\n")
                                          : QStringLiteral("Katalog je doplněn.\n"));
    return Success;
}

} // namespace

Command upgradeCommand()
{
    return {.name = QStringLiteral("upgrade"),
            .summary = QStringLiteral("Doplní existující katalog o to, co vytváří tato verze (řádky tabulek nemění)."),
            .arguments = {},
            .options = {},
            .run = &runUpgrade};
}

} // namespace partanex::cataloguetool
