/*
 * Checks how typed numbers and table cells become doubles, and how doubles are written back as
 * text. Data tables give a text, the column's unit and the value or refusal expected; readNumber
 * takes what a user types, while readCell takes the looser forms of spreadsheets with their
 * conditions, ranges and signs. The round-trip tests join the two directions by feeding
 * numberBoxText output back into both readers. Random values come from fixed seeds, so a failure
 * repeats on the next run.
 */
#include "category.h"
#include "numberreader.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

using namespace partanex;

// The data tables keep their values as metatypes, and refused_data() has a column of this enum.
Q_DECLARE_METATYPE(partanex::NumberRefusal)

// The one reader of typed numbers, its hint and its two formatters. Values
// are compared bit for bit: the reader promises the double nearest to the
// decimal the user meant, not one close to it.
class TestNumberReader : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void columnUnits();
    void examplesAndHint_data();
    void examplesAndHint();
    void boxText_data();
    void boxText();
    void preview_data();
    void preview();
    void roundTrip_data();
    void roundTrip();
    void cells_data();
    void cells();
    void cellsRefused_data();
    void cellsRefused();
    void cellRoundTrip();
    void units_data();
    void units();
};

namespace {

// The units of the catalogue's number columns, with "-" for a number without a unit. columnUnits()
// holds this list equal to the categories' own, so a column with a new unit needs an entry here,
// which then also runs through the hint and cell tests.
const QStringList captionUnits{"V", "MHz", "A", "W", "-", "dB", "V/us", "mA", "kOhm", "Ohm", "MOhm"};

// Plain == would call 0.0 and -0.0 equal; comparing the bits tells them apart, which the "negative
// zero" row depends on.
bool sameDouble(double a, double b)
{
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// 17 significant digits are enough to tell any two doubles apart, so a failure by one last bit
// still prints two different numbers.
QString shown(double v)
{
    return QString::number(v, 'g', 17);
}

} // namespace

// The expected value is in the column's unit, so "500k" in a MHz column is 0.5. The compiler turns
// each literal into the nearest double, and the reader must reach the same bits even after a
// prefix or conversion; scaling a number that was already rounded could round it a second time and
// miss.
void TestNumberReader::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("value");

    // Plain numbers, as before: either separator, an exponent, spaces around.
    QTest::newRow("integer") << "45" << "" << 45.0;
    QTest::newRow("decimal comma") << "2,5" << "" << 2.5;
    QTest::newRow("decimal point") << "2.5" << "" << 2.5;
    QTest::newRow("spaces around") << "  7,25 " << "" << 7.25;
    QTest::newRow("no-break spaces and tab") << "\u00a0\t3,5\u00a0" << "" << 3.5;
    // -10 marks a value not given, and here it passes as an ordinary number; only readCell() has
    // special rules for signs.
    QTest::newRow("not given") << "-10" << "V" << -10.0;
    QTest::newRow("plus sign") << "+3" << "" << 3.0;
    QTest::newRow("minus sign U+2212") << "\u22124,5" << "" << -4.5;
    QTest::newRow("negative zero") << "-0" << "" << -0.0;
    QTest::newRow("leading separator") << ",5" << "" << 0.5;
    QTest::newRow("trailing separator") << "5." << "" << 5.0;
    QTest::newRow("exponent") << "1e3" << "" << 1000.0;
    QTest::newRow("exponent with comma") << "1,5e-3" << "" << 0.0015;
    QTest::newRow("exponent capital and plus") << "1.5E+3" << "" << 1500.0;
    QTest::newRow("one tenth exactly") << "0,1" << "" << 0.1;
    // Has more digits than a double can hold; the surplus must round to the nearest double, not be
    // refused.
    QTest::newRow("many digits") << "3,14159265358979323846264338327950288" << "" << 3.141592653589793;
    // Zero stays zero whatever the exponent, so the digits count before the exponent is judged too
    // large. The same sort of exponent after a 1 is refused as not finite.
    QTest::newRow("zero with a huge exponent") << "0e999999999999" << "" << 0.0;
    QTest::newRow("largest double") << "1,7976931348623157e308" << "" << std::numeric_limits<double>::max();
    // The smallest subnormal is about 4.94e-324; "5e-324" is nearest to it and must not be taken
    // for an underflow.
    QTest::newRow("smallest subnormal") << "5e-324" << "" << std::numeric_limits<double>::denorm_min();

    // SI prefixes as multipliers where the column's unit has none.
    QTest::newRow("nano") << "100n" << "" << 1e-7;
    QTest::newRow("kilo with comma") << "2,5k" << "" << 2500.0;
    QTest::newRow("milli") << "10m" << "" << 0.01;
    QTest::newRow("mega") << "1M" << "" << 1e6;
    QTest::newRow("giga") << "1G" << "" << 1e9;
    QTest::newRow("pico") << "3p" << "" << 3e-12;
    QTest::newRow("micro u") << "4u" << "" << 4e-6;
    QTest::newRow("micro sign") << "4\u00b5" << "" << 4e-6;
    QTest::newRow("greek mu") << "4\u03bc" << "" << 4e-6;
    QTest::newRow("prefix after a space") << "2 k" << "" << 2000.0;
    // Exponent and prefix multiply: 1e3 times 1000 is 1e6.
    QTest::newRow("prefix after an exponent") << "1e3k" << "" << 1e6;
    QTest::newRow("negative with prefix") << "-100m" << "V" << -0.1;
    QTest::newRow("prefix in volts") << "100m" << "V" << 0.1;
    QTest::newRow("prefix in beta") << "2k" << "-" << 2000.0;

