/*
 * Converts between stored values, dialog text and numbers, and explains rows that no sub-type
 * choice lists. An empty box and NotGivenValue stand for each other: parameterValue maps one way,
 * parameterBoxText the other. File text goes through parseNumber, typed text through readNumber.
 */
#include "values.h"

#include "category.h"
#include "numberreader.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace partanex {

std::optional<double> parseNumber(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A comma is always the decimal sign, so "1,234" is 1.234 and not a thousand; "1,2,3" turns
    // into "1.2.3", which the conversion rejects.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parameterValue(const QString &boxText, const QString &unit)
{
    if (boxText.isEmpty())
        return NotGivenValue;
    return readNumber(boxText, unit).value;
}

QString parameterBoxText(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // Returning the text unchanged keeps foreign content visible in the box instead of showing it
    // as 0.
    if (!ok)
        return stored.toString();
    return value == NotGivenValue ? QString() : numberBoxText(value);
}

std::optional<double> givenNumber(const Column &column, const QVariant &stored)
{
    if (!column.isGiven(stored))
        return std::nullopt;
    const double value = stored.toDouble();
    // Infinity and NaN are dropped here so that callers can calculate with the result.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QString unlistedBecause(const Category &c, const QVariantList &row)
{
    QStringList reasons;
    for (const Selector &sel : c.selectors) {
        if (sel.isFlagSelector()) {
            // Listed under an item when that flag column holds exactly "a".
            const bool any = std::any_of(sel.items.cbegin(), sel.items.cend(), [&](const QString &item) {
                const Column *flag = c.column(item);
                // The pointer difference is the column's index, which relies on column() returning
                // an element of c.columns. An unknown column gives -1 and counts as not set.
                const qsizetype at = flag ? flag - c.columns.constData() : -1;
                return at >= 0 && isFlagSet(row.value(at).toString());
            });
            if (!any)
                reasons.append(QStringLiteral("%1: žádný příznak").arg(sel.label));
        } else {
            const Column *column = c.column(sel.column);
            const qsizetype at = column ? column - c.columns.constData() : -1;
            const QString value = at >= 0 ? row.value(at).toString() : QString();
            // An empty or missing value is also reported, with nothing between the quotes, unless
            // the selector lists an empty item.
            if (!sel.items.contains(value))
                reasons.append(QStringLiteral("%1 „%2“").arg(sel.label, value));
        }
    }
    return reasons.join(QStringLiteral(", "));
}

} // namespace partanex
