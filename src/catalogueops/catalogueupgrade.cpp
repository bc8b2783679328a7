/*
 * Keeps the extras that sit beside the catalogue's tables as a list of records whose callbacks
 * tell whether a database has an addition, whether it can take it, and how to make or remove it.
 * Creating a catalogue runs that list through addEverything() and clearEverything(), while
 * upgradeCatalogue() runs the same list over existing databases. The upgrade first groups the
 * categories by database, then opens every table, then does the work in one transaction per
 * database and commits at the end. An addition that a database cannot take becomes a line for the
 * user instead of an error.
 */
#include "catalogueupgrade.h"

#include "catalogue.h"
#include "storeerror.h"
#include "toolerror.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace partanex::cataloguetool {

namespace {

// The change history: one table per database, beside the tables whose
// changes it records.
CatalogueAddition changeHistory()
{
    return {.title = QStringLiteral("historie změn"),
            .present = [](Catalogue &catalogue, const QList<const Category *> &categories) {
                // The history is one table per database, so any category of the group leads to it
                // and the first is enough. The list must therefore not be empty.
                return catalogue.historyTableExists(*categories.first());
            },
            .add = [](Catalogue &catalogue, const QList<const Category *> &categories) {
                catalogue.createHistory(*categories.first());
            },
            .unavailable = [](Catalogue &catalogue, const QList<const Category *> &categories) {
                return catalogue.historyUnavailable(*categories.first());
            },
            .clear = [](Catalogue &catalogue, const QList<const Category *> &categories) {
                catalogue.dropHistory(*categories.first());
            },
            .without = QStringLiteral("Program funguje i bez ní, jen bez tlačítek Zpět a Historie.")};
}

// The search index of each table: the program searches without it too, by
// a scan of every row.
CatalogueAddition searchIndex()
{
    return {.title = QStringLiteral("vyhledávací index"),
            .present =
                [](Catalogue &catalogue, const QList<const Category *> &categories) {
                    // The index counts as present only when it is current for every table of the
                    // database. If one table of three lacks it, `add` runs for all three.
                    return std::all_of(categories.cbegin(), categories.cend(),
                                       [&](const Category *c) { return catalogue.searchIndexCurrent(*c); });
                },
            .add =
                [](Catalogue &catalogue, const QList<const Category *> &categories) {
                    for (const Category *c : categories)
                        catalogue.createSearchIndex(*c);
                },
            .unavailable = [](Catalogue &catalogue, const QList<const Category *> &categories) {
                for (const Category *c : categories) {
                    const QString reason = catalogue.searchIndexUnavailable(*c);
                    // The first table with a reason decides for the whole database: the index is
                    // then left out for its other tables too.
                    if (!reason.isEmpty())
                        return reason;
                }
                return QString();
            },
            .without = QStringLiteral("Hledání funguje i bez něj, jen pomaleji.")};
}

QString leftOut(const CatalogueAddition &a, const QString &reason)
{
    // Both values go in through one arg() call, so a "%1" or "%2" inside the reason is kept as
    // text and not replaced.
    QString line = QStringLiteral("%1 nelze vytvořit: %2").arg(a.title, reason);
    if (!a.without.isEmpty())
        line += QLatin1Char(' ') + a.without;
    return line;
}

} // namespace

const QList<CatalogueAddition> &catalogueAdditions()
{
    static const QList<CatalogueAddition> all{changeHistory(), searchIndex()};
    return all;
}

QStringList addEverything(Catalogue &catalogue, const QList<const Category *> &categories)
{
    QStringList notes;
    for (const CatalogueAddition &a : catalogueAdditions()) {
        // `present` is not asked here, unlike in upgradeCatalogue(), because the tables are only
        // now being created. An addition without an `unavailable` callback is taken as possible.
        const QString reason = a.unavailable ? a.unavailable(catalogue, categories) : QString();
        if (reason.isEmpty())
            a.add(catalogue, categories);
        else
            notes.append(leftOut(a, reason));
    }
    return notes;
}