    // The prefix in place of the decimal point, as on schematics.
    QTest::newRow("2k2") << "2k2" << "" << 2200.0;
    // R marks the decimal point with a factor of 1, so 4R7 is 4.7. It is taken in resistance
    // columns and where no unit is set, but refused_data() has it refused for V, MHz and "-".
    QTest::newRow("4R7") << "4R7" << "" << 4.7;
    QTest::newRow("1M5") << "1M5" << "" << 1.5e6;
    QTest::newRow("0R1") << "0R1" << "" << 0.1;
    QTest::newRow("lower-case r") << "4r7" << "Ohm" << 4.7;
    QTest::newRow("10R") << "10R" << "Ohm" << 10.0;
    QTest::newRow("negative 2k2") << "-2k2" << "" << -2200.0;
    // The digits on both sides form 2.5 and the letter then scales it: 2.5 times 0.001 is 0.0025.
    QTest::newRow("2m5") << "2m5" << "" << 0.0025;
    QTest::newRow("1k2 in beta") << "1k2" << "-" << 1200.0;

    // A prefix alone stands for the column's unit with that prefix.
    QTest::newRow("500k in MHz") << "500k" << "MHz" << 0.5;
    QTest::newRow("1G in MHz") << "1G" << "MHz" << 1000.0;
    QTest::newRow("2G4 in MHz") << "2G4" << "MHz" << 2400.0;
    // The prefix replaces the column's own and is not put on top of it: "2m" means 2 mA, so the
    // value is 2 and not 0.002.
    QTest::newRow("2m in mA") << "2m" << "mA" << 2.0;
    QTest::newRow("100u in mA") << "100u" << "mA" << 0.1;
    QTest::newRow("2k2 in kOhm") << "2k2" << "kOhm" << 2.2;
    // R means plain ohms even in a kOhm column, so 4.7 ohms become 0.0047.
    QTest::newRow("4R7 in kOhm") << "4R7" << "kOhm" << 0.0047;
    QTest::newRow("1M5 in MOhm") << "1M5" << "MOhm" << 1.5;
    QTest::newRow("470k in MOhm") << "470k" << "MOhm" << 0.47;
    QTest::newRow("2k in V/us") << "2k" << "V/us" << 2000.0;
    // Without prefix or unit the number is already in the column's unit and is not scaled.
    QTest::newRow("bare number in MHz") << "100" << "MHz" << 100.0;

    // Units, with or without a prefix, converted into the column's.
    QTest::newRow("500 kHz in MHz") << "500 kHz" << "MHz" << 0.5;
    QTest::newRow("500kHz in MHz") << "500kHz" << "MHz" << 0.5;
    QTest::newRow("0,5 MHz in MHz") << "0,5 MHz" << "MHz" << 0.5;
    QTest::newRow("1 GHz in MHz") << "1 GHz" << "MHz" << 1000.0;
    QTest::newRow("2 mA in mA") << "2 mA" << "mA" << 2.0;
    QTest::newRow("100 uA in mA") << "100 uA" << "mA" << 0.1;
    QTest::newRow("100 µA in mA") << "100 \u00b5A" << "mA" << 0.1;
    QTest::newRow("0,1 A in mA") << "0,1 A" << "mA" << 100.0;
    QTest::newRow("1 Ohm in kOhm") << "1 Ohm" << "kOhm" << 0.001;
    QTest::newRow("1 ohm in kOhm") << "1 ohm" << "kOhm" << 0.001;
    // U+03A9 is the Greek letter and U+2126 the ohm sign. They look alike but are different
    // characters, so both need a row.
    QTest::newRow("1 omega in kOhm") << "1 \u03a9" << "kOhm" << 0.001;
    QTest::newRow("1 ohm sign in kOhm") << "1 \u2126" << "kOhm" << 0.001;
    QTest::newRow("2,2 kOhm in Ohm") << "2,2 kOhm" << "Ohm" << 2200.0;
    QTest::newRow("2k2 Ohm in kOhm") << "2k2 Ohm" << "kOhm" << 2.2;
    QTest::newRow("4R7 omega in Ohm") << "4R7\u03a9" << "Ohm" << 4.7;
    QTest::newRow("10 mV in V") << "10 mV" << "V" << 0.01;
    QTest::newRow("5V in V") << "5V" << "V" << 5.0;
    QTest::newRow("500 mW in W") << "500 mW" << "W" << 0.5;
    QTest::newRow("2 kA in A") << "2 kA" << "A" << 2000.0;
    QTest::newRow("20 V/us") << "20 V/us" << "V/us" << 20.0;
    QTest::newRow("20 V/µs") << "20 V/\u00b5s" << "V/us" << 20.0;
    QTest::newRow("20 V/μs") << "20 V/\u03bcs" << "V/us" << 20.0;
    // A prefix below the slash works the other way round: 1 V in a nanosecond is 1000 V in a
    // microsecond, while 500 V in a millisecond is only 0.5.
    QTest::newRow("1 V/ns") << "1 V/ns" << "V/us" << 1000.0;
    QTest::newRow("1 kV/us") << "1 kV/us" << "V/us" << 1000.0;
    QTest::newRow("500 V/ms") << "500 V/ms" << "V/us" << 0.5;
    QTest::newRow("1e6 V/s") << "1e6 V/s" << "V/us" << 1.0;
    QTest::newRow("60 dB") << "60 dB" << "dB" << 60.0;
    QTest::newRow("-3dB") << "-3dB" << "dB" << -3.0;
    QTest::newRow("1e2 in dB") << "1e2" << "dB" << 100.0;
    // Here it is the column's unit that carries the spaces, not the typed text.
    QTest::newRow("column unit with spaces around") << "500 kHz" << " MHz " << 0.5;
    // A unit the reader has no conversion for is still accepted when the typed text repeats it,
    // and the number is then taken as it stands.
    QTest::newRow("unknown column unit, its own text") << "2,5 pF" << "pF" << 2.5;
}

