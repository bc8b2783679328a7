#include "values.h"

#include "category.h"

#include <QLocale>

#include <cmath>

namespace partanex {

std::optional<double> parseNumber(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parameterValue(const QString &boxText)
{
    if (boxText.isEmpty())
        return NotGivenValue;
    return parseNumber(boxText);
}

QString numberText(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored.toString();
    // Plain decimal notation for every value a catalogue holds in practice,
    // exponent notation only for the extremes; both read back exactly.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    return QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
}

QString parameterBoxText(const QVariant &stored)
{
    const QString text = numberText(stored);
    if (text.isEmpty())
        return {};
    bool ok = false;
    if (stored.toDouble(&ok) == NotGivenValue && ok)
        return {};
    return text;
}

} // namespace partanex
