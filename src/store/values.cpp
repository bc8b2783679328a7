#include "values.h"

#include "category.h"
#include "numberreader.h"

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
    if (!ok)
        return stored.toString();
    return value == NotGivenValue ? QString() : numberBoxText(value);
}

std::optional<double> givenNumber(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value == NotGivenValue)
        return std::nullopt;
    return value;
}

} // namespace partanex