void TestNumberReader::accepted()
{
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(double, value);
    const NumberReading r = readNumber(text, unit);
    // This must come first: QVERIFY2 leaves the function on failure, so the lines below never
    // dereference an empty value.
    QVERIFY2(r.accepted(), qPrintable(r.reason));
    QVERIFY2(sameDouble(*r.value, value), qPrintable(shown(*r.value) + " != " + shown(value)));
    QCOMPARE(r.refusal, NumberRefusal::None);
    QVERIFY(r.reason.isEmpty());
}

// Each row names the one refusal expected, which also fixes which complaint wins when a text
// breaks several rules. An empty reasonNames is contained in any string, so such a row checks just
// the kind of refusal and the form of the sentence.
void TestNumberReader::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<NumberRefusal>("refusal");
    QTest::addColumn<QString>("reasonNames");  // a piece the reason must hold

    using R = NumberRefusal;
    QTest::newRow("empty") << "" << "V" << R::Empty << "";
    QTest::newRow("blank") << "   " << "" << R::Empty << "";
    QTest::newRow("comma and point") << "1,000.5" << "" << R::BothSeparators << "1000,5";
    QTest::newRow("point and comma") << "1.000,5" << "" << R::BothSeparators << "";
    // The point stands in the unit text and not in the number, yet the pair still counts as both
    // separators, ahead of any complaint about the unit.
    QTest::newRow("both, far apart") << "1,5 V.s" << "V" << R::BothSeparators << "";
    QTest::newRow("two commas") << "1,2,3" << "" << R::SeveralSeparators << "";
    QTest::newRow("two points") << "1.000.000" << "" << R::SeveralSeparators << "";
    // A space between digits could be a thousands mark or a slip, so the digits are not joined.
    QTest::newRow("grouped thousands") << "1 000" << "" << R::SpaceInside << "10000";
    QTest::newRow("space after comma") << "2, 5" << "" << R::SpaceInside << "";
    QTest::newRow("2kk") << "2kk" << "" << R::RepeatedPrefix << "2k2";
    QTest::newRow("2k2k") << "2k2k" << "" << R::RepeatedPrefix << "";
    QTest::newRow("4R7k") << "4R7k" << "Ohm" << R::RepeatedPrefix << "";
    // The k already stands for the decimal point, so the one in kOhm is a second prefix, even
    // though "2k2 Ohm" is fine in the same column.
    QTest::newRow("2k2 kOhm") << "2k2 kOhm" << "kOhm" << R::RepeatedPrefix << "";
    QTest::newRow("2kkHz") << "2kkHz" << "MHz" << R::RepeatedPrefix << "";
    // With no unit after it, M can only be another prefix.
    QTest::newRow("2 kM") << "2 kM" << "" << R::RepeatedPrefix << "";
    QTest::newRow("k2") << "k2" << "" << R::MissingDigits << "2k2";
    QTest::newRow("lone k") << "k" << "" << R::MissingDigits << "„k“";
    // M is also the first letter of the column's unit, but without digits there is still no number
    // to scale.
    QTest::newRow("lone M in MOhm") << "M" << "MOhm" << R::MissingDigits << "„M“";
    QTest::newRow("minus k") << "-k" << "" << R::MissingDigits << "";
    QTest::newRow("lone micro sign") << "\u00b5" << "" << R::MissingDigits << "";
    QTest::newRow("R7") << "R7" << "Ohm" << R::MissingDigits << "";
    QTest::newRow("volts in MHz") << "2 V" << "MHz" << R::WrongUnit << "MHz";
    QTest::newRow("hertz in volts") << "2 Hz" << "V" << R::WrongUnit << "„Hz“";
    QTest::newRow("kOhm in MHz") << "2 kOhm" << "MHz" << R::WrongUnit << "MHz";
    // Typed units are strict about letter case, since m and M are different prefixes. Cells are
    // more lenient: readCell() takes "100ma".
    QTest::newRow("letter case of a unit") << "2 mhz" << "MHz" << R::WrongUnit << "MHz";
    QTest::newRow("stray word") << "2 x" << "mA" << R::WrongUnit << "mA";
    QTest::newRow("unit without a column unit") << "5V" << "" << R::WrongUnit << "bez jednotky";
    QTest::newRow("unit in beta") << "5 dB" << "-" << R::WrongUnit << "bez jednotky";
    // Sharing the leading V is not enough; the whole unit has to be the same quantity.
    QTest::newRow("slew rate in V") << "1 V/us" << "V" << R::WrongUnit << "";
    QTest::newRow("V/ss") << "1 V/ss" << "V/us" << R::WrongUnit << "V/us";
    // A dB column takes its unit or a bare number, but no prefix in any of the three places: after
    // the number, before the unit, or as the decimal point.
    QTest::newRow("prefix in dB") << "2k" << "dB" << R::PrefixNotAllowed << "dB";
    QTest::newRow("prefixed dB") << "60 mdB" << "dB" << R::PrefixNotAllowed << "dB";
    QTest::newRow("2k2 in dB") << "2k2" << "dB" << R::PrefixNotAllowed << "dB";
    QTest::newRow("R in volts") << "4R7" << "V" << R::PrefixNotAllowed << "odpor";
    QTest::newRow("R in beta") << "4R7" << "-" << R::PrefixNotAllowed << "odpor";
    QTest::newRow("10R in MHz") << "10R" << "MHz" << R::PrefixNotAllowed << "odpor";
    QTest::newRow("inf") << "inf" << "" << R::NotFinite << "";
    QTest::newRow("minus infinity") << "-Infinity" << "" << R::NotFinite << "";
    QTest::newRow("nan") << "nan" << "V" << R::NotFinite << "";
    QTest::newRow("NaN") << "NaN" << "" << R::NotFinite << "";
    QTest::newRow("overflow") << "1e309" << "" << R::NotFinite << "1,8e308";
    // The number itself fits, but times 1000 it is 1e311, above the largest double of about
    // 1.8e308. The limit therefore applies to the result, as with 1e306 GHz below, which is 1e309
    // in MHz.
    QTest::newRow("overflow by prefix") << "1e308k" << "" << R::NotFinite << "";
    QTest::newRow("frequency in a current column") << "1e3 GHz" << "mA" << R::WrongUnit << "mA";
    QTest::newRow("overflow by conversion") << "1e306 GHz" << "MHz" << R::NotFinite << "";
    QTest::newRow("negative overflow") << "-2e308" << "" << R::NotFinite << "";
    // The exponent has too many digits for an int, so its size must be capped while it is read and
    // not wrap round to a small number.
    QTest::newRow("saturated exponent") << "1e99999999999999999999" << "" << R::NotFinite << "";
    // Would round to 0, so it is refused and not quietly stored as zero; a typed zero is accepted.
    // With a prefix the result counts again: 1e-315p is 1e-327.
    QTest::newRow("underflow") << "1e-400" << "" << R::TooSmall << "";
    QTest::newRow("underflow by prefix") << "1e-315p" << "" << R::TooSmall << "";
    QTest::newRow("letters") << "abc" << "" << R::NotANumber << "";
    QTest::newRow("lone minus") << "-" << "" << R::NotANumber << "";
    QTest::newRow("lone comma") << "," << "" << R::NotANumber << "";
    QTest::newRow("exponent only") << "e5" << "" << R::NotANumber << "";
    QTest::newRow("space after sign") << "- 5" << "" << R::NotANumber << "";
    // The k has taken the place of the decimal point, so there is no room for a separator or, in
    // the next row, an exponent.
    QTest::newRow("2k2 with a comma") << "2k2,5" << "" << R::NotANumber << "";
    QTest::newRow("2k2 with an exponent") << "2k2e3" << "" << R::NotANumber << "";
    QTest::newRow("exponent without digits") << "1e" << "" << R::BadExponent << "1,5e-3";
    QTest::newRow("exponent sign without digits") << "1e+" << "" << R::BadExponent << "";
    // An exponent is a whole number, so the comma is blamed on the exponent and not on the
    // number's own separator.
    QTest::newRow("fractional exponent") << "1e3,5" << "" << R::BadExponent << "";
    // U+0663 is the digit three for QChar::isDigit(), so a reader relying on that would let it in;
    // only 0 to 9 count.
    QTest::newRow("arabic-indic digits") << "\u0663" << "" << R::NotANumber << "";
}

