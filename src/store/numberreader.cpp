#include "numberreader.h"

#include <QLocale>
#include <QStringView>

#include <charconv>
#include <cmath>
#include <string>

namespace partanex {

namespace {

const QChar MicroSign(0x00B5);
const QChar GreekMu(0x03BC);
const QChar NoBreakSpace(0x00A0);
const QChar MinusSign(0x2212);

std::optional<int> prefixExponent(QChar c)
{
    switch (c.unicode()) {
    case 'p': return -12;
    case 'n': return -9;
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

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('.');
}

// How a column's unit takes prefixes and unit text.
enum class Family {
    None,           // no unit known: prefixes multiply, "R" allowed, no unit text
    Dimensionless,  // "-": prefixes multiply, no unit text
    Decibel,        // "dB": no prefix at all
    Plain,          // V, A, W, Hz, Ohm with an optional prefix
    SlewRate,       // V/s with a prefix on either part
    Other,          // a unit this reader does not know: only its exact text
};

struct PlainUnit {
    QStringList spellings;  // the first is how examples write it
    bool resistance = false;
};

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

// A unit as written: the decimal exponent of its prefixes relative to the
// base unit, and that of the prefix on its first symbol alone (they differ
// only for V/us, whose second prefix divides).
struct UnitScale {
    int lead = 0;
    int total = 0;
};

struct UnitRule {
    Family family = Family::None;
    const PlainUnit *plain = nullptr;
    QString text;     // as the caption writes it
    UnitScale scale;  // of the column's own unit

    bool takesPrefixes() const { return family != Family::Decibel; }
    bool takesR() const { return family == Family::None || (plain && plain->resistance); }
    bool hasUnitText() const { return family != Family::None && family != Family::Dimensionless; }
};

std::optional<UnitScale> matchPlain(QStringView s, const PlainUnit &unit)
{
    for (const QString &spelling : unit.spellings) {
        if (s == spelling)
            return UnitScale{};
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
    const QStringView divisor = s.sliced(2, s.size() - 3);
    if (divisor.isEmpty())
        return UnitScale{lead, lead};
    if (divisor.size() == 1 && prefixExponent(divisor[0]))
        return UnitScale{lead, lead - *prefixExponent(divisor[0])};
    return std::nullopt;
}

UnitRule ruleFor(const QString &unit)
{
    UnitRule rule;
    rule.text = unit;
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

// Unit text typed after a number, read against the column's unit.
std::optional<UnitScale> matchUnit(QStringView s, const UnitRule &rule)
{
    switch (rule.family) {
    case Family::Plain:
        return matchPlain(s, *rule.plain);
    case Family::SlewRate:
        return matchSlewRate(s);
    case Family::Decibel:
        return matchPlain(s, PlainUnit{{QStringLiteral("dB")}});
    case Family::Other:
        return s == rule.text ? std::optional<UnitScale>(UnitScale{}) : std::nullopt;
    case Family::None:
    case Family::Dimensionless:
        break;
    }
    return std::nullopt;
}

NumberReading refused(NumberRefusal refusal, QString reason)
{
    return {std::nullopt, refusal, std::move(reason)};
}

QString quoted(QStringView s)
{
    return QStringLiteral("„") + s.toString() + QStringLiteral("“");
}

QString wrongUnitReason(QStringView typed, const UnitRule &rule)
{
    if (!rule.hasUnitText())
        return QStringLiteral("Za číslem stojí %1, ale tato hodnota se píše bez jednotky.").arg(quoted(typed));
    return QStringLiteral("%1 není jednotka tohoto pole: zadejte hodnotu v %2 nebo jen číslo.")
        .arg(quoted(typed), rule.text);
}

// Reads the text left to right; every refusal is decided where it shows.
class Reader final
{
public:
    Reader(QStringView text, const UnitRule &rule) : m_text(text), m_rule(rule) {}

    NumberReading run()
    {
        if (m_text.isEmpty())
            return refused(NumberRefusal::Empty, QStringLiteral("Není zadáno žádné číslo."));
        if (m_text.contains(QLatin1Char(',')) && m_text.contains(QLatin1Char('.')))
            return refused(NumberRefusal::BothSeparators,
                           QStringLiteral("Číslo obsahuje desetinnou čárku i tečku; tisíce se neoddělují, "
                                          "napište například 1000,5."));
        if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-') || peek() == MinusSign) {
            m_negative = peek() != QLatin1Char('+');
            ++m_pos;
        }
        if (auto mantissa = readMantissa(); mantissa.refusal != NumberRefusal::None)
            return mantissa;
        while (peek().isSpace())
            ++m_pos;
        if (auto suffix = readSuffix(); suffix.refusal != NumberRefusal::None)
            return suffix;
        return convert();
    }

private:
    QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : QChar();
    }

    std::string digits()
    {
        std::string d;
        while (isDigit(peek()))
            d += char(m_text[m_pos++].unicode());
        return d;
    }

    // Digits with a decimal separator, a prefix in its place ("2k2") and an
    // exponent. Returns a refusal, or an empty reading to go on.
    NumberReading readMantissa()
    {
        m_integer = digits();
        if (!m_integer.empty() && isPrefixOrR(peek()) && isDigit(peek(1))) {
            m_infix = peek();
            ++m_pos;
            m_fraction = digits();
            if (isSeparator(peek()) || peek() == QLatin1Char('e') || peek() == QLatin1Char('E'))
                return refused(NumberRefusal::NotANumber,
                               QStringLiteral("Předpona místo desetinné čárky („2k2“) se nepíše s čárkou ani s exponentem."));
            return {};
        }
        if (isSeparator(peek())) {
            ++m_pos;
            m_fraction = digits();
            if (isSeparator(peek()))
                return refused(NumberRefusal::SeveralSeparators,
                               QStringLiteral("Číslo smí mít jen jednu desetinnou čárku nebo tečku."));
        }
        if (m_integer.empty() && m_fraction.empty())
            return missingNumber();
        if (peek() == QLatin1Char('e') || peek() == QLatin1Char('E')) {
            ++m_pos;
            bool negative = false;
            if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-') || peek() == MinusSign) {
                negative = peek() != QLatin1Char('+');
                ++m_pos;
            }
            const std::string e = digits();
            if (e.empty())
                return refused(NumberRefusal::BadExponent,
                               QStringLiteral("Za „e“ musí následovat exponent, například 1,5e-3."));
            // Saturates far beyond any double; the digits cannot make up for it.
            for (const char c : e)
                m_exponent = std::min(m_exponent * 10 + (c - '0'), 1'000'000'000LL);
            if (negative)
                m_exponent = -m_exponent;
            if (isSeparator(peek()))
                return refused(NumberRefusal::BadExponent, QStringLiteral("Exponent musí být celé číslo."));
        }
        return {};
    }

    NumberReading missingNumber() const
    {
        const QStringView rest = m_text.sliced(m_pos);
        const QString word = rest.toString().toLower();
        if (word == QLatin1String("inf") || word == QLatin1String("infinity") || word == QLatin1String("nan"))
            return refused(NumberRefusal::NotFinite, QStringLiteral("Hodnota musí být konečné číslo."));
        if (!rest.isEmpty() && isPrefixOrR(rest[0]))
            return refused(NumberRefusal::MissingDigits,
                           QStringLiteral("Před předponou %1 chybí číslo, například 2%2 nebo 2%2%3.")
                               .arg(quoted(rest.first(1)), rest.first(1).toString(), QStringLiteral("2")));
        return refused(NumberRefusal::NotANumber, QStringLiteral("Hodnota musí začínat číslem."));
    }

    // What follows the number: nothing, a prefix ("2k", "10R"), a unit
    // ("500 kHz") or something refused.
    NumberReading readSuffix()
    {
        const QStringView s = m_text.sliced(m_pos);
        const bool infixIsPrefix = !m_infix.isNull() && !isRNotation(m_infix);
        if (!m_infix.isNull()) {
            if (!isRNotation(m_infix))
                m_prefix = *prefixExponent(m_infix);
            m_usesR = isRNotation(m_infix);
        }
        if (s.isEmpty())
            return permitted();
        if (isDigit(s[0]) || isSeparator(s[0]))
            return refused(NumberRefusal::SpaceInside,
                           QStringLiteral("Uvnitř čísla je mezera; tisíce se neoddělují, napište například 10000."));
        if (const auto unit = matchUnit(s, m_rule)) {
            if (!m_infix.isNull() && unit->lead != 0)
                return repeatedPrefix();
            m_unit = unit;
            m_unitPrefixed = unit->lead != 0 || unit->total != 0;
            return permitted();
        }
        if (isPrefixOrR(s[0]) && s.size() == 1) {
            if (!m_infix.isNull())
                return repeatedPrefix();
            if (isRNotation(s[0]))
                m_usesR = true;
            else
                m_prefix = *prefixExponent(s[0]);
            return permitted();
        }
        if (infixIsPrefix && prefixExponent(s[0]))
            return repeatedPrefix();
        if (s.size() > 1 && isPrefixOrR(s[0]) && isPrefixOrR(s[1]))
            return repeatedPrefix();
        if (!m_infix.isNull() && isPrefixOrR(s[0]))
            return repeatedPrefix();
        return refused(NumberRefusal::WrongUnit, wrongUnitReason(s, m_rule));
    }

    NumberReading repeatedPrefix() const
    {
        return refused(NumberRefusal::RepeatedPrefix,
                       QStringLiteral("Předpona smí být jen jedna, například 2k nebo 2k2, ne 2kk."));
    }

    NumberReading permitted() const
    {
        if (!m_rule.takesPrefixes() && (m_prefix || m_unitPrefixed || m_usesR))
            return refused(NumberRefusal::PrefixNotAllowed,
                           QStringLiteral("Hodnota v %1 se píše bez předpony.").arg(m_rule.text));
        if (m_usesR && !m_rule.takesR())
            return refused(NumberRefusal::PrefixNotAllowed,
                           QStringLiteral("„R“ místo desetinné čárky se píše jen u odporů."));
        return {};
    }

    NumberReading convert() const
    {
        // A prefix alone stands for the column's unit with that prefix; a
        // unit converts from its own scale to the column's.
        int shift = 0;
        if (m_unit)
            shift = m_prefix.value_or(0) + m_unit->total - m_rule.scale.total;
        else if (m_prefix || m_usesR)
            shift = m_prefix.value_or(0) - m_rule.scale.lead;
        const long long exponent = m_exponent + shift;
        if ((m_integer + m_fraction).find_first_not_of('0') == std::string::npos)
            return {m_negative ? -0.0 : 0.0, NumberRefusal::None, {}};

        std::string decimal = m_negative ? "-" : "";
        decimal += m_integer.empty() ? std::string("0") : m_integer;
        if (!m_fraction.empty())
            decimal += '.' + m_fraction;
        decimal += 'e' + std::to_string(exponent);
        double value = 0;
        const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
        if (error == std::errc::result_out_of_range || (error == std::errc() && !std::isfinite(value))) {
            if (magnitude(exponent) > 0)
                return refused(NumberRefusal::NotFinite,
                               QStringLiteral("Číslo je příliš velké; největší je asi 1,8e308."));
            return refused(NumberRefusal::TooSmall,
                           QStringLiteral("Číslo je tak malé, že by se uložilo jako 0; nejmenší je asi 5e-324."));
        }
        if (error != std::errc() || end != decimal.data() + decimal.size())
            return refused(NumberRefusal::NotANumber, QStringLiteral("Hodnota musí začínat číslem."));
        return {value, NumberRefusal::None, {}};
    }

    // The decimal position of the first significant digit.
    long long magnitude(long long exponent) const
    {
        const std::string all = m_integer + m_fraction;
        const auto first = all.find_first_not_of('0');
        return (long long)m_integer.size() - (long long)first + exponent;
    }

    QStringView m_text;
    const UnitRule &m_rule;
    qsizetype m_pos = 0;
    bool m_negative = false;
    std::string m_integer;
    std::string m_fraction;
    long long m_exponent = 0;
    QChar m_infix;                  // the prefix or R written in place of the point
    std::optional<int> m_prefix;    // a prefix without a unit, or in place of the point
    bool m_usesR = false;
    std::optional<UnitScale> m_unit;
    bool m_unitPrefixed = false;
};

} // namespace

QString captionUnit(const QString &caption)
{
    const qsizetype open = caption.lastIndexOf(QLatin1Char('['));
    if (open < 0)
        return {};
    const qsizetype close = caption.indexOf(QLatin1Char(']'), open);
    if (close < 0)
        return {};
    return caption.mid(open + 1, close - open - 1).trimmed();
}

NumberReading readNumber(const QString &text, const QString &unit)
{
    const UnitRule rule = ruleFor(unit);
    return Reader(QStringView(text).trimmed(), rule).run();
}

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
                                      QStringLiteral("2,5 ") + unit};
    case Family::SlewRate:
        return examples + QStringList{QStringLiteral("1,5e3"), QStringLiteral("2k"), QStringLiteral("2k2"),
                                      QStringLiteral("1 V/ns")};
    case Family::Plain:
        break;
    }
    // A prefix and a unit other than the column's own, so that the example
    // shows a conversion: 500 kHz in an MHz column, 100 µA in an mA one.
    const QString base = rule.plain->spellings.front();
    const int lead = rule.scale.lead;
    const QString prefix = lead > 3 ? QStringLiteral("k") : lead > 0 ? QStringLiteral("M")
                           : lead < 0 ? QString(MicroSign) : rule.plain->resistance ? QStringLiteral("k")
                                                                                     : QStringLiteral("m");
    const QString number = lead > 3 ? QStringLiteral("500") : lead > 0 ? QStringLiteral("1")
                           : lead < 0 ? QStringLiteral("100") : rule.plain->resistance ? QStringLiteral("2,2")
                                                                                        : QStringLiteral("10");
    examples << QStringLiteral("1,5e-3") << number + prefix << QStringLiteral("2k2");
    if (rule.plain->resistance)
        examples << QStringLiteral("4R7");
    examples << number + QLatin1Char(' ') + prefix + base;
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
