/*
 * Feeds literal header texts, cell texts and mapping files, along with whole fixture tables, to
 * the guessing code and compares the answers with values written out by hand. A fixture goes
 * through sniff, Table and sampleOf into a Sample, from which guessCategory and guessMapping work;
 * shown() then flattens the mapping into text lines, so a mismatch can be read as a difference of
 * two lists. The mapping-file tests start from a guessed mapping or from literal text and check
 * what readMappingFile gives back or refuses. Each _data slot declares the columns that its
 * namesake fetches, so names and types must change in both together.
 */
#include "category.h"
#include "tablefile.h"
#include "tableguess.h"
#include "tablemapping.h"
#include "transfererror.h"

#include <QtTest>

using namespace partanex;
using namespace partanex::tableguess;

// Which column of a table is which: the headers' words, the guesses for
// the shapes real exports and lab sheets have, the sub-types and flags read
// from their words, and the mapping file that keeps a choice.
class TestTableGuess : public QObject
{
    Q_OBJECT

private slots:
    void headers_data();
    void headers();
    void guessesFixtures_data();
    void guessesFixtures();
    void subTypes_data();
    void subTypes();
    void flags_data();
    void flags();
    void mappingFileRoundTrip();
    void mappingFileByNameAndNumber();
    void mappingFileRefusals_data();
    void mappingFileRefusals();
};

namespace {

// The headers travel with the sample because a TableMapping holds column positions, not texts:
// shown() and the mapping-file functions need the same list in the same order to turn a position
// back into a header.
struct Fixture {
    QStringList headers;
    Sample sample;
};

Fixture fixture(const QString &name)
{
    // QFINDTESTDATA yields an empty string when it finds no such file, so a misspelt fixture name
    // surfaces in the reading code below rather than here.
    const QString path = QFINDTESTDATA(QStringLiteral("tableimport/") + name);
    const tablefile::Format format = tablefile::sniff(path);
    tablefile::Table table(path, format);
    QList<QStringList> rows;
    tablefile::Record r;
    // The size is tested before next(), so after 50 records the loop ends without reading a 51st;
    // a shorter table ends it when next() returns false.
    while (rows.size() < 50 && table.next(r)) {
        QStringList fields;
        for (const tablefile::Field &f : r.fields)
            fields << f.text;
        rows << fields;
    }
    return {table.headers(), sampleOf(table.headers(), table.units(), rows)};
}

// "column=header" for every mapped column, "+description=header" for each
// ticked one: what a user reads off the grid.
QStringList shown(const TableMapping &m, const QStringList &headers)
{
    // The order of the lines is part of the result, as QCOMPARE on lists is order sensitive: first
    // the category's columns in their own order, then the extra sub-type source, then the
    // description parts as the mapping lists them. Expected lists must follow it.
    QStringList lines;
    for (int i = 0; i < m.category->columns.size(); ++i) {
        // Always is tested before the range, so it can't be used as a position in the headers.
        // Other negative values add no line, which is how an unmapped column shows: by its
        // absence.
        const int s = m.source(i);
        if (s == TableMapping::Always)
            lines << m.category->columns[i].name + "=always";
        else if (s >= 0)
            lines << m.category->columns[i].name + "=" + headers[s];
    }
    // A second table column can help to decide the sub-type. For digikey-ut.csv this adds
    // "subtype+=Description" beside the ordinary "Typ=FET Type".
    if (m.subTypeExtra >= 0)
        lines << "subtype+=" + headers[m.subTypeExtra];
    for (const int s : m.descriptionParts)
        lines << "+description=" + headers[s];
    return lines;
}

// Expected lines for six flags that are read from one and the same table column. They stand in the
// order shown() gives them, ahead of the supply() lines, so a row that uses both must add usage()
// first.
QStringList usage(const QString &source)
{
    QStringList lines;
    for (const char *flag : {"High_speed", "High_Zin", "Hi_accuracy", "Low_noise", "Low_power", "Other"})
        lines << QString::fromLatin1(flag) + "=" + source;
    return lines;
}

// Both supply flags take the same source column; which of the two holds is decided later from each
// cell's text, as the flags() rows show.
QStringList supply(const QString &source)
{
    return {"Sym=" + source, "Nesym=" + source};
}

} // namespace