void TestNumberReader::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(NumberRefusal, refusal);
    QFETCH(QString, reasonNames);
    const NumberReading r = readNumber(text, unit);
    // The value should be empty here, so the message reads it with value_or() and not by
    // dereferencing.
    QVERIFY2(!r.accepted(), qPrintable(shown(r.value.value_or(0))));
    QCOMPARE(int(r.refusal), int(refusal));
    // One Czech sentence the caller can show after its own.
    QVERIFY(!r.reason.isEmpty());
    // A reason may also open with the user's own text in Czech quotes, such as „k“, which need not
    // start with a capital.
    QVERIFY2(r.reason.front().isUpper() || r.reason.front() == u'„', qPrintable(r.reason));
    QVERIFY2(r.reason.endsWith(u'.'), qPrintable(r.reason));
    QVERIFY2(r.reason.contains(reasonNames), qPrintable(r.reason));
}

void TestNumberReader::columnUnits()
{
    // Every number column's caption names a unit that the reader knows: the
    // column's own unit text reads back 1 where the column takes unit text.
    QStringList seen;
    for (const Category &c : categories()) {
        for (const Column &col : c.filterRows()) {
            const QString unit = col.unit;
            QVERIFY2(captionUnits.contains(unit), qPrintable(col.label()));
            seen.append(unit);
            // "-" stands for no unit at all, so there is no unit text to write after the 1.
            if (unit != "-") {
                const NumberReading r = readNumber("1 " + unit, unit);
                // Exactly 1, because a column's own unit must convert with a factor of one; a
                // wrong table entry for MHz, say, would give 1000 or 0.001.
                QVERIFY2(r.accepted() && *r.value == 1, qPrintable(col.label() + ": " + r.reason));
            }
        }
    }
    seen.removeDuplicates();
    // Every unit seen was found in captionUnits above, so once duplicates are gone, equal sizes
    // mean that the two lists match and no entry here is without a column.
    QCOMPARE(seen.size(), captionUnits.size());
}

void TestNumberReader::examplesAndHint_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("mustShow");
    QTest::newRow("no unit") << "" << QStringList{"2,5", "1,5e-3", "100n", "2k2", "4R7"};
    // Every unit gets a general row that wants both decimal separators shown; the rows after the
    // loop add the forms peculiar to some of them.
    for (const QString &unit : captionUnits)
        QTest::newRow(qPrintable(unit)) << unit << QStringList{"2,5", "2.5"};
    QTest::newRow("MHz converts") << "MHz" << QStringList{"500 kHz", "500k", "1M5"};
    QTest::newRow("mA converts") << "mA" << QStringList{"100 \u00b5A", "100u", "1m5"};
    QTest::newRow("kOhm converts") << "kOhm" << QStringList{"1 MOhm", "4R7"};
    QTest::newRow("V/us converts") << "V/us" << QStringList{"1 V/ns"};
    QTest::newRow("dB without prefixes") << "dB" << QStringList{"60 dB"};
}

