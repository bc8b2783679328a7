#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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

// A value as a spreadsheet or a distributor's parametric export writes it in
// a cell: "45 V", "625 mW", "300MHz", "110 @ 2mA, 5V", "110 ~ 800", "±18V",
// "-". Every number in the cell is read by readNumber() in the column's unit,
// so the forms above and their exactness hold for each; around the numbers:
//
//   -  —  N/A  ?  (empty)        not given
//   110 @ 2mA, 5V                 the conditions after "@" are left out
//   200mA (Ta)   1,4mA (x2)       a note in parentheses is left out
//   typ. 13  max 45 V  < 1 mA     a qualifier before or after is left out
//   110 ~ 800   4,5 to 36 V       a range: the end the column keeps; a unit
//   2.7V-5.5V   110 až 800        written once belongs to both ends
//   ±15 mA  +/-15 mA   -45 V      the magnitude (ratings of P-channel and PNP
//                                 parts are written negative); only a bare
//                                 -10, the catalogue's not-given value, stays
//   ±18V  36 V (±18 V)            in a supply stored as the total span
//   3V ~ 32V, ±1.5V ~ 16V         between the rails: twice a "±" value, and
//                                 the largest of a list (notes in
//                                 parentheses count there)
//   10K  100ma  36 VDC  5 Ohms    units spelled loosely, read as 10k, 100mA, 36 V, 5 Ohm
//
// A number written without a unit is in `assumedUnit` when one is given (the
// unit of a header such as "Ic [mA]"), otherwise in the column's unit. Text
// that is no number is refused, never read as zero.
enum class RangeEnd { Lower, Upper };

struct CellRules {
    QString unit;          // the column's unit, as for readNumber()
    QString assumedUnit;   // the unit of a number written without one; empty: the column's
    RangeEnd rangeEnd = RangeEnd::Lower;
    bool totalSpan = false;  // a supply voltage stored as the span between the rails
};

struct CellReading {
    enum class Kind { Value, NotGiven, Refused };
    Kind kind = Kind::Refused;
    double value = 0;
    QString reason;  // Refused: one Czech sentence that quotes the cell
    // The smallest and the largest number when the cell held several (a
    // range, a list of supplies); `value` is the one the rules keep.
    std::optional<std::pair<double, double>> span;
    bool conditionsDropped = false;  // "@ ..." or a note in parentheses left out

    bool accepted() const { return kind != Kind::Refused; }
};

CellReading readCell(const QString &text, const CellRules &rules);

// A unit as headers and cells write it ("mA", "kohm", "KΩ", "V/uS", "MHZ",
// "VDC", "Ohms") spelled as readNumber() takes it ("mA", "kohm", "kΩ",
// "V/us", "MHz", "V", "Ohm"). Text that is no unit comes back unchanged.
QString canonicalUnit(const QString &unit);
// Whether a unit written in a header or a units row ("mA", "[GHz]") is one
// that a column of `columnUnit` converts from: the same quantity, any prefix.
bool unitFits(const QString &unit, const QString &columnUnit);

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