// The expected words are in lower case, without accents, and with punctuation reduced to single
// spaces. An empty unit means that the header names none.
void TestTableGuess::headers_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("unit");
    QTest::newRow("unit in brackets") << "Ic [mA]" << "ic" << "mA";
    // Text from the "@" on is dropped, so the Ic and Vce of the test conditions can't be mistaken
    // for what the column holds. The bracketed hFE is no unit and stays among the words.
    QTest::newRow("conditions left out") << "DC Current Gain (hFE) (Min) @ Ic, Vce" << "dc current gain hfe min" << "";
    // The sign right after a symbol becomes a word; otherwise Rin+ and Rin- would both read "rin"
    // and could not be told apart. In the "Collector- Emitter" row below, the dash is a mere
    // separator.
    QTest::newRow("plus of a symbol") << "Rin+[kOhm]" << "rin plus" << "kOhm";
    QTest::newRow("minus of a symbol") << "Rin-[Ohm]" << "rin minus" << "Ohm";
    QTest::newRow("dash between words") << "Collector- Emitter Voltage VCEO Max" << "collector emitter voltage vceo max"
                                        << "";
    QTest::newRow("unit after a slash") << "fT/MHz" << "ft" << "MHz";
    QTest::newRow("unit after a space") << "Ptot mW" << "ptot" << "mW";
    QTest::newRow("accents") << "Napětí kolektor–emitor" << "napeti kolektor emitor" << "";
    QTest::newRow("no unit in parentheses") << "Voltage - Supply, Single/Dual (±)" << "voltage supply single dual" << "";
    // Inside square brackets a lone dash counts as the unit itself, unlike the dashes above, which
    // become "minus" or a space.
    QTest::newRow("dimensionless") << "Beta[-]" << "beta" << "-";
    QTest::newRow("the catalogue's caption") << "Uce max[V]" << "uce max" << "V";
    QTest::newRow("the catalogue's column") << "Max_proud_kolektorem" << "max proud kolektorem" << "";
}

void TestTableGuess::headers()
{
    QFETCH(QString, header);
    QFETCH(QString, words);
    QFETCH(QString, unit);
    const HeaderInfo h = readHeader(header);
    QCOMPARE(h.words, words);
    QCOMPARE(h.unit, unit);
}

