/*
 * Turns the command's one argument into a query, runs it over the catalogue opened from the
 * context's alias configuration, and splits the answer between the two streams. searchCommand()
 * only describes the command; the search happens when its run pointer, runSearch, is called with
 * the parsed arguments.
 */
#include "searchcommand.h"

#include "catalogue.h"
#include "partsearch.h"

#include <QLocale>

namespace partanex::cataloguetool {

namespace {

int runSearch(const Arguments &arguments, Context &context)
{
    Catalogue catalogue(context.aliasConfig());
    const searchtext::Query query(arguments.argument(0));
    const SearchResults results = findParts(catalogue, query);
    // One line per part, tab-separated, best first, as the program's list
    // orders them; what is not a result goes to stderr, so that a script
    // reads only results.
    for (const SearchHit &hit : results.hits)
        context.out << hit.categoryCode << u'\t' << hit.name << u'\t' << searchtext::rankReason(hit.rank) << u'\n';
    // The search may leave the total unset, and only then is a separate count run. With 200 hits
    // listed out of a total of 1234, the message below tells of 1034 more.
    const qsizetype total = results.total ? *results.total : countParts(catalogue, query);
    if (results.hits.isEmpty())
        context.err << QStringLiteral("Nic nenalezeno.\n");
    else if (total > results.hits.size())
        context.err << QStringLiteral("… a dalších %1\n")
                           .arg(QLocale(QLocale::Czech).toString(qlonglong(total - results.hits.size())));
    if (!results.scannedTables.isEmpty())
        context.err << QStringLiteral("Bez vyhledávacího indexu se prohledávaly celé tabulky %1; "
                                      "příkaz partanex-catalogue upgrade hledání zrychlí.\n")
                           .arg(results.scannedTables.join(QStringLiteral(", ")));
    // Finding nothing is also a Success: a script recognises it by the empty output, not by the
    // result of the command.
    return Success;
}

} // namespace

Command searchCommand()
{
    return {.name = QStringLiteral("search"),
            .summary = QStringLiteral("Vyhledá součástky ve všech pěti tabulkách jako pole Hledat v programu a vypíše "
                                      "kategorii, název a důvod shody, nejlepší shody první."),
            .arguments = {{QStringLiteral("TEXT"), QStringLiteral("hledaný název nebo slova popisu")}},
            .options = {},
            .run = &runSearch};
}

} // namespace partanex::cataloguetool
