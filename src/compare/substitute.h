#pragma once

#include "category.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace partanex {

class Catalogue;

// What "Náhrada" puts into one filter row of a tab.
struct SubstituteRow {
    bool ticked = false;  // the part's value is given; otherwise no bounds
    double from = 0;
    double to = 0;
};

// The filter rows, in row order, that list the parts which can stand in for
// the part of that name: for a higher-is-better parameter from its value up to
// the largest in the table, for a lower-is-better one from the smallest in
// the table up to its value, for the others its value ± tolerancePercent of
// it. Every window holds the part's own value, so the part is listed too.
// Reads the part and the table's extremes through the catalogue; throws when
// the part is no longer in the table.
QList<SubstituteRow> substituteRows(Catalogue &catalogue, const Category &c, const QString &name,
                                    int tolerancePercent);

// The same from values already read: `part` in descriptor column order,
// `extremes` as statements::numberExtremes() selects them.
QList<SubstituteRow> substituteRows(const Category &c, const QVariantList &part, const QVariantList &extremes,
                                    int tolerancePercent);

} // namespace partanex