// Each expected list is complete: a category column that it leaves out must stay unmapped. The
// CFOA row, for instance, has no usage() lines, so a guess for any of those flags would fail it.
void TestTableGuess::guessesFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("Digi-Key BT") << "digikey-bt.csv" << "BT"
                                 << QStringList{"Nazev_soucastky=Mfr Part #",
                                                "Max_napeti_CE=Voltage - Collector Emitter Breakdown (Max)",
                                                "Tranzitni_kmitocet=Frequency - Transition",
                                                "Max_proud_kolektorem=Current - Collector (Ic) (Max)",
                                                "Max_vykonova_ztrata=Power - Max",
                                                "Proudovy_zes_cinitel=DC Current Gain (hFE) (Min) @ Ic, Vce",
                                                "Popis=Description", "Polarita=Transistor Type",
                                                "+description=Package / Case", "+description=Mfr"};
    // Description serves twice here, as Popis and as the extra source for the sub-type.
    // "N-Channel" alone settles no UT item, while a text such as "N-Channel JFET N-CH 25V 350MW
    // TO92" does; see the subTypes() rows.
    QTest::newRow("Digi-Key UT") << "digikey-ut.csv" << "UT"
                                 << QStringList{"Nazev_soucastky=Mfr Part #",
                                                "Napeti_drain_source=Drain to Source Voltage (Vdss)",
                                                "Proud_Id=Current - Continuous Drain (Id) @ 25°C",
                                                "Max_vykonova_ztrata=Power Dissipation (Max)", "Popis=Description",
                                                "Typ=FET Type", "subtype+=Description", "+description=Package / Case",
                                                "+description=Mfr"};
    QTest::newRow("Digi-Key OA") << "digikey-oa.csv" << "OA"
                                 << QStringList{"Nazev_soucastky=Mfr Part #", "Sirka_pasma=Gain Bandwidth Product",
                                                "Rychlost_prebehu=Slew Rate",
                                                "Napajeci_napeti=Voltage - Supply, Single/Dual (±)",
                                                "Proudovy_odber=Current - Supply", "Popis=Description"}
                                        + usage("Amplifier Type") + supply("Voltage - Supply, Single/Dual (±)")
                                        + QStringList{"+description=Package / Case", "+description=Mfr"};
    // The voltage and the two supply flags come from different headers here, whereas in the
    // Digi-Key OA and TME rows one header serves all three.
    QTest::newRow("Mouser CFOA") << "mouser-cfoa.csv" << "CFOA"
                                 << QStringList{"Nazev_soucastky=Mfr. Part #", "Sirka_pasma=3 dB Bandwidth",
                                                "Rychlost_prebehu=SR - Slew Rate",
                                                "Napajeci_napeti=Supply Voltage - Max", "Popis=Description"}
                                        + supply("Dual Supply Voltage")
                                        + QStringList{"+description=Package / Case", "+description=Manufacturer"};
    QTest::newRow("TME TA, tabs") << "tme-ta.txt" << "TA"
                                  << QStringList{"Nazev_soucastky=Manufacturer part no.", "Sirka_pasma=Bandwidth",
                                                 "Vystupni_proud=Output current", "Napajeci_napeti=Supply voltage"}
                                         + supply("Supply voltage")
                                         + QStringList{"+description=Case", "+description=Manufacturer"};
    QTest::newRow("Czech Excel OA") << "excel-cz-oa.csv" << "OA"
                                    << QStringList{"Nazev_soucastky=Název", "Zesileni=Zesílení [dB]",
                                                   "Sirka_pasma=GBW [MHz]", "Rychlost_prebehu=SR [V/µs]",
                                                   "Napajeci_napeti=Napájení [V]", "Proudovy_odber=Odběr [mA]",
                                                   "Popis=Poznámka"}
                                           + usage("Použití") + supply("Napájení sym./nesym.")
                                           + QStringList{"+description=Pouzdro"};
    // These headers carry no units; the sample gets them separately through table.units(). "Typ"
    // is the part's name in this sheet, because the polarity has a column of its own, "NPN/PNP".
    QTest::newRow("lab sheet with units row") << "lab-bt-units.csv" << "BT"
                                              << QStringList{"Nazev_soucastky=Typ", "Max_napeti_CE=UCEOmax",
                                                             "Tranzitni_kmitocet=fT", "Max_proud_kolektorem=ICmax",
                                                             "Max_vykonova_ztrata=PTOT", "Proudovy_zes_cinitel=hFEmin",
                                                             "Polarita=NPN/PNP", "+description=Pouzdro"};
}

void TestTableGuess::guessesFixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    const Fixture f = fixture(file);
    // The mapping below is guessed for the expected code, not for the guessed one. A wrong
    // category still ends the row here, since a failed QCOMPARE returns from the function.
    QCOMPARE(guessCategory(f.sample).code, code);
    QCOMPARE(shown(guessMapping(category(code), f.sample), f.headers), expected);
}

// A text must point to exactly one item of the category. "2 NPN (Dual)" names one type and gives
// NPN; "NPN, PNP" names two and gives none, rather than the first.
void TestTableGuess::subTypes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("item");  // empty: none
    QTest::newRow("NPN") << "BT" << "NPN" << "NPN";
    QTest::newRow("Darlington") << "BT" << "PNP - Darlington" << "PNP";
    QTest::newRow("lower case") << "BT" << "npn" << "NPN";
    QTest::newRow("dual") << "BT" << "2 NPN (Dual)" << "NPN";
    QTest::newRow("complementary pair") << "BT" << "NPN, PNP" << "";
    QTest::newRow("a channel in BT") << "BT" << "N-Channel" << "";
    // A UT item needs both a channel and a kind of transistor: "N-Channel" with "MOSFET" gives
    // N-MOSFET, with "JFET" it gives N-FET. The rows with a channel alone, with "Si" or with both
    // channels therefore expect none.
    QTest::newRow("Digi-Key MOSFET") << "UT" << "N-Channel MOSFET (Metal Oxide)" << "N-MOSFET";
    QTest::newRow("P-channel MOSFET") << "UT" << "P-Channel MOSFET (Metal Oxide)" << "P-MOSFET";
    QTest::newRow("JFET by its description") << "UT" << "N-Channel JFET N-CH 25V 350MW TO92" << "N-FET";
    QTest::newRow("the catalogue's item") << "UT" << "P-FET" << "P-FET";
    QTest::newRow("Czech channel") << "UT" << "N-kanál MOSFET" << "N-MOSFET";
    QTest::newRow("a channel alone") << "UT" << "N-Channel" << "";
    QTest::newRow("Mouser's technology") << "UT" << "1 N-Channel Si" << "";
    QTest::newRow("both channels") << "UT" << "N and P-Channel MOSFET" << "";
    QTest::newRow("no sub-type in OA") << "OA" << "NPN" << "";
}

