#include "numberreader.h"

#include "unitrule.h"

#include <QLocale>

#include <cmath>

// The texts around the number reader: its examples and hint, and the forms in
// which a number is written into a box and previewed.
namespace partanex {

using namespace units;

namespace {

const QChar MicroSign(0x00B5);
const QChar NoBreakSpace(0x00A0);

// Examples for a unit with a prefix: a value in another scale than the
// column's, so that it shows a conversion (500 kHz in an MHz column), and the
// column's own prefix in place of the decimal point.
struct PlainExamples {
    QString number;
    QString prefix;
    QString infix;
};

PlainExamples plainExamples(const UnitRule &rule)
{
    switch (rule.scale.lead) {
    case 6:
        return {QStringLiteral("500"), QStringLiteral("k"), QStringLiteral("1M5")};
    case 3:
        return {QStringLiteral("1"), QStringLiteral("M"), QStringLiteral("2k2")};
    case -3:
        return {QStringLiteral("100"), QString(MicroSign), QStringLiteral("1m5")};
    default:
        break;
    }
    if (rule.plain->resistance)
        return {QStringLiteral("2,2"), QStringLiteral("k"), QStringLiteral("2k2")};
    return {QStringLiteral("10"), QStringLiteral("m"), QStringLiteral("1k5")};
}

} // namespace

QStringList numberExamples(const QString &unit)
{
    const UnitRule rule = ruleFor(unit);
    QStringList examples{QStringLiteral("2,5"), QStringLiteral("2.5")};
    switch (rule.family) {
    case Family::None:
        return examples + QStringList{QStringLiteral("1,5e-3"), QStringLiteral("100n"), QStringLiteral("2k2"),
                                      QStringLiteral("4R7")};
    case Family::Dimensionless:
        return examples + QStringList{QStringLiteral("1,5e3"), QStringLiteral("2k"), QStringLiteral("1k2")};
    case Family::Decibel:
        return examples + QStringList{QStringLiteral("1e2"), QStringLiteral("60 dB")};
    case Family::Other:
        return examples + QStringList{QStringLiteral("1,5e-3"), QStringLiteral("100m"), QStringLiteral("2k2"),
                                      QStringLiteral("2,5 ") + rule.text};
    case Family::SlewRate:
        return examples + QStringList{QStringLiteral("1,5e3"), QStringLiteral("2k"), QStringLiteral("2k2"),
                                      QStringLiteral("1 V/ns")};
    case Family::Plain:
        break;
    }
    const PlainExamples e = plainExamples(rule);
    const QString bare = e.prefix == QString(MicroSign) ? QStringLiteral("u") : e.prefix;
    examples << QStringLiteral("1,5e-3") << e.number + bare << e.infix;
    if (rule.plain->resistance)
        examples << QStringLiteral("4R7");
    examples << e.number + QLatin1Char(' ') + e.prefix + rule.plain->spellings.front();
    return examples;
}

QString numberHint(const QString &unit, EmptyBox empty)
{
    QStringList examples = numberExamples(unit);
    const QString last = examples.takeLast();
    // Semicolons, since the examples hold decimal commas themselves.
    QString hint = QStringLiteral("Zadejte číslo, například %1 nebo %2.")
                       .arg(examples.join(QStringLiteral("; ")), last);
    if (empty == EmptyBox::Allowed)
        hint += QStringLiteral(" Pole také může zůstat prázdné.");
    return hint;
}

QString numberBoxText(double value)
{
    if (!std::isfinite(value))
        return {};
    // Plain decimals for every value a catalogue holds in practice, an
    // exponent only for the extremes; both read back exactly.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    QString text = QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    // "1e-07" and "1e+20" as a person writes them: "1e-7", "1e20".
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        if (exponent.startsWith(QLatin1Char('+')) || negative)
            exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = text.left(e + 1) + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    return text;
}

QString numberPreviewText(double value, const QString &unit)
{
    QString text = numberBoxText(value);
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1Char('e'))) {
        const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
        qsizetype end = text.indexOf(QLatin1Char(','));
        if (end < 0)
            end = text.size();
        if (end - start > 3) {
            for (qsizetype at = end - 3; at > start; at -= 3)
                text.insert(at, NoBreakSpace);
        }
    }
    text.prepend(QStringLiteral("= "));
    if (!unit.isEmpty() && unit != QLatin1String("-"))
        text += NoBreakSpace + unit;
    return text;
}

} // namespace partanex
