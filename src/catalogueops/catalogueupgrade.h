#pragma once

#include "aliases.h"
#include "category.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace partanex {
class Catalogue;
}

namespace partanex::cataloguetool {

// What later versions keep in a catalogue beside the five tables (the change
// history, the search index...). Each addition is made by `create` together
// with the tables and added to an older catalogue by `upgrade`; neither ever
// touches a row of the five tables. The program itself only looks whether an
// addition is there and works without it.
struct CatalogueAddition {
    QString title;  // for the user: "historie změn"
    // Whether the database of `categories` (the ones whose aliases point at
    // it) has the addition already.
    std::function<bool(Catalogue &, const QList<const Category *> &categories)> present;
    // Adds it; runs inside that database's transaction.
    std::function<void(Catalogue &, const QList<const Category *> &categories)> add;
    // Optional: why this database cannot take the addition (the engine lacks
    // what it needs, or the role may not make it), empty when it can. Such
    // an addition is left out and the reason reported; the program works
    // without it.
    std::function<QString(Catalogue &, const QList<const Category *> &categories)> unavailable = {};
    // Removes it where it is, before `create --replace` makes the tables
    // again (optional): what it held belongs to the tables being replaced.
    std::function<void(Catalogue &, const QList<const Category *> &categories)> clear = {};
    // What the user keeps without it, said after the reason it was left out.
    QString without = {};
};

// Every addition, in the order they are made.
const QList<CatalogueAddition> &catalogueAdditions();

// Adds to each database what `create` of this version would have made and it
// lacks, one transaction per database; running it again changes nothing.
// Every table of the database must be there. Throws ToolError or StoreError;
// on a failure no database is changed.
struct UpgradeReport {
    QStringList lines;  // one per database, for the user
    int added = 0;      // additions made in all
    int leftOut = 0;    // additions a database could not take (said in `lines`)
};
UpgradeReport upgradeCatalogue(const AliasConfig &config);

// The same for a catalogue being created, inside the transaction that
// creates its tables: used by createCatalogue(). Returns a line for the user
// per addition left out, with its reason.
QStringList addEverything(Catalogue &catalogue, const QList<const Category *> &categories);
// What every addition that can be cleared holds, before its tables are
// replaced: used by createCatalogue() with `replace`.
void clearEverything(Catalogue &catalogue, const QList<const Category *> &categories);

} // namespace partanex::cataloguetool
