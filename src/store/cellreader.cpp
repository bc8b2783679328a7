#include "numberreader.h"

#include "unitrule.h"

#include <algorithm>
#include <cmath>

// What spreadsheets and distributors' exports write around a number; each
// number itself goes through readNumber(), so a cell's value is exactly what
// a box would read.
namespace partanex {

using namespace units;

namespace {

const QChar PlusMinus(0x00B1);
const QChar MinusSign(0x2212);
const QChar EnDash(0x2013);
const QChar EmDash(0x2014);

bool isNotGiven(const QString &text)
{
    static const QStringList marks{
        QStringLiteral("-"),          QStringLiteral("--"),         QStringLiteral("---"),
        QString(EnDash),              QString(EmDash),              QString(MinusSign),
        QStringLiteral("n/a"),        QStringLiteral("na"),         QStringLiteral("n.a."),
        QStringLiteral("n. a."),      QStringLiteral("?"),          QStringLiteral("*"),
        QStringLiteral("none"),       QStringLiteral("unknown"),    QStringLiteral("not applicable"),
        QStringLiteral("neuvedeno"),  QStringLiteral("nezadáno"),   QStringLiteral("nezadano"),
    };
    return text.isEmpty() || marks.contains(text.toLower());
}

bool isPrefixChar(QChar c)
{
    return prefixExponent(c).has_value() || c == QLatin1Char('K');
}

// Kilo written "K", as parts lists often do; nothing else reads K.
QChar canonicalPrefix(QChar c)
{
    return c == QLatin1Char('K') ? QLatin1Char('k') : c;
}

// A base unit spelled in any letter case, or nothing.
std::optional<QString> canonicalBase(const QString &base)
{
    if (base == QStringLiteral("\u03A9") || base == QStringLiteral("\u2126"))
        return base;
    QString b = base.toLower();
    b.remove(QLatin1Char(' '));
    if (b == QLatin1String("v") || b == QLatin1String("vdc") || b == QLatin1String("volt") || b == QLatin1String("volts"))
        return QStringLiteral("V");
    if (b == QLatin1String("a") || b == QLatin1String("amp") || b == QLatin1String("amps"))
        return QStringLiteral("A");
    if (b == QLatin1String("w") || b == QLatin1String("watt") || b == QLatin1String("watts"))
        return QStringLiteral("W");
    if (b == QLatin1String("hz"))
        return QStringLiteral("Hz");
    if (b == QLatin1String("ohm") || b == QLatin1String("ohms"))
        return QStringLiteral("Ohm");
    if (b == QLatin1String("db"))
        return QStringLiteral("dB");
    return std::nullopt;
}

// "V/us", "kV/µs", "V/uS", "V/usec": volts per time with a prefix on either part.
std::optional<QString> canonicalSlewRate(const QString &u)
{
    const qsizetype slash = u.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    QString left = u.left(slash).trimmed();
    QString right = u.mid(slash + 1).trimmed();
    QString leftPrefix;
    if (left.size() == 2 && isPrefixChar(left[0])) {
        leftPrefix = canonicalPrefix(left[0]);
        left = left.mid(1);
    }
    if (left.compare(QLatin1String("V"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString rightPrefix;
    for (const QLatin1String second : {QLatin1String("sec"), QLatin1String("s")}) {
        if (right.compare(second, Qt::CaseInsensitive) == 0)
            return leftPrefix + QStringLiteral("V/s");
        if (right.size() == second.size() + 1 && right.endsWith(second, Qt::CaseInsensitive) && isPrefixChar(right[0])) {
            // "mS" is no millisecond but a shouted "ms": the prefix keeps its
            // case, the second does not matter.
            rightPrefix = canonicalPrefix(right[0]);
            return leftPrefix + QStringLiteral("V/") + rightPrefix + QLatin1Char('s');
        }
    }
    return std::nullopt;
}

// Where the number of an atom ends: after its last digit. What follows is
// its unit, or a prefix alone.
qsizetype afterLastDigit(const QString &atom)
{
    for (qsizetype i = atom.size(); i > 0; --i) {
        if (atom[i - 1].isDigit())
            return i;
    }
    return -1;
}

bool startsWithPlusMinus(const QString &t, qsizetype *length)
{
    for (const QString &mark : {QString(PlusMinus), QStringLiteral("+/-"), QStringLiteral("+-")}) {
        if (t.startsWith(mark)) {
            *length = mark.size();
            return true;
        }
    }
    return false;
}

// "typ. 13", "max 45 V", "< 1 mA", "110 min": the qualifier says nothing
// the column does not already say.
QString withoutQualifiers(QString t)
{
    static const QStringList leading{
        QStringLiteral("typ."), QStringLiteral("typicky"), QStringLiteral("typ"),    QStringLiteral("min."),
        QStringLiteral("min"),  QStringLiteral("max."),    QStringLiteral("max"),    QStringLiteral("cca"),
        QStringLiteral("ca."),  QStringLiteral("approx."), QStringLiteral("approx"), QStringLiteral("up to"),
        QStringLiteral("do"),   QStringLiteral("\u2248"),  QStringLiteral("~"),      QStringLiteral("<="),
        QStringLiteral(">="),   QStringLiteral("\u2264"),  QStringLiteral("\u2265"), QStringLiteral("<"),
        QStringLiteral(">"),
    };
    static const QStringList trailing{QStringLiteral("typ."), QStringLiteral("typ"), QStringLiteral("min."),
                                      QStringLiteral("min"),  QStringLiteral("max."), QStringLiteral("max")};
    for (bool changed = true; changed;) {
        changed = false;
        for (const QString &q : leading) {
            if (!t.startsWith(q, Qt::CaseInsensitive))
                continue;
            const QString rest = t.mid(q.size());
            // A word ends where the number or a space begins: "maximum" is no "max".
            if (q.front().isLetter() && !rest.isEmpty() && rest.front().isLetter())
                continue;
            t = rest.trimmed();
            changed = true;
            break;
        }
        for (const QString &q : trailing) {
            if (t.size() > q.size() && t.endsWith(q, Qt::CaseInsensitive) && t[t.size() - q.size() - 1].isSpace()) {
                t.chop(q.size());
                t = t.trimmed();
                changed = true;
                break;
            }
        }
    }
    return t;
}

// A sign written apart from its number ("- 45 V"), or with a dash or the
// minus sign, becomes the reader's "-".
QString joinedSign(QString t)
{
    if (t.size() > 1 && (t[0] == MinusSign || t[0] == EnDash) && (t[1].isDigit() || t[1].isSpace()))
        t[0] = QLatin1Char('-');
    if (t.size() > 2 && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) && t[1].isSpace() && t[2].isDigit())
        t.remove(1, 1);
    return t;
}

bool isExponentMark(const QString &t, qsizetype i)
{
    return (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E')) && i > 0
           && (t[i - 1].isDigit() || t[i - 1] == QLatin1Char('.') || t[i - 1] == QLatin1Char(','));
}

// The ends of a range ("110 ~ 800", "4,5 to 36 V", "2.7V-5.5V"), or the
// text itself when it is one value.
QStringList rangeEnds(const QString &t)
{
    static const QStringList spelled{QStringLiteral("..."),   QStringLiteral("\u2026"), QStringLiteral("~"),
                                     QStringLiteral(" to "),  QStringLiteral(" až "),   QStringLiteral(" az "),
                                     QStringLiteral(" - "),   QString(EnDash),          QString(EmDash),
                                     QStringLiteral("\u00F7")};
    qsizetype at = -1;
    qsizetype length = 0;
    for (const QString &sep : spelled) {
        const qsizetype i = t.indexOf(sep, 1, Qt::CaseInsensitive);
        if (i > 0 && (at < 0 || i < at)) {
            at = i;
            length = sep.size();
        }
    }
    if (at < 0) {
        // "100-300", "5V-10V": a dash between a value and the next number,
        // but not the sign of an exponent ("1e-3").
        for (qsizetype i = 1; i + 1 < t.size(); ++i) {
            if (t[i] != QLatin1Char('-'))
                continue;
            const QChar before = t[i - 1];
            const QChar after = t[i + 1];
            const bool valueBefore = before.isDigit() || (before.isLetter() && !isExponentMark(t, i - 1));
            const bool numberAfter = after.isDigit() || after == PlusMinus;
            if (valueBefore && numberAfter) {
                at = i;
                length = 1;
                break;
            }
        }
    }
    if (at < 0)
        return {t};
    QStringList ends{t.left(at).trimmed()};
    ends += rangeEnds(t.mid(at + length).trimmed());
    return ends;
}

// Text in parentheses: left out, or, in a supply, further values. Nested or
// unbalanced parentheses leave the text to the reader, which refuses it.
QString withoutParentheses(const QString &t, QStringList &inside)
{
    QString out;
    QString current;
    int depth = 0;
    QStringList found;
    for (const QChar c : t) {
        if (c == QLatin1Char('(')) {
            if (depth++ > 0)
                return t;
            current.clear();
            continue;
        }
        if (c == QLatin1Char(')')) {
            if (depth == 0)
                return t;
            --depth;
            found.append(current.trimmed());
            out += QLatin1Char(' ');
            continue;
        }
        (depth > 0 ? current : out) += c;
    }
    if (depth > 0)
        return t;
    inside = found;
    return out.simplified();
}

// A number alone, as the catalogue's own exports and most lab sheets write
// it ("45", "0,625", "-10", "1.5e-3"): nothing around it to take apart.
bool isPlainNumber(QStringView t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    bool digits = false;
    bool separator = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 0x80) {
            digits = true;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !separator) {
            separator = true;
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
            ++i;
        const qsizetype start = i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 0x80)
            ++i;
        if (i == start)
            return false;
    }
    return i == t.size();
}

class CellReader final
{
public:
    CellReader(const QString &text, const CellRules &rules) : m_text(text), m_rules(rules) {}

    CellReading run()
    {
        if (isPlainNumber(m_text)) {
            if (!readEnd(m_text, false))
                return m_result;
            m_result.kind = CellReading::Kind::Value;
            m_result.value = m_values.front();
            return m_result;
        }
        QString t = m_text.simplified();
        if (isNotGiven(t)) {
            m_result.kind = CellReading::Kind::NotGiven;
            return m_result;
        }
        if (const qsizetype at = t.indexOf(QLatin1Char('@')); at >= 0) {
            t = t.left(at).trimmed();
            m_result.conditionsDropped = true;
            if (t.isEmpty())
                return refuse(QStringLiteral("před „@“ chybí hodnota, za ním jsou jen podmínky."));
        }
        QStringList inside;
        const QString outside = withoutParentheses(t, inside);
        const bool conditionsBefore = m_result.conditionsDropped;
        if (!inside.isEmpty())
            m_result.conditionsDropped = true;
        QStringList pieces;
        if (m_rules.totalSpan) {
            // "3V ~ 32V, ±1.5V ~ 16V", "36 V (±18 V)": every supply counts.
            QString list = outside;
            list.replace(QStringLiteral(", "), QStringLiteral(";"));
            list.replace(QStringLiteral(" / "), QStringLiteral(";"));
            for (const QString &p : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                pieces.append(p.trimmed());
            // A note in parentheses with a number is one more supply; any
            // other note ("(Ta)") is left out.
            m_result.conditionsDropped = conditionsBefore;
            for (const QString &p : std::as_const(inside)) {
                if (afterLastDigit(p) >= 0)
                    pieces.append(p);
                else
                    m_result.conditionsDropped = true;
            }
        } else {
            pieces.append(outside);
        }
        if (pieces.isEmpty() || (pieces.size() == 1 && pieces.front().isEmpty()))
            return refuse(QStringLiteral("v poli není žádná hodnota, jen poznámka v závorkách."));
        for (const QString &piece : std::as_const(pieces)) {
            if (!readPiece(piece))
                return m_result;
        }
        const auto [low, high] = std::minmax_element(m_values.cbegin(), m_values.cend());
        m_result.kind = CellReading::Kind::Value;
        m_result.value = m_rules.rangeEnd == RangeEnd::Lower ? *low : *high;
        if (m_values.size() > 1)
            m_result.span = std::pair(*low, *high);
        return m_result;
    }

private:
    // The unit a header or a units row names, without its brackets; a
    // dimensionless "-" is written as no unit at all.
    QString assumedUnit() const
    {
        QString u = m_rules.assumedUnit.trimmed();
        if (u.size() >= 2 && ((u.front() == QLatin1Char('[') && u.back() == QLatin1Char(']'))
                              || (u.front() == QLatin1Char('(') && u.back() == QLatin1Char(')'))))
            u = u.mid(1, u.size() - 2).trimmed();
        return u == QLatin1String("-") ? QString() : canonicalUnit(u);
    }

    CellReading refuse(const QString &reason)
    {
        m_result.kind = CellReading::Kind::Refused;
        m_result.reason = QStringLiteral("„%1“: %2").arg(m_text.simplified(), reason);
        return m_result;
    }

    bool readPiece(QString piece)
    {
        piece = joinedSign(withoutQualifiers(piece));
        bool plusMinus = false;
        qsizetype markLength = 0;
        if (startsWithPlusMinus(piece, &markLength)) {
            plusMinus = true;
            piece = piece.mid(markLength).trimmed();
        }
        QStringList ends = rangeEnds(piece);
        if (ends.size() > 2) {
            refuse(QStringLiteral("rozsah smí mít jen dvě meze."));
            return false;
        }
        if (ends.size() == 2) {
            // "4,5 ~ 36 V": the unit written once belongs to both ends.
            const qsizetype firstEnd = afterLastDigit(ends[0]);
            const qsizetype lastEnd = afterLastDigit(ends[1]);
            if (firstEnd == ends[0].size() && lastEnd > 0)
                ends[0] += ends[1].mid(lastEnd);
        }
        for (const QString &end : std::as_const(ends)) {
            if (!readEnd(end, plusMinus))
                return false;
        }
        return true;
    }

    bool readEnd(QString atom, bool plusMinus)
    {
        atom = joinedSign(withoutQualifiers(atom.trimmed()));
        qsizetype markLength = 0;
        if (startsWithPlusMinus(atom, &markLength)) {
            plusMinus = true;
            atom = atom.mid(markLength).trimmed();
        }
        const qsizetype numberEnd = afterLastDigit(atom);
        QString head = numberEnd < 0 ? atom : atom.left(numberEnd);
        const QString tail = numberEnd < 0 ? QString() : atom.mid(numberEnd).trimmed();
        QString unit = canonicalUnit(tail);
        if (tail.isEmpty() && numberEnd >= 0) {
            // The catalogue's own not-given value, as its exports write it.
            if (!plusMinus && head == QLatin1String("-10")) {
                m_values.append(-10);
                return true;
            }
            unit = assumedUnit();
        }
        const NumberReading reading = readNumber(head + unit, m_rules.unit);
        if (!reading.accepted()) {
            refuse(reading.reason);
            return false;
        }
        // Ratings of P-channel and PNP parts come negative; the catalogue
        // keeps magnitudes. A supply of ±U spans 2U between the rails.
        double value = std::fabs(*reading.value);
        if (plusMinus && m_rules.totalSpan)
            value *= 2;
        if (!std::isfinite(value)) {
            refuse(QStringLiteral("Číslo je příliš velké; největší je asi 1,8e308."));
            return false;
        }
        m_values.append(value);
        return true;
    }

    const QString &m_text;
    const CellRules &m_rules;
    CellReading m_result;
    QList<double> m_values;
};

} // namespace

QString canonicalUnit(const QString &unit)
{
    const QString u = unit.trimmed();
    if (u.isEmpty())
        return u;
    if (u.size() == 1 && isPrefixChar(u[0]))
        return QString(canonicalPrefix(u[0]));
    if (const auto base = canonicalBase(u))
        return *base;
    if (u.size() > 1 && isPrefixChar(u[0])) {
        if (const auto base = canonicalBase(u.mid(1))) {
            // "dB" takes no prefix: "mdb" is no unit.
            if (*base != QLatin1String("dB"))
                return canonicalPrefix(u[0]) + *base;
        }
    }
    if (const auto slew = canonicalSlewRate(u))
        return *slew;
    return u;
}

bool unitFits(const QString &unit, const QString &columnUnit)
{
    QString u = unit.trimmed();
    if (u.size() >= 2 && ((u.front() == QLatin1Char('[') && u.back() == QLatin1Char(']'))
                          || (u.front() == QLatin1Char('(') && u.back() == QLatin1Char(')'))))
        u = u.mid(1, u.size() - 2).trimmed();
    const UnitRule rule = ruleFor(columnUnit);
    if (rule.family == Family::Dimensionless)
        return u == QLatin1String("-");
    u = canonicalUnit(u);
    if (u.isEmpty() || rule.family == Family::None)
        return false;
    return matchUnit(u, rule).has_value();
}

CellReading readCell(const QString &text, const CellRules &rules)
{
    return CellReader(text, rules).run();
}

} // namespace partanex
