/*
 * Turns one typed number, with an optional sign, exponent, SI prefix and unit, into a double in
 * the column's unit, or into a refusal with a Czech reason. readNumber() fetches the rule for the
 * unit and hands the trimmed text to a Reader, which moves one cursor from left to right: sign,
 * mantissa, spaces, suffix, then conversion. The reading steps store what they find in members and
 * return either a refusal, which ends the run, or an empty reading. convert() comes last because
 * it needs all of those members. A Reader serves a single text, since its state is not reset.
 */
#include "numberreader.h"

#include "unitrule.h"

#include <charconv>
#include <cmath>
#include <string>

namespace partanex {

using namespace units;

namespace {

// The typographic minus is taken like the ASCII hyphen, both as the number's sign and in the
// exponent.
const QChar MinusSign(0x2212);

// ASCII digits only, unlike QChar::isDigit(): digits() narrows each one to char for
// std::from_chars.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('.');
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
    return QStringLiteral("%1 není jednotka tohoto pole: zadejte hodnotu v jednotkách %2 nebo jen číslo.")
        .arg(quoted(typed), rule.text);
}

// Reads the text left to right; each refusal is decided where it shows.
class Reader final
{
public:
    Reader(QStringView text, const UnitRule &rule) : m_text(text), m_rule(rule) {}