void TestNumberReader::examplesAndHint()
{
    QFETCH(QString, unit);
    QFETCH(QStringList, mustShow);
    const QStringList examples = numberExamples(unit);
    const QString hint = numberHint(unit);
    QVERIFY(hint.startsWith("Zadejte číslo, například "));
    QVERIFY(hint.endsWith('.'));
    for (const QString &shownForm : mustShow)
        QVERIFY2(examples.contains(shownForm), qPrintable(shownForm + " in " + examples.join(" | ")));
    // The hint never shows a form the box would then refuse.
    for (const QString &example : examples) {
        // Each example goes through the real reader with the same unit, so a change to the rules
        // there that outdates an example fails here.
        const NumberReading r = readNumber(example, unit);
        QVERIFY2(r.accepted(), qPrintable(example + ": " + r.reason));
        QVERIFY2(hint.contains(example), qPrintable(hint));
    }
    if (unit == "dB")
        QVERIFY(std::none_of(examples.begin(), examples.end(),
                             [](const QString &e) { return e.contains('k') || e.contains('m'); }));
    QVERIFY(!hint.contains("prázdné"));
    // Allowing an empty box only adds a sentence at the end; the text before it stays the same,
    // and the default hint must not mention emptiness.
    QVERIFY(numberHint(unit, EmptyBox::Allowed).startsWith(hint));
    QVERIFY(numberHint(unit, EmptyBox::Allowed).endsWith("Pole také může zůstat prázdné."));
}

// Pins the text put into a box: a decimal comma, no grouping, and the fewest digits that read back
// to the same double. Plain notation runs from 1e-6 up to just below 1e15, with an exponent
// outside that range. A value that isn't finite gives an empty text.
void TestNumberReader::boxText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 2200.0 << "2200";
    QTest::newRow("fraction") << 2.5 << "2,5";
    QTest::newRow("not given") << -10.0 << "-10";
    QTest::newRow("zero") << 0.0 << "0";
    // The sign of zero is dropped, so roundTrip() compares with == and not by bits.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("one tenth") << 0.1 << "0,1";
    QTest::newRow("negative fraction") << -0.35 << "-0,35";
    // In doubles 0.1 + 0.2 is not the double nearest to 0.3, so a shorter "0,3" would read back as
    // another value.
    QTest::newRow("sum that is not 0,3") << 0.1 + 0.2 << "0,30000000000000004";
    QTest::newRow("smallest plain") << 1e-6 << "0,000001";
    QTest::newRow("below plain") << 1e-7 << "1e-7";
    QTest::newRow("large plain") << 123456789012345.0 << "123456789012345";
    QTest::newRow("above plain") << 1e15 << "1e15";
    QTest::newRow("huge with fraction") << 2.5e20 << "2,5e20";
    QTest::newRow("tiny negative") << -1.5e-9 << "-1,5e-9";
    QTest::newRow("three-digit exponent") << 1e-100 << "1e-100";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "";
}

void TestNumberReader::boxText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numberBoxText(value), text);
}

// The preview groups thousands and puts no-break spaces between groups and before the unit, so a
// line can't break inside a value. The box text has no spaces, since the reader would refuse "2
// 200". The "-" of a unitless column is not shown.
void TestNumberReader::preview_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouped") << 2200.0 << "" << "= 2\u00a0200";
    QTest::newRow("with unit") << 0.5 << "MHz" << "= 0,5\u00a0MHz";
    QTest::newRow("millions and fraction") << 1234567.25 << "kOhm" << "= 1\u00a0234\u00a0567,25\u00a0kOhm";
    QTest::newRow("negative") << -2200.0 << "V" << "= -2\u00a0200\u00a0V";
    QTest::newRow("three digits stay") << 999.0 << "" << "= 999";
    QTest::newRow("no unit for beta") << 150.0 << "-" << "= 150";
    QTest::newRow("extreme") << 1e-7 << "A" << "= 1e-7\u00a0A";
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << "" << "";
}

void TestNumberReader::preview()
{
    QFETCH(double, value);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QCOMPARE(numberPreviewText(value, unit), text);
}

