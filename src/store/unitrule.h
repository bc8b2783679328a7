#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The number reader's knowledge of units: which prefixes exist, how a
// column's unit (the text in its caption's brackets) takes prefixes and unit
// text, and what a typed unit is worth against the column's.
namespace partanex::units {

std::optional<int> prefixExponent(QChar c);  // p n u µ μ m k M G
bool isRNotation(QChar c);                    // "R" in place of the decimal point
bool isPrefixOrR(QChar c);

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

// The rule of a column's unit; an empty unit is a reading without a column.
UnitRule ruleFor(const QString &unit);

// Unit text typed after a number, read against the column's unit.
std::optional<UnitScale> matchUnit(QStringView s, const UnitRule &rule);

} // namespace partanex::units