void TestTableGuess::subTypes()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QString, item);
    // A missing result becomes a null QString, which compares equal to the empty text in the data,
    // so "no item" needs no column of its own.
    QCOMPARE(recognisedSubType(category(code), text).value_or(QString()), item);
}

// The rows go in pairs where two flags could be confused: the same text is tried on both, once
// where the flag must hold and once where it must not.
void TestTableGuess::flags_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("holds");
    QTest::newRow("J-FET is high Zin") << "High_Zin" << "J-FET" << true;
    QTest::newRow("general purpose is not") << "High_Zin" << "General Purpose" << false;
    QTest::newRow("general purpose is other") << "Other" << "General Purpose" << true;
    QTest::newRow("J-FET is not other") << "Other" << "J-FET" << false;
    QTest::newRow("audio") << "Low_noise" << "Audio, Low Noise" << true;
    QTest::newRow("zero drift") << "Hi_accuracy" << "Zero-Drift" << true;
    QTest::newRow("Czech low power") << "Low_power" << "úsporný" << true;
    QTest::newRow("video") << "High_speed" << "Video" << true;
    QTest::newRow("dual supply") << "Sym" << "±3.5V ~ 18V" << true;
    QTest::newRow("dual supply only") << "Nesym" << "±3.5V ~ 18V" << false;
    // Each range in a list counts by itself: "3V ~ 32V" sets Nesym and "±1.5V ~ 16V" sets Sym, so
    // one cell can set both flags.
    QTest::newRow("both: symmetric") << "Sym" << "3V ~ 32V, ±1.5V ~ 16V" << true;
    QTest::newRow("both: single") << "Nesym" << "3V ~ 32V, ±1.5V ~ 16V" << true;
    QTest::newRow("single supply") << "Nesym" << "1.8V ~ 5.5V" << true;
    QTest::newRow("single is no dual") << "Sym" << "1.8V ~ 5.5V" << false;
    QTest::newRow("Czech symmetric") << "Sym" << "symetrické" << true;
    QTest::newRow("Czech asymmetric") << "Nesym" << "nesymetrické" << true;
    // "nesymetrické" contains "symetrické", so a plain substring search would wrongly set Sym as
    // well.
    QTest::newRow("asymmetric is no symmetric") << "Sym" << "nesymetrické" << false;
    // From here on the cells hold bare marks instead of words: "a", "ano", "x" and "1" set
    // whichever flag the column is mapped to, while "ne", an empty cell and a dash leave it unset.
    QTest::newRow("a") << "Sym" << "a" << true;
    QTest::newRow("ano") << "Low_noise" << "ano" << true;
    QTest::newRow("x") << "Nesym" << "x" << true;
    QTest::newRow("1") << "High_speed" << "1" << true;
    QTest::newRow("ne") << "Sym" << "ne" << false;
    QTest::newRow("empty") << "Sym" << "" << false;
    QTest::newRow("dash") << "Other" << "-" << false;
}

void TestTableGuess::flags()
{
    QFETCH(QString, flag);
    QFETCH(QString, text);
    QFETCH(bool, holds);
    // The result of column() is dereferenced at once, so a flag named in the data must be a column
    // of OA.
    QCOMPARE(flagHolds(*category("OA").column(flag), text), holds);
}

