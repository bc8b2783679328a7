#pragma once

#include "category.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace partanex {

// Reads a number as a file holds it (CSV, an old table's text field): a
// decimal comma or point, an optional exponent, surrounding spaces ignored.
// Returns nothing for text that is no finite number (letters, an empty
// field, "1,2,3"). What a user types is read by readNumber() instead.
std::optional<double> parseNumber(const QString &text);

// The value a dialog's parameter box stands for: an empty box (no characters
// at all) is the not-given value -10, anything else is read as the user
// wrote it in the column's `unit` (readNumber()).
std::optional<double> parameterValue(const QString &boxText, const QString &unit = {});

// What a change dialog's parameter box shows for a stored value: -10 and a
// missing value as an empty box, a number as a Czech user writes it ("2,5"),
// anything else (text in a foreign table) as it is.
QString parameterBoxText(const QVariant &stored);

// A stored number that says something about the part, as the column
// decides (Column::isGiven): nothing for a missing value, the not-given
// marker, an infinity and text that is no number (a foreign table's).
std::optional<double> givenNumber(const Column &column, const QVariant &stored);

// Why no choice of a tab's sub-type selectors lists a row (values in the
// descriptor's order), e.g. "Typ „JFET-P“" or "Napájení: žádný příznak";
// empty when some choice lists it. Old tables hold such rows; "Všechny typy"
// and the search still reach them.
QString unlistedBecause(const Category &c, const QVariantList &row);

inline QString flagValue(bool ticked) { return ticked ? QStringLiteral("a") : QStringLiteral(" "); }
inline bool isFlagSet(const QString &stored) { return stored == QStringLiteral("a"); }

} // namespace partanex
