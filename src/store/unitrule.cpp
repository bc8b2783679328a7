/*
 * Classifies a column's unit and reads unit text typed against it. ruleFor picks the family and
 * the column's own scale, and matchUnit then sends typed text through the matcher of that family.
 * Both scales are powers of ten from the same base unit, so their totals can be compared directly:
 * mA is -3 against 0 for A.
 */
#include "unitrule.h"

namespace partanex::units {

namespace {

// UnitRule::plain points into this list, so it is static and must stay unchanged once built. Ohm
// lists both the Greek omega and the ohm sign, which look alike but compare as different
// characters.
const QList<PlainUnit> &plainUnits()
{
    static const QList<PlainUnit> units{
        {{QStringLiteral("V")}},
        {{QStringLiteral("A")}},
        {{QStringLiteral("W")}},
        {{QStringLiteral("Hz")}},
        {{QStringLiteral("Ohm"), QStringLiteral("ohm"), QStringLiteral("\u03A9"), QStringLiteral("\u2126")}, true},
    };
    return units;
}

std::optional<UnitScale> matchPlain(QStringView s, const PlainUnit &unit)
{
    for (const QString &spelling : unit.spellings) {
        if (s == spelling)
            return UnitScale{};
        // Exactly one character may precede the spelling: "mV" gives -3, "mmV" gives nothing.
        if (s.size() == spelling.size() + 1 && s.sliced(1) == spelling) {
            if (const auto e = prefixExponent(s[0]))
                return UnitScale{*e, *e};
        }
    }
    return std::nullopt;
}

std::optional<UnitScale> matchSlewRate(QStringView s)
{
    int lead = 0;
    if (!s.isEmpty() && prefixExponent(s[0])) {
        lead = *prefixExponent(s[0]);
        s = s.sliced(1);
    }
    if (!s.startsWith(QLatin1String("V/")) || !s.endsWith(QLatin1Char('s')))
        return std::nullopt;
    // The checks above guarantee at least "V/s", so the length is never negative. "V/us" leaves
    // "u".
    const QStringView divisor = s.sliced(2, s.size() - 3);
    if (divisor.isEmpty())
        return UnitScale{lead, lead};
    // A prefix on the divisor counts the other way: "V/us" has lead 0 and total 6, "mV/us" lead -3
    // and total 3.
    if (divisor.size() == 1 && prefixExponent(divisor[0]))
        return UnitScale{lead, lead - *prefixExponent(divisor[0])};
    return std::nullopt;
}

} // namespace

std::optional<int> prefixExponent(QChar c)
{
    switch (c.unicode()) {
    case 'p': return -12;
    case 'n': return -9;
    // The micro sign and the Greek mu are separate characters, so both are listed beside u.
    case 'u': case 0x00B5: case 0x03BC: return -6;
    case 'm': return -3;
    case 'k': return 3;
    case 'M': return 6;
    case 'G': return 9;
    default: return std::nullopt;
    }
}

bool isRNotation(QChar c)
{
    return c == QLatin1Char('R') || c == QLatin1Char('r');
}

bool isPrefixOrR(QChar c)
{
    return prefixExponent(c).has_value() || isRNotation(c);
}

UnitRule ruleFor(const QString &columnUnit)
{
    const QString unit = columnUnit.trimmed();
    UnitRule rule;
    rule.text = unit;
    // The rule keeps Family::None and a null plain.
    if (unit.isEmpty())
        return rule;
    if (unit == QLatin1String("-")) {
        rule.family = Family::Dimensionless;
    } else if (unit == QLatin1String("dB")) {
        rule.family = Family::Decibel;
    } else if (const auto slew = matchSlewRate(unit)) {
        rule.family = Family::SlewRate;
        rule.scale = *slew;
    } else {
        // Stays in force when no plain unit matches; matchUnit then accepts only the identical
        // text.
        rule.family = Family::Other;
        for (const PlainUnit &p : plainUnits()) {
            if (const auto scale = matchPlain(unit, p)) {
                rule.family = Family::Plain;
                rule.plain = &p;
                rule.scale = *scale;
                break;
            }
        }
    }
    return rule;
}

std::optional<UnitScale> matchUnit(QStringView s, const UnitRule &rule)
{
    switch (rule.family) {
    case Family::Plain:
        // ruleFor sets plain together with this family, so a rule built by hand must do the same.
        return matchPlain(s, *rule.plain);
    case Family::SlewRate:
        return matchSlewRate(s);
    case Family::Decibel: {
        static const PlainUnit decibel{{QStringLiteral("dB")}};
        return matchPlain(s, decibel);
    }
    case Family::Other:
        return s == rule.text ? std::optional<UnitScale>(UnitScale{}) : std::nullopt;
    case Family::None:
    case Family::Dimensionless:
        break;
    }
    return std::nullopt;
}

} // namespace partanex::units