    NumberReading run()
    {
        if (m_text.isEmpty())
            return refused(NumberRefusal::Empty, QStringLiteral("Není zadáno žádné číslo."));
        // Checked over the whole text first; otherwise "1,000.5" would be refused at its point as
        // having several separators, with a less fitting reason.
        if (m_text.contains(QLatin1Char(',')) && m_text.contains(QLatin1Char('.')))
            return refused(NumberRefusal::BothSeparators,
                           QStringLiteral("Číslo obsahuje desetinnou čárku i tečku; tisíce se neoddělují, "
                                          "napište například 1000,5."));
        if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-') || peek() == MinusSign) {
            m_negative = peek() != QLatin1Char('+');
            ++m_pos;
        }
        // The steps are judged by their refusal, not by accepted(): an empty reading has no value
        // yet and still means "go on".
        if (auto mantissa = readMantissa(); mantissa.refusal != NumberRefusal::None)
            return mantissa;
        while (peek().isSpace())
            ++m_pos;
        if (auto suffix = readSuffix(); suffix.refusal != NumberRefusal::None)
            return suffix;
        return convert();
    }

private:
    // Past the end this gives a null QChar, which is no digit, separator or space, so the loops
    // stop there without bounds checks of their own.
    QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : QChar();
    }

    // May return an empty string, which is how callers notice missing digits. Leading zeros are
    // kept, since they carry place value in a fraction ("05").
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
        // A digit is needed on both sides: "2k2" is taken here, while the prefix of "2k" is left
        // for readSuffix().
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
            // Caught here because readSuffix() would take the second separator for a sign of a
            // space inside the number.
            if (isSeparator(peek()))
                return refused(NumberRefusal::SeveralSeparators,
                               QStringLiteral("Číslo smí mít jen jednu desetinnou čárku nebo tečku."));
        }
        // One side of the separator is enough, so "5," and ",5" both pass, but a lone "," does
        // not.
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
        // The sign is already consumed, so "-inf" is recognised too. The words are compared before
        // the prefix test because "nan" starts with the prefix n.
        const QStringView rest = m_text.sliced(m_pos);
        const QString word = rest.toString().toLower();
        if (word == QLatin1String("inf") || word == QLatin1String("infinity") || word == QLatin1String("nan"))
            return refused(NumberRefusal::NotFinite, QStringLiteral("Hodnota musí být konečné číslo."));
        // The final "2" is an argument of its own, since "%22" in the pattern would be read as
        // place marker 22.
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
        if (!m_infix.isNull()) {
            // The dereference relies on isPrefixOrR() having accepted the character: once R is
            // ruled out, it must be a prefix with an exponent.
            if (!isRNotation(m_infix))
                m_prefix = *prefixExponent(m_infix);
            m_usesR = isRNotation(m_infix);
        }
        if (s.isEmpty())
            return permitted();
        // Separators touching the number were refused in readMantissa(), so a digit or separator
        // here follows a space, as in "1 000".
        if (isDigit(s[0]) || isSeparator(s[0]))
            return refused(NumberRefusal::SpaceInside,
                           QStringLiteral("Uvnitř čísla je mezera; tisíce se neoddělují, napište například 10000."));
        // After an infix only a unit without a leading prefix is accepted: "2k2 Ohm" passes, "2k2
        // kOhm" has two prefixes.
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
        // "2k2k", "2kk", "2kkHz": a second prefix, not a unit.
        if (isPrefixOrR(s[0]) && (!m_infix.isNull() || (s.size() > 1 && isPrefixOrR(s[1]))))
            return repeatedPrefix();
        return refused(NumberRefusal::WrongUnit, wrongUnitReason(s, m_rule));
    }

    NumberReading repeatedPrefix() const
    {
        return refused(NumberRefusal::RepeatedPrefix,
                       QStringLiteral("Předpona smí být jen jedna, například 2k nebo 2k2, ne 2kk."));
    }

    // The common exit for every accepted suffix, an empty one included, so that an infix such as
    // "4R7" is held to the column's rule as well. R is tracked apart from m_prefix because it
    // scales nothing but is still restricted.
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
        // With a unit, "500 kHz" in an MHz column shifts by 3 - 6 = -3 and gives 0.5. Without one,
        // "2k2" in a kOhm column shifts by 3 - 3 = 0 and gives 2.2, and "4R7" there shifts by 0 -
        // 3, giving 0.0047. A plain number is already in the column's unit and stays unshifted.
        if (m_unit)
            shift = m_prefix.value_or(0) + m_unit->total - m_rule.scale.total;
        else if (m_prefix || m_usesR)
            shift = m_prefix.value_or(0) - m_rule.scale.lead;
        const long long exponent = m_exponent + shift;
        // Zero is settled before the conversion, whatever its exponent; magnitude() needs a
        // non-zero digit to find.
        if ((m_integer + m_fraction).find_first_not_of('0') == std::string::npos)
            return {m_negative ? -0.0 : 0.0, NumberRefusal::None, {}};

        // "2k2" in a column without a prefix becomes "2.2e3". Scaling the finished double instead
        // would round a second time. A plus sign is left out because std::from_chars does not
        // accept one.
        std::string decimal = m_negative ? "-" : "";
        decimal += m_integer.empty() ? std::string("0") : m_integer;
        if (!m_fraction.empty())
            decimal += '.' + m_fraction;
        decimal += 'e' + std::to_string(exponent);
        double value = 0;
        const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
        // Overflow and underflow share one error code, so the position of the first significant
        // digit tells them apart.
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
        // For 1e309 this is 1 - 0 + 309 = 310, too large; for 0,001e-400 the digits "0001" give 1
        // - 3 - 400 = -402, too small.
        const std::string all = m_integer + m_fraction;
        const auto first = all.find_first_not_of('0');
        return (long long)m_integer.size() - (long long)first + exponent;
    }

    // A view and a reference, not copies: the text and the rule must both outlive the Reader.
    QStringView m_text;
    const UnitRule &m_rule;
    qsizetype m_pos = 0;
    bool m_negative = false;
    std::string m_integer;
    std::string m_fraction;
    // The typed exponent alone; convert() adds the shift for prefix and unit.
    long long m_exponent = 0;
    QChar m_infix;                  // the prefix or R written in place of the point
    std::optional<int> m_prefix;    // a prefix without a unit, or in place of the point
    bool m_usesR = false;
    std::optional<UnitScale> m_unit;
    // Set for a prefix anywhere in the unit: a non-zero total with a zero lead counts too.
    bool m_unitPrefixed = false;
};

} // namespace

NumberReading readNumber(const QString &text, const QString &unit)
{
    // Kept in a local because the Reader only refers to it.
    const UnitRule rule = ruleFor(unit);
    return Reader(QStringView(text).trimmed(), rule).run();
}

} // namespace partanex