void clearEverything(Catalogue &catalogue, const QList<const Category *> &categories)
{
    for (const CatalogueAddition &a : catalogueAdditions()) {
        // `clear` is optional, and calling an empty std::function would throw
        // std::bad_function_call.
        if (a.clear)
            a.clear(catalogue, categories);
    }
}

namespace {

// One database and the categories whose aliases point at it.
struct Database {
    DatabaseTarget target;
    // Never empty: databasesOf() makes an entry together with its first category, and the
    // callbacks that use first() rely on that.
    QList<const Category *> categories;
};

QList<Database> databasesOf(const AliasConfig &config)
{
    QList<Database> databases;
    for (const Category &c : categories()) {
        DatabaseTarget t;
        try {
            t = config.target(c.alias());
        } catch (const StoreError &e) {
            throw StoreError(e.message() + QStringLiteral(" (tabulka %1)").arg(c.table));
        }
        // One read-only alias refuses the whole upgrade, even when the other databases could be
        // written. This runs before the catalogue object exists, so nothing has been opened yet.
        if (t.readOnly)
            throw ToolError(QStringLiteral("Alias „%1“ (tabulka %2) je v souboru aliasů jen pro čtení (readonly): "
                                           "katalog v jeho databázi nelze doplnit. Nic nebylo změněno.")
                                .arg(c.alias(), c.table));
        // Aliases are grouped by the key of their target, not by name. Five aliases of which three
        // share one key and two another give two entries, with three and two categories, and so
        // two transactions.
        auto it = std::find_if(databases.begin(), databases.end(),
                               [&](const Database &known) { return known.target.key() == t.key(); });
        if (it == databases.end())
            databases.append(Database{t, {&c}});
        else
            it->categories.append(&c);
    }
    return databases;
}

} // namespace

UpgradeReport upgradeCatalogue(const AliasConfig &config)
{
    const QList<Database> databases = databasesOf(config);
    Catalogue catalogue(config);
    // The tables must be there: an upgrade completes a catalogue, it never
    // makes one.
    for (const Database &d : databases) {
        for (const Category *c : d.categories)
            catalogue.openTable(*c);
    }
    // One transaction per database, all committed only once every database
    // has been upgraded, so a failure anywhere leaves them all as they were.
    std::vector<std::unique_ptr<Catalogue::Transaction>> transactions;
    UpgradeReport report;
    for (const Database &d : databases) {
        // Held by pointer in a vector that outlives the loop, so each transaction stays open while
        // the later databases are worked on.
        transactions.push_back(std::make_unique<Catalogue::Transaction>(catalogue, *d.categories.first()));
        QStringList added;
        QStringList notes;
        for (const CatalogueAddition &a : catalogueAdditions()) {
            // Asked before `unavailable`, so an addition already there is never reported as left
            // out. This is also what makes a second run add nothing.
            if (a.present(catalogue, d.categories))
                continue;
            const QString reason = a.unavailable ? a.unavailable(catalogue, d.categories) : QString();
            if (!reason.isEmpty()) {
                notes.append(leftOut(a, reason));
                continue;
            }
            a.add(catalogue, d.categories);
            added.append(a.title);
        }
        // Counted per database: the history added to two databases makes 2.
        report.added += int(added.size());
        report.leftOut += int(notes.size());
        report.lines.append(added.isEmpty()
                                ? QStringLiteral("%1: katalog je aktuální, nic nebylo doplněno").arg(d.target.describe())
                                : QStringLiteral("%1: doplněno: %2")
                                      .arg(d.target.describe(), added.join(QStringLiteral(", "))));
        // as_const keeps the range-for from detaching the Qt list, which would copy it if it were
        // shared.
        for (const QString &note : std::as_const(notes))
            report.lines.append(QStringLiteral("%1: %2").arg(d.target.describe(), note));
    }
    for (const auto &transaction : transactions)
        transaction->commit();
    return report;
}

} // namespace partanex::cataloguetool
