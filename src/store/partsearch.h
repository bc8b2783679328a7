#pragma once

#include "category.h"
#include "searchtext.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace partanex {

class Catalogue;

// One part found by the search.
struct SearchHit {
    QString categoryCode;
    QString name;
    searchtext::Rank rank = searchtext::Rank::Prefix;
    // The sub-type as the tab's selectors name it: the Polarita / Typ value,
    // or the flags set ("High_Zin, Sym").
    QString subType;
    QString description;
    // The stored values behind `subType`, in hitColumns() order after the
    // name and the description: what the tab's selectors are set from.
    QVariantList subTypeValues;
};

struct SearchResults {
    // The best hits, best rank first, then by name key: at most ShownHits.
    QList<SearchHit> hits;
    // Every part that matched, when known: set whenever each rank of each
    // table brought fewer rows than it was asked for (or the table was
    // scanned), otherwise countParts() tells.
    std::optional<qsizetype> total;
    // Tables searched without their index, by a scan of every row.
    QStringList scannedTables;
};

inline constexpr int ShownHits = 200;

// Says whether the caller still wants the answer; a search polls it between
// statements (and every few thousand rows of a scan) and throws JobCancelled
// through `cancel` when not.
using StillWanted = std::function<void()>;

// The search over the five tables, each through its index where it is whole,
// by a scan of its rows where it is not. Throws StoreError.
SearchResults findParts(Catalogue &catalogue, const searchtext::Query &query, const StillWanted &check = {});
// How many parts match in all: the same ranks, counted.
qsizetype countParts(Catalogue &catalogue, const searchtext::Query &query, const StillWanted &check = {});

// A stored part whose name has the same key as `name`, or, failing that,
// is one typo away (for names of searchtext::NearMissMinimum characters or
// more); the first found in tab order.
struct SimilarPart {
    QString categoryCode;
    QString name;
};
std::optional<SimilarPart> similarPart(Catalogue &catalogue, const QString &name, const StillWanted &check = {});

// Whether every table of the catalogue has its search index.
bool searchIndexed(Catalogue &catalogue);

} // namespace partanex