void TestNumberReader::roundTrip_data()
{
    QTest::addColumn<QList<double>>("values");
    const double max = std::numeric_limits<double>::max();
    const double min = std::numeric_limits<double>::min();
    const double denorm = std::numeric_limits<double>::denorm_min();
    QTest::newRow("catalogue values") << QList<double>{-10, 0, -0.0, 0.1, 0.2, 0.3, 2.2, 4.7, 2200, 1.5e6, 99999999,
                                                       0.0047, 1e-6, 1e15, 0.1 + 0.2, 1.0 / 3};
    // Besides the limits of double, these are the neighbours of 1e15 and 1e-6, where the text
    // changes notation. 9007199254740993 is 2^53 + 1, which a double can't hold, so the literal
    // itself becomes 9007199254740992.
    QTest::newRow("extremes") << QList<double>{max, -max, min, -min, denorm, -denorm, std::nextafter(1.0, 2.0),
                                               std::nextafter(1e15, 0.0), std::nextafter(1e-6, 0.0),
                                               std::nextafter(1e-6, 1.0), 9007199254740993.0};
    QList<double> powers;
    for (int e = -323; e <= 308; ++e) {
        for (const double v : {std::pow(10.0, e), -3 * std::pow(10.0, e), std::nextafter(std::pow(10.0, e), max)}) {
            // Drops results beyond the range: at e = 308 the middle value would be -3e308, which
            // is minus infinity and has no box text.
            if (std::isfinite(v))
                powers << v;
        }
    }
    QTest::newRow("powers of ten and neighbours") << powers;
    QRandomGenerator random(20260512);
    QList<double> bits;
    // Random bits spread over all exponents, so tiny and huge values come up as often as ordinary
    // ones. Patterns that are infinite or NaN are dropped, which is why the loop counts the list
    // and not the draws.
    while (bits.size() < 20000) {
        const double v = std::bit_cast<double>(random.generate64());
        if (std::isfinite(v))
            bits << v;
    }
    QTest::newRow("random bit patterns") << bits;
    QList<double> decimals;
    // A whole number from -1000000 to 1000000 times a power of ten from -12 to 12, close to what
    // people type; for example 47 and -1 give about 4.7.
    for (int i = 0; i < 20000; ++i)
        decimals << (int(random.bounded(2000001)) - 1000000) * std::pow(10.0, int(random.bounded(25)) - 12);
    QTest::newRow("random short decimals") << decimals;
}

void TestNumberReader::roundTrip()
{
    QFETCH(QList<double>, values);
    for (const double x : values) {
        const QString text = numberBoxText(x);
        // The reader would take a point or a plus sign as well, so the form has to be checked
        // apart from the reading.
        QVERIFY2(!text.contains('.') && !text.contains('+') && !text.contains(' '), qPrintable(text));
        // A box text holds no prefix or unit, so every column reads it alike.
        // (Equal as numbers: -0 is written as 0.)
        for (const QString &unit : QStringList{"", "MHz", "dB"}) {
            const NumberReading r = readNumber(text, unit);
            QVERIFY2(r.accepted(), qPrintable(text + ": " + r.reason));
            QVERIFY2(*r.value == x, qPrintable(text + " read " + shown(*r.value) + ", was " + shown(x)));
        }
    }
}

