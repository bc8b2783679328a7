/*
 * Supplies the expected outcome of importing each fixture table and the means to compare it with
 * what a catalogue really holds. The expected rows are literal text lines, while rows read back
 * from a TestCatalogue are turned into lines of the same format, so a test can compare two string
 * lists. Field order, separator, number text and sorting must agree on both sides, so a change to
 * the line format means changing the literals as well.
 */
#pragma once

// The hand-written tables in tests/tableimport, in the shapes real exports
// and lab sheets have, with the rows the catalogue holds once each is
// imported into an empty one with the guessed mapping.

#include "category.h"
#include "numberreader.h"
#include "testcatalogue.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

namespace partanex::test {

// PARTANEX_TABLE_FIXTURES must expand to a string literal, the folder of the tables, because
// QStringLiteral takes nothing else. Only the path is built; whether the file exists shows when it
// is opened.
inline QString tableFixture(const QString &name)
{
    return QDir(QStringLiteral(PARTANEX_TABLE_FIXTURES)).filePath(name);
}

// A stored row as one line: the name, the numbers in Czech box form ("null"
// for no value), the description, then the sub-type or the set flags.
inline QString storedLine(const Category &c, const QVariantMap &row)
{
    QStringList parts{row.value(NameColumn).toString()};
    QStringList flags;
    // Numbers are appended as the category lists its columns, so their place in the line follows
    // that order. Flags are gathered apart, since they belong at the end.
    for (const Column &col : c.columns) {
        const QVariant v = row.value(col.name);
        switch (col.kind) {
        case ColumnKind::Number:
            parts << (v.isNull() ? QStringLiteral("null") : numberBoxText(v.toDouble()));
            break;
        case ColumnKind::Flag:
            if (v.toString() == FlagSet)
                flags << col.name;
            break;
        // These have fixed places in the line and are added outside the loop. With no default
        // label, a compiler that checks enum switches can point out a kind added later.
        case ColumnKind::Name:
        case ColumnKind::Description:
        case ColumnKind::SubType:
            break;
        }
    }
    parts << row.value(DescriptionColumn).toString();
    // A category with a sub-type column ends in its value, as in
    // "BC547|45|300|0,1|0,5|110|Pouzdro: TO-92|NPN". Any other ends in its set flags, as in
    // "Low_noise Sym"; with none set, the line ends in an empty field.
    if (const Column *sub = c.subTypeColumn())
        parts << row.value(sub->name).toString();
    else
        parts << flags.join(QLatin1Char(' '));
    // Commas occur inside names and numbers, as in "BC807-40,215" and "0,5", so the fields are
    // parted by a bar.
    return parts.join(QLatin1Char('|'));
}

// Every stored row of the category as a line, sorted, so that engines that
// return rows in other orders compare alike.
inline QStringList storedLines(TestCatalogue &db, const Category &c)
{
    QStringList lines;
    for (const QVariantMap &row : db.rows(c))
        lines << storedLine(c, row);
    // QString's own order goes by character code and not by locale, so the result is the same on
    // every machine. Equal rows stay as separate lines, so a part imported twice shows up.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The code is no key: BT and OA each have more than one table. Only the file name tells the
// fixtures apart.
struct TableFixture {
    QString file;
    QString code;
    QStringList rows;  // sorted, as storedLines() gives them
    int notes = 0;     // what the report says the reading chose or left out
};

inline QList<TableFixture> tableFixtures()
{
    const QString dk = QStringLiteral("TO-226-3, TO-92-3 (TO-226AA)");
    // A -10 in a number field is expected as a stored value; a field without a value would read
    // "null" instead.
    QList<TableFixture> all{
        {"digikey-bt.csv", "BT",
         {"2N3055G|60|2,5|15|115|20|TRANS NPN 60V 15A TO204AA; Pouzdro: TO-204AA, TO-3; Výrobce: onsemi|NPN",
          "2N3906|40|250|0,2|0,625|100|TRANS PNP 40V 0.2A TO92-3; Pouzdro: " + dk + "; Výrobce: onsemi|PNP",
          "BC547BTA|45|300|0,1|0,5|200|TRANS NPN 45V 0.1A TO92-3; Pouzdro: " + dk + "; Výrobce: onsemi|NPN",
          "BC807-40,215|45|80|0,5|0,25|250|TRANS PNP 45V 0.5A SOT23; Pouzdro: TO-236-3, SC-59, SOT-23-3; "
          "Výrobce: Nexperia USA Inc.|PNP",
          "TIP120|60|-10|5|2|1000|TRANS NPN DARL 60V 5A TO220; Pouzdro: TO-220-3; Výrobce: STMicroelectronics|NPN"},
         1},
        {"digikey-ut.csv", "UT",
         {"2N7000|60|0,2|0,4|MOSFET N-CH 60V 200MA TO92-3; Pouzdro: " + dk + "; Výrobce: onsemi|N-MOSFET",
          "BS170|60|0,5|0,83|MOSFET N-CH 60V 500MA TO92-3; Pouzdro: " + dk + "; Výrobce: onsemi|N-MOSFET",
          "IRF9540NPBF|100|23|140|MOSFET P-CH 100V 23A TO220AB; Pouzdro: TO-220-3; Výrobce: Infineon Technologies|"
          "P-MOSFET",
          "J310|25|0,06|0,35|JFET N-CH 25V 350MW TO92; Pouzdro: " + dk + "; Výrobce: onsemi|N-FET"},
         0},
        {"digikey-oa.csv", "OA",
         {"LM358P|-10|0,7|0,3|32|0,7|IC OPAMP GP 2 CIRCUIT 8DIP; Pouzdro: 8-DIP (0.300\", 7.62mm); "
          "Výrobce: Texas Instruments|Other Sym Nesym",
          "NE5532P|-10|10|9|30|8|IC OPAMP GP 2 CIRCUIT 8DIP; Pouzdro: 8-DIP (0.300\", 7.62mm); "
          "Výrobce: Texas Instruments|Low_noise Sym",
          "OPA333AIDBVR|-10|0,35|0,16|5,5|0,017|IC CMOS 1 CIRCUIT SOT23-5; Pouzdro: SC-74A, SOT-753; "
          "Výrobce: Texas Instruments|Hi_accuracy Nesym",
          "TL072CP|-10|3|13|36|1,4|IC OPAMP JFET 2 CIRCUIT 8DIP; Pouzdro: 8-DIP (0.300\", 7.62mm); "
          "Výrobce: Texas Instruments|High_Zin Sym"},
         4},
        {"mouser-cfoa.csv", "CFOA",
         {"AD8001ANZ|880|1200|12|-10|-10|Operational Amplifiers - Op Amps 800MHz 50mW; Pouzdro: PDIP-8; "
          "Výrobce: Analog Devices|Sym",
          "AD844ANZ|60|2000|36|-10|-10|Operational Amplifiers - Op Amps 60MHz 2000V/us; Pouzdro: PDIP-8; "
          "Výrobce: Analog Devices|Sym",
          "THS3001CD|420|6500|33|-10|-10|High-Speed Current-Feedback Amplifier; Pouzdro: SOIC-8; "
          "Výrobce: Texas Instruments|Sym"},
         0},
        {"tme-ta.txt", "TA",
         {"CA3080EZ|2|-10|-10|2|36|Pouzdro: DIP8; Výrobce: RENESAS|Nesym",
          "LM13700N/NOPB|2|-10|-10|2|36|Pouzdro: DIP16; Výrobce: TEXAS INSTRUMENTS|Sym",
          "OPA860ID|470|-10|-10|15|10|Pouzdro: SO8; Výrobce: TEXAS INSTRUMENTS|Sym"},
         2},
        {"excel-cz-oa.csv", "OA",
         {"LM324|100|1,2|0,5|32|0,7|Čtyřnásobný, jedno napájení; Pouzdro: DIP14|Low_power Nesym",
          "MC1458|-10|1|0,5|36|2,3|Dvojitý 741; Pouzdro: DIP8|Other Sym",
          "OP07|112|0,6|0,3|44|2,7|Malá vstupní napěťová nesymetrie; Pouzdro: DIP8|Hi_accuracy Sym",
          "TL071|106|3|13|36|1,4|Oblíbený JFET zesilovač; Pouzdro: DIP8|High_Zin Low_noise Sym"},
         1},
        {"lab-bt-units.csv", "BT",
         {"2N2222|30|250|0,8|0,5|100|Pouzdro: TO-18|NPN", "BC547|45|300|0,1|0,5|110|Pouzdro: TO-92|NPN",
          "BC557|45|150|0,1|0,5|110|Pouzdro: TO-92|PNP", "BD139|80|-10|1,5|12,5|40|Pouzdro: TO-126|NPN"},
         1},
    };
    // The same sort as in storedLines(), so the literals above need not be kept in order by hand.
    for (TableFixture &f : all)
        std::sort(f.rows.begin(), f.rows.end());
    return all;
}

} // namespace partanex::test