void TestTableGuess::mappingFileRoundTrip()
{
    // This fixture's mapping uses the rarer parts too, an extra sub-type source and two
    // description parts; the two labels set below pair with those parts in order.
    const Fixture f = fixture("digikey-ut.csv");
    TableMapping m = guessMapping(category("UT"), f.sample);
    m.subTypeValues.insert("N-Channel -", "N-FET");
    // The key contains the same "=" that parts key from value in the file, and the key above ends
    // in a dash after a space. Both must come back unchanged.
    m.subTypeValues.insert("odd = text", TableMapping::keepText());
    // assumedUnits is keyed by the position of the category's column, not by that of the table's
    // column, hence the lookup in columnNames().
    m.assumedUnits[int(category("UT").columnNames().indexOf("Proud_Id"))] = "mA";
    // A label of the user's own, and one that follows its header.
    m.descriptionLabels = QStringList{"Skříň", ""};
    const tablefile::Format format{tablefile::Encoding::Windows1250, false, QLatin1Char('\t')};
    const QString text = writeMappingFile(m, f.headers, format);
    const MappingFile back = readMappingFile(text, f.headers);
    // Checked ahead of the mapping, so that when a line was not understood, the failure prints the
    // warnings themselves.
    QVERIFY2(back.warnings.isEmpty(), qPrintable(back.warnings.join('\n')));
    QCOMPARE(back.mapping, m);
    QCOMPARE(back.encoding, tablefile::Encoding::Windows1250);
    QCOMPARE(back.separator, QChar('\t'));
}

void TestTableGuess::mappingFileByNameAndNumber()
{
    // Headers are found exactly, then without case, accents and punctuation,
    // or by number; what the table lacks is a warning, not a failure.
    const QStringList headers{"Part", "U CE (V)", "Typ", "Ostatní"};
    // Positions count from one, so "#1" is "Part". The category is given by its name here, where
    // the refusal rows use its code, and the column name max_napeti_ce matches despite its case.
    const MappingFile f = readMappingFile("; a comment\n"
                                          "[table]\ncategory = Bipolarni_tranzistory\n"
                                          "[columns]\n"
                                          "Nazev_soucastky = #1\n"
                                          "max_napeti_ce = u ce (v)\n"
                                          "Polarita = Typ\n"
                                          "Tranzitni_kmitocet = fT [MHz]\n"
                                          "Popis = always\n"
                                          "[description]\nDruh = Ostatni\n"
                                          "[subtypes]\nNPN Darlington = npn\nodd = LED\n",
                                          headers);
    const Category &bt = category("BT");
    QCOMPARE(f.mapping.category, &bt);
    // The columns whose lines caused warnings are absent here: such a line costs its own entry and
    // leaves the others in force.
    QCOMPARE(shown(f.mapping, headers),
             (QStringList{"Nazev_soucastky=Part", "Max_napeti_CE=U CE (V)", "Polarita=Typ", "+description=Ostatní"}));
    QCOMPARE(f.mapping.descriptionLabels, QStringList{"Druh"});
    // The file says "npn"; what is stored is the category's own spelling.
    QCOMPARE(f.mapping.subTypeValues.value("NPN Darlington"), QString("NPN"));
    QCOMPARE(f.warnings.size(), 3);  // fT not in the table, "always" for a number, LED no type
    QVERIFY2(f.warnings.join('\n').contains("fT [MHz]"), qPrintable(f.warnings.join('\n')));
}

// The reasons are fragments of the message, enough to tell one refusal from another without fixing
// its whole wording.
void TestTableGuess::mappingFileRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("forBT");  // the caller asks for a mapping of BT
    QTest::addColumn<QString>("reason");
    QTest::newRow("no category") << "[columns]\nNazev_soucastky = Part\n" << false << "neudává kategorii";
    QTest::newRow("unknown category") << "[table]\ncategory = LED\n" << false << "neznámou kategorii „LED“";
    // Lines are counted from one through the whole text, section headers included: [table],
    // category, [columns], and then the faulty line as the fourth.
    QTest::newRow("no key and value") << "[table]\ncategory = BT\n[columns]\njust text\n" << false << "řádek 4";
    QTest::newRow("another category than asked") << "[table]\ncategory = OA\n" << true
                                                 << "pro kategorii OA, ne pro BT";
}

void TestTableGuess::mappingFileRefusals()
{
    QFETCH(QString, text);
    QFETCH(bool, forBT);
    QFETCH(QString, reason);
    try {
        readMappingFile(text, {"Part"}, forBT ? &category("BT") : nullptr);
        // QFAIL records the failure and returns; it throws nothing that the catch below could take
        // for a refusal.
        QFAIL("accepted");
    } catch (const TransferError &e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

// Runs under a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTableGuess)
#include "tst_tableguess.moc"
