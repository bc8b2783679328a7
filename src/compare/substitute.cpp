#include "substitute.h"

#include "catalogue.h"
#include "statements.h"
#include "values.h"

#include <algorithm>
#include <cmath>

namespace partanex {

namespace {

// A window bound to twelve significant digits: 3,3 V ± 10 % shows as 2,97,
// not as the 2,9699999999999998 that the arithmetic gives. Twelve digits are
// far below any catalogue figure's precision and far above the drift.
double tidy(double bound)
{
    return QString::number(bound, 'g', 12).toDouble();
}

} // namespace

QList<SubstituteRow> substituteRows(const Category &c, const QVariantList &part, const QVariantList &extremes,
                                    int tolerancePercent)
{
    QList<SubstituteRow> result;
    qsizetype r = 0;  // the filter row, counted over the number columns
    for (qsizetype i = 0; i < c.columns.size(); ++i) {
        const Column &column = c.columns[i];
        if (column.kind != ColumnKind::Number)
            continue;
        const qsizetype row = r++;
        const std::optional<double> value = givenNumber(column, part.value(i));
        if (!value) {
            result.append(SubstituteRow{});
            continue;
        }
        // The part may have changed between the two reads: the window
        // always holds its value.
        const double smallest = std::min(givenNumber(column, extremes.value(2 * row)).value_or(*value), *value);
        const double largest = std::max(givenNumber(column, extremes.value(2 * row + 1)).value_or(*value), *value);
        switch (column.better) {
        case Better::Higher:
            result.append(SubstituteRow{true, *value, largest});
            break;
        case Better::Lower:
            result.append(SubstituteRow{true, smallest, *value});
            break;
        case Better::Neither: {
            // Rounding must not push the part out of its own window.
            const double margin = std::abs(*value) * tolerancePercent / 100.0;
            result.append(SubstituteRow{true, std::min(tidy(*value - margin), *value),
                                        std::max(tidy(*value + margin), *value)});
            break;
        }
        }
    }
    return result;
}

QList<SubstituteRow> substituteRows(Catalogue &catalogue, const Category &c, const QString &name,
                                    int tolerancePercent)
{
    const std::optional<QVariantList> part = catalogue.firstRow(c, statements::part(c, name));
    if (!part)
        throw Error(QStringLiteral("Součástka „%1“ už v tabulce %2 není.").arg(name, c.table));
    const std::optional<QVariantList> extremes = catalogue.firstRow(c, statements::numberExtremes(c));
    return substituteRows(c, *part, extremes.value_or(QVariantList{}), tolerancePercent);
}

} // namespace partanex