// Cells of spreadsheets and distributors' exports: each number through the
// same reader, around it the forms such files write.
void TestNumberReader::cells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    // The unit from the table's header, used only when the cell names none.
    QTest::addColumn<QString>("assumed");
    // Which end of a range is kept: true for the upper, false for the lower.
    QTest::addColumn<bool>("upper");
    // True for a supply column, where "±" means the whole distance between the rails.
    QTest::addColumn<bool>("span");
    QTest::addColumn<double>("value");  // NaN: not given
    QTest::addColumn<bool>("several");  // a range or list was read

    // Stands for a cell without a value; cells() tests it with isnan(), as NaN equals nothing,
    // itself included.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // A unit and a prefix, converted into the column's.
    QTest::newRow("volts") << "45 V" << "V" << "" << false << false << 45.0 << false;
    QTest::newRow("milliwatts in W") << "625 mW" << "W" << "" << false << false << 0.625 << false;
    QTest::newRow("micro sign slew") << "0.3 V/\u00b5s" << "V/us" << "" << false << false << 0.3 << false;
    QTest::newRow("kilovolt per us") << "1.2 kV/us" << "V/us" << "" << false << false << 1200.0 << false;
    QTest::newRow("shouted second") << "13 V/uS" << "V/us" << "" << false << false << 13.0 << false;
    QTest::newRow("GHz in MHz") << "1.2 GHz" << "MHz" << "" << false << false << 1200.0 << false;
    QTest::newRow("glued unit") << "300MHz" << "MHz" << "" << false << false << 300.0 << false;
    QTest::newRow("milliamps in A") << "100 mA" << "A" << "" << false << false << 0.1 << false;
    // Cells forgive letter case where the typed box doesn't, because exports write units as they
    // please: here "ma", above "uS", below "K" for kilo.
    QTest::newRow("lower case unit") << "100ma" << "A" << "" << false << false << 0.1 << false;
    QTest::newRow("kilo as K") << "10K" << "Ohm" << "" << false << false << 10000.0 << false;
    QTest::newRow("ohm sign") << "10 k\u03a9" << "kOhm" << "" << false << false << 10.0 << false;
    QTest::newRow("ohms") << "5 Ohms" << "Ohm" << "" << false << false << 5.0 << false;
    QTest::newRow("VDC") << "36 VDC" << "V" << "" << false << false << 36.0 << false;
    QTest::newRow("decimal comma") << "2,5 W" << "W" << "" << false << false << 2.5 << false;
    QTest::newRow("schematic form") << "2k2" << "Ohm" << "" << false << false << 2200.0 << false;
    // Conditions, notes and qualifiers around the value.
    QTest::newRow("gain at conditions") << "110 @ 2mA, 5V" << "-" << "" << false << false << 110.0 << false;
    // All from the "@" on is set aside before reading, so the mA and the comma in the conditions
    // neither clash with the V column nor look like a list. 600 mV gives 0.6.
    QTest::newRow("saturation at conditions") << "600mV @ 5mA, 100mA" << "V" << "" << false << false << 0.6 << false;
    QTest::newRow("note in parentheses") << "200mA (Ta)" << "A" << "" << false << false << 0.2 << false;
    QTest::newRow("channels note") << "1.4mA (x2 Channels)" << "mA" << "" << false << false << 1.4 << false;
    QTest::newRow("typ.") << "typ. 13" << "-" << "" << false << false << 13.0 << false;
    QTest::newRow("max before") << "max 45 V" << "V" << "" << false << false << 45.0 << false;
    // The bound itself is kept and the comparison sign dropped.
    QTest::newRow("less than") << "< 1 mA" << "mA" << "" << false << false << 1.0 << false;
    QTest::newRow("min after") << "110 min" << "-" << "" << false << false << 110.0 << false;
    // Ranges: the end the column keeps; a unit written once serves both.
    QTest::newRow("tilde, lower end") << "110 ~ 800" << "-" << "" << false << false << 110.0 << true;
    QTest::newRow("to, upper end") << "110 to 800" << "-" << "" << true << false << 800.0 << true;
    QTest::newRow("až, unit once") << "4,5 až 36 V" << "V" << "" << true << false << 36.0 << true;
    // The dash after a unit separates two ends and is not the sign of the second, so the upper end
    // is 5.5 and not -5.5.
    QTest::newRow("dash between units") << "2.7V-5.5V" << "V" << "" << true << false << 5.5 << true;
    QTest::newRow("dash between numbers") << "100-300" << "-" << "" << false << false << 100.0 << true;
    QTest::newRow("range then conditions") << "20 ~ 70 @ 4A, 4V" << "-" << "" << false << false << 20.0 << true;
    // The minus belongs to the exponent; splitting there would leave "1e" and "3 V".
    QTest::newRow("exponent is no range") << "1e-3 V" << "V" << "" << false << false << 0.001 << false;
    // Signs: magnitudes, and a supply's span between the rails.
    QTest::newRow("negative rating") << "-45 V" << "V" << "" << false << false << 45.0 << false;
    QTest::newRow("sign apart") << "- 45 V" << "V" << "" << false << false << 45.0 << false;
    QTest::newRow("negative current") << "-23A (Tc)" << "A" << "" << false << false << 23.0 << false;
    QTest::newRow("plus-minus current") << "\u00b115 mA" << "mA" << "" << false << false << 15.0 << false;
    // The one bare negative that keeps its sign, because -10 is the catalogue's own mark for a
    // value not given. With a unit, as in "-45 V", a minus is dropped.
    QTest::newRow("catalogue's -10 stays") << "-10" << "V" << "" << false << false << -10.0 << false;
    // With span set, ±18 V reaches from -18 to 18, which is 36. Without it, as for the ±15 mA
    // above, the same sign gives just 15.
    QTest::newRow("supply plus-minus") << "\u00b118V" << "V" << "" << true << true << 36.0 << false;
    QTest::newRow("supply +/-") << "+/- 15 V" << "V" << "" << true << true << 30.0 << false;
    // The span is written out and repeated as ±18 in the note; the result stays 36 and isn't
    // doubled again, but counts as several values.
    QTest::newRow("supply with its span") << "36 V (\u00b118 V)" << "V" << "" << true << true << 36.0 << true;
    // Both halves agree: a single supply up to 32 V, or ±16 V, which spans 32 V as well.
    QTest::newRow("supply list") << "3V ~ 32V, \u00b11.5V ~ 16V" << "V" << "" << true << true << 32.0 << true;
    // A "±" before the first end holds for the second too, so the upper end of 18 becomes 36.
    QTest::newRow("supply range plus-minus") << "\u00b12V ~ 18V" << "V" << "" << true << true << 36.0 << true;
    QTest::newRow("supply dots") << "\u00b12...18V DC" << "V" << "" << true << true << 36.0 << true;
    QTest::newRow("supply plain") << "5,5 V" << "V" << "" << true << true << 5.5 << false;
    // A number without a unit is in the header's.
    QTest::newRow("header's unit") << "100" << "A" << "mA" << false << false << 0.1 << false;
    // The header's mA must not be applied over the cell's own A, which would give 0.0001.
    QTest::newRow("cell's unit wins") << "0,1 A" << "A" << "mA" << false << false << 0.1 << false;
    QTest::newRow("header's milliwatts") << "500" << "W" << "mW" << false << false << 0.5 << false;
    QTest::newRow("units row's brackets") << "45" << "V" << "[V]" << false << false << 45.0 << false;
    QTest::newRow("dimensionless header") << "110" << "-" << "-" << false << false << 110.0 << false;
    // Not given.
    for (const char *mark : {"", "  ", "-", "\u2014", "\u2013", "N/A", "n/a", "?", "NA"})
        QTest::newRow(qPrintable(QStringLiteral("not given „%1“").arg(QString::fromUtf8(mark))))
            << QString::fromUtf8(mark) << "V" << "" << false << false << none << false;
}

void TestNumberReader::cells()
{
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(QString, assumed);
    QFETCH(bool, upper);
    QFETCH(bool, span);
    QFETCH(double, value);
    QFETCH(bool, several);
    const CellReading r = readCell(text, {unit, assumed, upper ? RangeEnd::Upper : RangeEnd::Lower, span});
    // A cell without a value has nothing more to compare, so the test ends before value and span
    // are looked at.
    if (std::isnan(value)) {
        QCOMPARE(r.kind, CellReading::Kind::NotGiven);
        return;
    }
    QVERIFY2(r.kind == CellReading::Kind::Value, qPrintable(r.reason));
    QVERIFY2(sameDouble(r.value, value), qPrintable(shown(r.value)));
    // The span is set exactly when the cell held more than one value, so a caller can tell that a
    // choice was made.
    QCOMPARE(r.span.has_value(), several);
}

