#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace partanex {

// Reads a number as a Czech user types it: a decimal comma or point, an
// optional exponent, surrounding spaces ignored. Returns nothing for text that
// is no finite number (letters, an empty box, "1,2,3").
std::optional<double> parseNumber(const QString &text);

// The value a dialog's parameter box stands for: an empty box (no characters
// at all) is the not-given value -10, anything else must be a number.
std::optional<double> parameterValue(const QString &boxText);

// The text form in which a stored number is shown: the engine's default
// written form, so that "2.5" stays "2.5" and -10 reads "-10". A stored -10 or
// a missing value is shown as an empty box by the change dialogs.
QString numberText(const QVariant &stored);
QString parameterBoxText(const QVariant &stored);

inline QString flagValue(bool ticked) { return ticked ? QStringLiteral("a") : QStringLiteral(" "); }
inline bool isFlagSet(const QString &stored) { return stored == QStringLiteral("a"); }

} // namespace partanex
