#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace partanex {

// One reader for every number a user types into a filter bound or a dialog
// box, as engineers write numbers:
//
//   2,5   2.5   -1,5e-3         a decimal comma or point, an exponent
//   100n  2,5k  10m  1M         an SI prefix (p n u µ m k M G; m and M differ)
//   2k2   4R7   1M5  0R1        the prefix in place of the decimal point
//   500 kHz  2 mA  1 Ω          a unit, converted into the column's own
//
// `unit` is the column's unit, the text in the brackets of its caption
// (Column::unit()). A prefix written without a unit stands for the column's
// unit with that prefix, as an engineer reads it: "500k" in an MHz column is
// 500 kHz, so 0.5; "2k2" in a kOhm column is 2.2 kOhm; "100u" in an mA
// column is 0.1. In a column whose unit carries no prefix (V, A, W, Ohm, the
// unit-less "-") and without a unit, a prefix is a plain multiplier:
// "100n" = 1e-7, "2,5k" = 2500.
//
// Per unit: "dB" takes no prefix at all (a logarithmic figure is never
// scaled), "-" takes prefixes as multipliers but no unit text, "V/us" takes
// any prefix on either part ("V/µs", "V/ns", "kV/us"). "R" in place of the
// decimal point (and "10R") belongs to resistances (Ohm, kOhm, MOhm) and to
// readings without a unit. A unit other than the column's own is refused.
//
// Every reading is one correctly rounded decimal conversion (the prefix and
// the unit only move the decimal exponent), so "100n" is exactly the double
// nearest to 1e-7 and every text numberBoxText() writes reads back exactly.
//
// Empty text is refused: the callers decide what an empty box means.

// Why a text was refused; the reason text says it in Czech.
enum class NumberRefusal {
    None,
    Empty,              // nothing but spaces
    NotANumber,         // no digits where a number must start, stray text
    SpaceInside,        // "1 000": digits are not grouped
    SeveralSeparators,  // "1,2,3"
    BothSeparators,     // "1,000.5": a comma and a point, ambiguous
    BadExponent,        // "1e", "2k2e3"
    MissingDigits,      // "k", "k2": a prefix without the number before it
    RepeatedPrefix,     // "2kk", "2k2k", "2k2 kOhm"
    PrefixNotAllowed,   // a prefix in dB, "R" outside resistances
    WrongUnit,          // "2 V" in an MHz column
    NotFinite,          // "inf", "nan", a number too large for a double
    TooSmall,           // a non-zero number that would become 0
};

struct NumberReading {
    std::optional<double> value;  // in the column's unit
    NumberRefusal refusal = NumberRefusal::None;
    QString reason;               // one Czech sentence, empty when accepted

    bool accepted() const { return value.has_value(); }
};

NumberReading readNumber(const QString &text, const QString &unit = {});

// Texts that show each accepted form, every one of them read by
// readNumber(example, unit): the forms the unit does not take are left out.
QStringList numberExamples(const QString &unit = {});

// What a box or filter says below its own message, e.g. in an MHz column
// "Zadejte číslo, například 2,5; 2.5; 1,5e-3; 500k; 2k2 nebo 500 kHz." A
// dialog, where an empty box means the value is not given, adds that the box
// may stay empty.
enum class EmptyBox { Refused, Allowed };
QString numberHint(const QString &unit = {}, EmptyBox empty = EmptyBox::Refused);

// A number as a Czech user writes it into a box: a decimal comma, the
// shortest digits that read back as exactly the same double, no grouping,
// exponent form only outside 1e-6 .. 1e15 ("1e-7", "2,5e20"). -10 stays
// "-10". A value that is not finite has no box text: the result is empty.
QString numberBoxText(double value);

// What a box will use, shown while typing: "= 2 200", "= 0,5 MHz", digits
// grouped by three with a no-break space, a decimal comma, the column's unit
// when it has one.
QString numberPreviewText(double value, const QString &unit = {});

} // namespace partanex