// Cells that hold text but no usable number. They must come out as Refused and not as NotGiven, so
// that the loss can be reported to the user; only empty cells and marks such as "-" or "N/A" count
// as not given.
void TestNumberReader::cellsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a word") << "Obsolete" << "V" << "„Obsolete“: Hodnota musí začínat číslem.";
    // The dash inside a word must not turn the cell into a range.
    QTest::newRow("a sub-type") << "N-Channel" << "A" << "„N-Channel“";
    QTest::newRow("another quantity") << "45 mA" << "V" << "není jednotka tohoto pole";
    QTest::newRow("three ends") << "1 ~ 2 ~ 3" << "-" << "jen dvě meze";
    // With the conditions set aside nothing is left, which differs from an empty cell: something
    // was written, but no value.
    QTest::newRow("conditions alone") << "@ 5V" << "V" << "chybí hodnota";
    QTest::newRow("a note alone") << "(Ta)" << "V" << "jen poznámka";
    QTest::newRow("a prefix in dB") << "1k" << "dB" << "bez předpony";
    QTest::newRow("both separators") << "1,000.5" << "V" << "čárku i tečku";
}

void TestNumberReader::cellsRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(QString, reason);
    const CellReading r = readCell(text, {unit, {}, RangeEnd::Lower, false});
    QCOMPARE(r.kind, CellReading::Kind::Refused);
    QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
}

// Any value the box writes comes back from a cell in the forms exports use:
// with its unit and conditions, a note, as a range's kept end, as half a
// supply written with "±".
void TestNumberReader::cellRoundTrip()
{
    QRandomGenerator random(20260601);
    for (int i = 0; i < 5000; ++i) {
        const double v = (int(random.bounded(2000001)) - 1000000) * std::pow(10.0, int(random.bounded(25)) - 12);
        const double magnitude = std::fabs(v);
        const QString box = numberBoxText(v);
        for (const QString &unit : captionUnits) {
            // "-" has no unit text, and dB is left out here so that the range below is also tried
            // without a unit in that column; withUnit adds it back for the other forms.
            const QString spelled = unit == "-" || unit == "dB" ? QString() : " " + unit;
            const QString withUnit = unit == "dB" ? box + " dB" : box + spelled;
            const CellRules rules{unit, {}, RangeEnd::Lower, false};
            for (const QString &text : {withUnit + " @ 2mA, 5V", withUnit + " (Ta)", "typ. " + withUnit}) {
                const CellReading r = readCell(text, rules);
                // A bare -10 is the catalogue's own not-given value and stays.
                const double expected = v == -10 && spelled.isEmpty() && unit != "dB" ? v : magnitude;
                QVERIFY2(r.kind == CellReading::Kind::Value && r.value == expected,
                         qPrintable(text + " in " + unit + ": " + shown(r.value) + " " + r.reason));
            }
            // -10 is left out of the range check because it means not given, so there is no
            // magnitude to expect.
            if (v == -10)
                continue;
            // Twice the magnitude plus 1 is larger than the magnitude, so the box value is the
            // lower end, which the rules keep. For -3 in volts the cell is "-3 ~ 7 V" and must
            // give 3, with the unit written only once.
            const QString other = numberBoxText(magnitude * 2 + 1);
            const CellReading range = readCell(box + " ~ " + other + spelled, rules);
            QVERIFY2(range.accepted() && range.value == std::min(magnitude, std::fabs(magnitude * 2 + 1)),
                     qPrintable(box + " ~ " + other + ": " + range.reason));
        }
        // Halving and doubling a double of this size is exact, so == is fair here: 5 is written as
        // "±2,5 V" and must come back as 5.
        const double half = magnitude / 2;
        const CellReading supply = readCell("\u00b1" + numberBoxText(half) + " V", {"V", {}, RangeEnd::Upper, true});
        QVERIFY2(supply.accepted() && supply.value == half * 2, qPrintable(numberBoxText(half)));
    }
}

// Each row gives a unit as a table might write it, its tidy spelling, and whether it can be
// converted into the column's unit. Both functions get the raw text, so unitFits() must cope with
// the odd spellings itself.
void TestNumberReader::units_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("fits");
    QTest::newRow("mA in A") << "mA" << "mA" << "A" << true;
    QTest::newRow("lower case") << "ma" << "mA" << "A" << true;
    QTest::newRow("kohm") << "kohm" << "kOhm" << "kOhm" << true;
    QTest::newRow("K ohms in Ohm") << "KOhms" << "kOhm" << "Ohm" << true;
    QTest::newRow("MHZ") << "MHZ" << "MHz" << "MHz" << true;
    // The brackets stay in the canonical text, yet the unit is still recognised as a frequency
    // that fits MHz.
    QTest::newRow("bracketed GHz") << "[GHz]" << "[GHz]" << "MHz" << true;
    QTest::newRow("V/uS") << "V/uS" << "V/us" << "V/us" << true;
    QTest::newRow("VDC") << "VDC" << "V" << "V" << true;
    QTest::newRow("dash for beta") << "-" << "-" << "-" << true;
    QTest::newRow("another quantity") << "mA" << "mA" << "V" << false;
    // A header word that is no unit comes back as it was and fits no column.
    QTest::newRow("no unit") << "Max" << "Max" << "V" << false;
    // A prefix is put in its usual letter case, but without a unit after it there is nothing to
    // convert.
    QTest::newRow("a bare prefix") << "K" << "k" << "Ohm" << false;
}

void TestNumberReader::units()
{
    QFETCH(QString, written);
    QFETCH(QString, canonical);
    QFETCH(QString, column);
    QFETCH(bool, fits);
    QCOMPARE(canonicalUnit(written), canonical);
    QCOMPARE(unitFits(written, column), fits);
}

QTEST_GUILESS_MAIN(TestNumberReader)
#include "tst_numberreader.moc"
