/*
 * Tests the catalogue tool's CSV export and import, mostly from the outside: a test fills a
 * TestCatalogue, runs a command through run(), then checks the exit code, the messages, the bytes
 * on disk and the rows left in the table. Two tests call csv::parse directly and check records,
 * line numbers and syntax errors. The broad check is the round trip, where fillTrickyParts loads a
 * source catalogue, a second one imports the exported folder, and sortedRows and sameValue compare
 * the two. Tests build their own catalogues and temporary folders, so no state passes from one to
 * the next.
 */
#include "cataloguetoolrun.h"
#include "csv.h"
#include "testcatalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace partanex;
using namespace partanex::test;

namespace {

using Outcome = ToolOutput;

// Runs one of the catalogue tool's commands on the catalogue.
Outcome run(const QString &command, const TestCatalogue &catalogue, const QStringList &args)
{
    return runCatalogueTool(QStringList{command} + args, catalogue);
}

// Gives an empty array when the file can't be opened, so an export that wrote nothing shows up as
// a failed comparison of bytes in the caller.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from this helper only: a failed open is recorded as a test failure, but the
// calling test runs on. The QFile is closed when the helper ends, so the bytes are on disk before
// the tool reads them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Rows sorted by name, so that two catalogues compare regardless of order.
QList<QVariantMap> sortedRows(TestCatalogue &catalogue, const Category &c)
{
    QList<QVariantMap> rows = catalogue.rows(c);
    // Plain QString order, independent of the locale. It only has to be the same for both
    // catalogues, since the round trip pairs their rows by position.
    std::sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return a.value(NameColumn).toString() < b.value(NameColumn).toString();
    });
    return rows;
}

// Exact: a missing value is not an empty text, 0.1 is 0.1 to the last bit.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Nulls have to be settled first: a null variant converts to 0.0 and to an empty string, so
    // the comparisons below would take a missing value for a zero or an empty text.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // One double is enough to compare as numbers, so a database that returns the other side in
    // another numeric type still matches. There is no tolerance, because export and import must
    // give back the same double.
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

// A variant with no value, for which isNull() is true. A variant holding "" is not null, and the
// fixture needs both.
const QVariant Missing;

// Three parts go to BT, two to OA and one each to TA and UT, while CFOA stays empty. The round
// trip relies on this: it expects three exported BT rows and still one file for each of the five
// categories.
void fillTrickyParts(TestCatalogue &catalogue)
{
    const Category &bt = category("BT");
    // The name and description hold both separators, both kinds of quote, LF and CRLF. The numbers
    // need full precision, exponents and a sign: 123456789.123456789 would change if it were
    // written with the usual six significant digits.
    catalogue.add(bt, {{NameColumn, "O'Brien \"super\"; 2,5"},
                       {"Max_napeti_CE", -10.0},
                       {"Tranzitni_kmitocet", 0.1},
                       {"Max_proud_kolektorem", 123456789.123456789},
                       {"Max_vykonova_ztrata", 1e-300},
                       {"Proudovy_zes_cinitel", -2.5e17},
                       {DescriptionColumn, "Řádek 1\nřádek 2\r\nřádek 3 s ; a , a \"uvozovkou\" a 'apostrofem'"},
                       {"Polarita", "NPN"}});
    // The empty description is a text, while the number columns left out of this row are missing
    // values; the file has to keep the two apart.
    catalogue.add(bt, {{NameColumn, "BC547"}, {"Max_napeti_CE", 45.0}, {DescriptionColumn, ""}, {"Polarita", "NPN"}});
    // Blanks at the ends of the name must not be trimmed, a description of one space must not
    // become empty, and 0.0 must not come back as a missing number.
    catalogue.add(bt, {{NameColumn, " mezera na kraji "}, {"Max_napeti_CE", 0.0}, {DescriptionColumn, " "},
                       {"Polarita", Missing}});
    const Category &oa = category("OA");
    catalogue.add(oa, {{NameColumn, "TL071"}, {"Zesileni", 106.0}, {DescriptionColumn, "JFET, nízký šum"},
                       {"High_Zin", "a"}, {"Low_noise", "a"}, {"Sym", "a"}});
    // Flag columns with values other than "a": an empty text, a capital "A" and a null. The import
    // has to store them unchanged, and may name such parts in its warning.
    catalogue.add(oa, {{NameColumn, "LM358"}, {"Napajeci_napeti", 5.0}, {"High_speed", ""}, {"Other", "A"},
                       {"Nesym", "a"}, {"Sym", Missing}});
    catalogue.add(category("TA"), {{NameColumn, "CA3080"}, {"Sirka_pasma", 2.0}, {"Sym", "a"}});
    // The add dialog takes a name of spaces; the tools must carry it.
    catalogue.add(category("UT"), {{NameColumn, "   "}, {"Proud_Id", 0.2}, {"Typ", "N-FET"}});
}

} // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once for each
// row it added. The names must therefore stay paired, and the column names must match those in
// QFETCH.
class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void parsesRfc4180_data();
    void parsesRfc4180();
    void refusesBrokenSyntax_data();
    void refusesBrokenSyntax();
    void roundTripsEveryValue_data();
    void roundTripsEveryValue();
    void writesTheDialects();
    void importsOneCategoryWithSkipBad();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void refusesCharactersOutsideWindows1250();
    void engineRefusalMidwayWritesNothing();
    void namesPartsNoListShows_data();
    void namesPartsNoListShows();
};

void TestCsv::parsesRfc4180_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");
    // The line on which each record starts in the text, counted from 1. It differs from the
    // record's position once there are blank lines or quoted line breaks.
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("plain, CRLF") << "a,b\r\nc,d\r\n" << QList<QStringList>{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
    QTest::newRow("no final break") << "a,b\nc,d" << QList<QStringList>{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
    QTest::newRow("empty fields") << ",x,\n" << QList<QStringList>{{"", "x", ""}} << QList<int>{1};
    QTest::newRow("quoted break and quotes") << "\"a\r\nb\",\"say \"\"hi\"\"\"\nz,\"\"\n"
                                             << QList<QStringList>{{"a\r\nb", "say \"hi\""}, {"z", ""}}
                                             << QList<int>{1, 3};
    QTest::newRow("blank lines skipped") << "a\n\n\r\nb\n" << QList<QStringList>{{"a"}, {"b"}} << QList<int>{1, 4};
    QTest::newRow("single space kept") << "\" \", \n" << QList<QStringList>{{" ", " "}} << QList<int>{1};
}

void TestCsv::parsesRfc4180()
{
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    const QList<csv::Record> parsed = csv::parse(text, QLatin1Char(','));
    // The sizes are compared first because the loop indexes the expected lists by the parsed
    // position.
    QCOMPARE(parsed.size(), records.size());
    for (int i = 0; i < parsed.size(); ++i) {
        QStringList fields;
        for (const csv::Field &f : parsed[i].fields)
            fields.append(f.text);
        QCOMPARE(fields, records[i]);
        QCOMPARE(parsed[i].line, lines[i]);
    }
    // A quoted empty field is an empty text, an unquoted one a missing value.
    const QList<csv::Record> empties = csv::parse(QStringLiteral("\"\",\n"), QLatin1Char(','));
    // Both fields have no characters between their delimiters, so the quoted flag is what carries
    // the difference on to the import.
    QVERIFY(empties[0].fields[0].quoted);
    QVERIFY(!empties[0].fields[1].quoted);
}

void TestCsv::refusesBrokenSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unbalanced quote") << "a,b\nc,\"d\ne,f\n" << 2 << "nejsou do konce souboru uzavřeny";
    QTest::newRow("text after quote") << "a,\"b\"x\n" << 1 << "za uzavírací uvozovkou";
    QTest::newRow("quote inside field") << "a,b\nc,d\"e\n" << 2 << "uvozovka uprostřed pole";
}

void TestCsv::refusesBrokenSyntax()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, reason);
    try {
        csv::parse(text, QLatin1Char(','));
        // QFAIL records the failure and returns, so text that parses without complaint can't pass
        // this test.
        QFAIL("no error");
    } catch (const csv::SyntaxError &e) {
        QCOMPARE(e.line, line);
        QVERIFY2(e.reason.contains(reason), qPrintable(e.reason));
    }
}

void TestCsv::roundTripsEveryValue_data()
{
    // The same options go to the export and to the import, since a file can only be read back in
    // the dialect it was written in.
    QTest::addColumn<QStringList>("options");
    QTest::newRow("UTF-8") << QStringList{};
    QTest::newRow("Czech spreadsheet") << QStringList{"--czech"};
}

void TestCsv::roundTripsEveryValue()
{
    QFETCH(QStringList, options);
    TestCatalogue source;
    fillTrickyParts(source);
    QTemporaryDir dir;
    // This folder doesn't exist yet; the export has to create it.
    const QString folder = dir.filePath("export");
    Outcome o = run("export-csv", source, options + QStringList{folder});
    QCOMPARE(o.code, 0);
    QVERIFY(o.out.contains("Bipolarni_tranzistory: 3 řádků"));
    // One file per category, the empty CFOA table included.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5);

    TestCatalogue target;
    o = run("import-csv", target, options + QStringList{folder});
    QCOMPARE(o.code, 0);
    // The fixture's odd sub-types are named as parts no list shows; nothing else.
    for (const QString &line : o.err.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith("Upozornění: zapsané součástky") || line.startsWith("  "), qPrintable(o.err));
    for (const Category &c : categories()) {
        const QList<QVariantMap> before = sortedRows(source, c);
        const QList<QVariantMap> after = sortedRows(target, c);
        // Equal row counts are needed before the loop below can index both lists with the same r.
        // They also show that no part was dropped or added.
        QCOMPARE(after.size(), before.size());
        for (int r = 0; r < before.size(); ++r) {
            for (const Column &col : c.columns) {
                const QVariant a = before[r].value(col.name);
                const QVariant b = after[r].value(col.name);
                // The last two values are the isNull() results. Without them a missing value and
                // an empty text would both print as [] and the message wouldn't show the
                // difference.
                QVERIFY2(sameValue(a, b), qPrintable(QString("%1.%2: [%3] %5 / [%4] %6").arg(c.table, col.name, a.toString(), b.toString()).arg(a.isNull()).arg(b.isNull())));
            }
        }
    }
}

void TestCsv::writesTheDialects()
{
    TestCatalogue catalogue;
    const Category &oa = category("OA");
    catalogue.add(oa, {{NameColumn, "Řada"}, {"Zesileni", 2.5}, {"Sirka_pasma", -10.0}, {"High_speed", "a"}});
    QTemporaryDir dir;

    // The category is given by its code in lower case here and by its table name further down; the
    // tool takes both. With --category the path is a single file, not a folder.
    Outcome o = run("export-csv", catalogue, {"--category", "oa", dir.filePath("oa.csv")});
    QCOMPARE(o.code, 0);
    // The exact bytes fix the default dialect: commas, a decimal point, CRLF and UTF-8 with no
    // byte order mark. After -10 come four empty fields, three missing numbers and the missing
    // description, then the "a" of High_speed and seven unset flags, each a quoted space. The
    // literal is split after \x98 because the letters of "ada" are hexadecimal digits and would be
    // read as part of the escape.
    QCOMPARE(readFile(dir.filePath("oa.csv")),
             QByteArray("Nazev_soucastky,Zesileni,Sirka_pasma,Rychlost_prebehu,Napajeci_napeti,Proudovy_odber,Popis,"
                        "High_speed,High_Zin,Hi_accuracy,Low_noise,Low_power,Other,Sym,Nesym\r\n"
                        "\xC5\x98" "ada,2.5,-10,,,,,a,\" \",\" \",\" \",\" \",\" \",\" \",\" \"\r\n"));

    o = run("export-csv", catalogue, {"--czech", "--category", "Operacni_zesilovace", dir.filePath("cz.csv")});
    QCOMPARE(o.code, 0);
    const QByteArray czech = readFile(dir.filePath("cz.csv"));
    QVERIFY(czech.startsWith("Nazev_soucastky;Zesileni;"));
    // The same part in the Czech dialect: semicolons, a decimal comma, and Ř as the single byte D8
    // of Windows-1250.
    QVERIFY2(czech.contains("\r\n\xD8" "ada;2,5;-10;;;;;a;\" \";"), czech.constData());
}

void TestCsv::importsOneCategoryWithSkipBad()
{
    TestCatalogue catalogue;
    const Category &ut = category("UT");
    // Already in the catalogue, so that the BF245 row of the file is a duplicate.
    catalogue.addPart(ut, "BF245", {"N-FET"});
    QTemporaryDir dir;
    const QString path = dir.filePath("ut.csv");
    // The header has its own column order and a lower-case name column, so columns are matched by
    // name regardless of case. Of the six parts, IRF540 and IRF9540 are good; BF245 is a
    // duplicate, J175 has text for a number, J176 is one field short and J300 has a description of
    // 256 characters, one over the limit.
    writeFile(path, "Typ,Popis,nazev_soucastky,Napeti_drain_source,Proud_Id,Max_vykonova_ztrata\n"
                    "N-MOSFET,\"Spínací\nMOSFET\",IRF540,100,28,150\n"
                    "N-FET,,BF245,30,0.025,0.3\n"
                    "P-FET,,J175,abc,1,1\n"
                    "P-FET,,J176,1,1\n"
                    "P-MOSFET,,IRF9540,100,\"\",1e2\n"
                    "P-FET," + QByteArray(256, 'x') + ",J300,1,1,1\n");

    Outcome o = run("import-csv", catalogue, {"--category", "UT", path});
    QCOMPARE(o.code, 1);
    QVERIFY2(o.err.contains(QStringLiteral("řádek 4, sloupec Napeti_drain_source: „abc“ není číslo")), qPrintable(o.err));
    QVERIFY(o.err.contains(QStringLiteral("řádek 3, sloupec Nazev_soucastky: součástka „BF245“ už v katalogu je")));
    QVERIFY(o.err.contains(QStringLiteral("řádek 5: řádek má 5 polí, záhlaví 6 (řádek souboru 6)")));
    QVERIFY(o.err.contains(QStringLiteral("řádek 7, sloupec Popis: popis má 256 znaků, katalog pojme nejvýše 255")));
    // One run reports all four bad rows, and the two good ones aren't written either: without
    // --skip-bad the import is all or nothing.
    QCOMPARE(catalogue.count(ut), 1);

    o = run("import-csv", catalogue, {"--skip-bad", "--category", "UT", path});
    QCOMPARE(o.code, 0);
    QVERIFY(o.out.contains("Unipolarni_tranzistory: přečteno 6, zapsáno 2, vynecháno 4"));
    // One part from the start plus the two good rows. Skipped rows don't count as failure, so the
    // exit code above is 0.
    QCOMPARE(catalogue.count(ut), 3);
    for (const QVariantMap &row : catalogue.rows(ut)) {
        if (row.value(NameColumn) == "IRF540")
            QCOMPARE(row.value(DescriptionColumn).toString(), QString("Spínací\nMOSFET"));
        if (row.value(NameColumn) == "IRF9540") {
            // A quoted empty field in a number column is a missing value, unlike in a text column.
            // In the next check 1e2 is read as 100.
            QVERIFY(row.value("Proud_Id").isNull());
            QCOMPARE(row.value("Max_vykonova_ztrata").toDouble(), 100.0);
        }
    }
}

void TestCsv::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    // A complete header for TA, nine columns. Rows that build on it fail for their content and not
    // for a missing column.
    const QByteArray header = "Nazev_soucastky,Sirka_pasma,Vstupni_odpor,Vystupni_odpor,Vystupni_proud,Napajeci_napeti,"
                              "Popis,Sym,Nesym\n";
    QTest::newRow("unknown column") << QByteArray("Nazev_soucastky,Sirka,Vstupni_odpor\n") << QStringList{}
                                    << "řádek 1, sloupec 2: tabulka Transadmitancni_zesilovace nemá sloupec „Sirka“";
    QTest::newRow("missing column") << QByteArray("Nazev_soucastky,Sirka_pasma\nA,1\n") << QStringList{}
                                    << "řádek 1: v záhlaví chybí sloupec „Vstupni_odpor“";
    // trimmed() takes off the line break so that SYM becomes the tenth column. It repeats Sym
    // because case is ignored.
    QTest::newRow("column twice") << header.trimmed() + ",SYM\n" << QStringList{}
                                  << "řádek 1, sloupec 10: sloupec „Sym“ je v záhlaví podruhé";
    QTest::newRow("empty file") << QByteArray() << QStringList{} << "je prázdný";
    QTest::newRow("unbalanced quotes") << header + "CA3080,2,26,15,0.5,15,\"popis bez konce,a, \n" << QStringList{}
                                       << "řádek souboru 2: uvozovky otevřené na tomto řádku nejsou do konce souboru uzavřeny";
    // E8 announces a three-byte UTF-8 sequence, but ED is no continuation byte, so decoding fails.
    QTest::newRow("not UTF-8") << header + "CA3080,2,26,15,0.5,15,\xE8\xED\x9Ako,a, \n" << QStringList{}
                               << "není v kódování UTF-8";
    // Without commas the whole header is a single field, so the unknown column named in the
    // message begins with the real name and a semicolon.
    QTest::newRow("Czech file read as UTF-8 dialect")
        << QByteArray("Nazev_soucastky;Sirka_pasma;Vstupni_odpor\n") << QStringList{} << "nemá sloupec „Nazev_soucastky;";
    // The header has commas, which the Czech dialect doesn't split on, yet the message is about
    // the byte: decoding is checked before the columns.
    QTest::newRow("undefined byte in Windows-1250") << header + "CA3080;2\x98\n" << QStringList{"--czech"}
                                                   << "řádek 2: bajt 0x98 nemá v kódové stránce 1250 žádný znak";
}

void TestCsv::refusesBadFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    TestCatalogue catalogue;
    const Category &ta = category("TA");
    catalogue.addPart(ta, "LM13700", {"Sym"});
    QTemporaryDir dir;
    // An import from a folder finds each category's file by its table name, so the name must be
    // exactly this one.
    const QString path = dir.filePath("Transadmitancni_zesilovace.csv");
    writeFile(path, content);

    const Outcome o = run("import-csv", catalogue, options + QStringList{dir.path()});
    QCOMPARE(o.code, 1);
    QVERIFY2(o.err.contains(QDir::toNativeSeparators(path)), qPrintable(o.err));
    QVERIFY2(o.err.contains(message), qPrintable(o.err));
    // The part that was there before is still the only one, whatever stage the import was refused
    // at.
    QCOMPARE(catalogue.allNames(ta), QStringList{"LM13700"});
}

void TestCsv::refusesCharactersOutsideWindows1250()
{
    TestCatalogue catalogue;
    catalogue.addPart(category("BT"), QStringLiteral("Ω-tranzistor"), {"NPN"});
    QTemporaryDir dir;
    const QString path = dir.filePath("bt.csv");
    const Outcome o = run("export-csv", catalogue, {"--czech", "--category", "BT", path});
    QCOMPARE(o.code, 1);
    QVERIFY2(o.err.contains(QStringLiteral("znak „Ω“ (řádek 2")), qPrintable(o.err));
    // The refused export must not leave a file behind, not even one with just the header.
    QVERIFY(!QFile::exists(path));
}

void TestCsv::engineRefusalMidwayWritesNothing()
{
    // The database itself refuses the third row of the import: the table
    // is left exactly as it was, whatever went in before that row.
    TestCatalogue catalogue;
    const Category &bt = category("BT");
    catalogue.addPart(bt, "BC547", {"NPN"});
    const QString refusal = "třetí řádek odmítnut";
    if (catalogue.isPostgreSQL()) {
        // The trigger refuses an insert once the table holds three rows. BC547 is there already,
        // so BD139 finds one row and BD140 two, and both go in; 2N3055 finds three and is refused.
        catalogue.exec(QString("CREATE FUNCTION refuse_third() RETURNS trigger AS $$ BEGIN "
                               "IF (SELECT count(*) FROM %1) >= 3 THEN RAISE EXCEPTION '%2'; END IF; "
                               "RETURN NEW; END $$ LANGUAGE plpgsql")
                           .arg(bt.table, refusal));
        catalogue.exec(QString("CREATE TRIGGER refuse_third BEFORE INSERT ON %1 "
                               "FOR EACH ROW EXECUTE FUNCTION refuse_third()")
                           .arg(bt.table));
    } else {
        // SQLite's ABORT undoes only the failing statement and leaves the transaction open. The
        // two rows before it disappear only if the tool rolls back.
        catalogue.exec(QString("CREATE TRIGGER refuse_third BEFORE INSERT ON %1 "
                               "WHEN (SELECT count(*) FROM %1) >= 3 BEGIN SELECT RAISE(ABORT, '%2'); END")
                           .arg(bt.table, refusal));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("bt.csv");
    QByteArray text = "Nazev_soucastky,Max_napeti_CE,Tranzitni_kmitocet,Max_proud_kolektorem,Max_vykonova_ztrata,"
                      "Proudovy_zes_cinitel,Popis,Polarita\r\n";
    for (const char *name : {"BD139", "BD140", "2N3055", "TIP31"})
        text += QByteArray(name) + ",80,190,1.5,12.5,40,,NPN\r\n";
    writeFile(file, text);
    const QList<QVariantMap> before = catalogue.rows(bt);

    const Outcome o = run("import-csv", catalogue, {"--category", "BT", file});

    QCOMPARE(o.code, 1);
    // The third part is row 4 because the header counts as row 1. The database's own text has to
    // reach the user too.
    QVERIFY2(o.err.contains("řádek 4") && o.err.contains(refusal), qPrintable(o.err));
    QVERIFY2(o.err.contains("katalog zůstal beze změny"), qPrintable(o.err));
    QCOMPARE(catalogue.rows(bt), before);
}

void TestCsv::namesPartsNoListShows_data()
{
    // Per category: the header's sub-type columns, a row of them that a
    // selector lists, one that none lists, and why.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("unlisted");
    QTest::addColumn<QString>("why");
    QTest::newRow("BT other value") << "BT" << QStringList{"Polarita"} << QStringList{"NPN"} << QStringList{"npn"}
                                    << "Typ „npn“";
    QTest::newRow("UT old spelling") << "UT" << QStringList{"Typ"} << QStringList{"N-FET"} << QStringList{"JFET-P"}
                                     << "Typ „JFET-P“";
    // The value is written as "" in quotes, so it is read as an empty text, and the warning shows
    // it between empty quotes.
    QTest::newRow("UT empty") << "UT" << QStringList{"Typ"} << QStringList{"P-MOSFET"} << QStringList{""}
                              << "Typ „“";
    // A capital "A" doesn't count as a set flag. Sym is set properly, so the warning is about the
    // use and not about the supply.
    QTest::newRow("OA capital flag") << "OA" << QStringList{"High_Zin", "Sym"} << QStringList{"a", "a"}
                                     << QStringList{"A", "a"} << "Použití: žádný příznak";
    QTest::newRow("CFOA no supply") << "CFOA" << QStringList{"Sym", "Nesym"} << QStringList{" ", "a"}
                                    << QStringList{" ", " "} << "Napájení: žádný příznak";
    QTest::newRow("TA neither") << "TA" << QStringList{"Nesym"} << QStringList{"a"} << QStringList{"x"}
                                << "Napájení: žádný příznak";
}

void TestCsv::namesPartsNoListShows()
{
    // Old tables hold sub-type values no selector item lists. The import
    // writes them as they are and warns that only "Všechny typy" and the
    // search reach those parts.
    QFETCH(QString, code);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, unlisted);
    QFETCH(QString, why);
    const Category &c = category(code);
    TestCatalogue catalogue;
    QTemporaryDir dir;
    const QString path = dir.filePath("dily.csv");
    // Builds one record in the order of the category's columns. The columns under test take the
    // value at the same position in values, in quotes so that "" stays an empty text; other
    // numbers become 1 and other texts or flags a quoted space. For the OA row this gives "A"
    // under High_Zin, "a" under Sym and " " under the other flags.
    const auto row = [&](const QString &name, const QStringList &values) {
        QStringList fields;
        for (const Column &col : c.columns) {
            const qsizetype at = columns.indexOf(col.name);
            if (col.kind == ColumnKind::Name)
                fields << name;
            else if (at >= 0)
                fields << "\"" + values[at] + "\"";
            else
                fields << (col.kind == ColumnKind::Number ? "1" : "\" \"");
        }
        return fields.join(',');
    };
    writeFile(path, (c.columnNames().join(',') + "\n" + row("Viditelná", listed) + "\n" + row("Skrytá", unlisted)
                     + "\n")
                        .toUtf8());
    const Outcome o = run("import-csv", catalogue, {"--category", code, path});
    // The warning doesn't make the import fail: both parts are written and the exit code stays 0.
    QCOMPARE(o.code, 0);
    QVERIFY2(o.err.contains("v seznamu je uvidíte po zaškrtnutí „Všechny typy“ a najdete je vyhledáváním"),
             qPrintable(o.err));
    QVERIFY2(o.err.contains(QString("  %1: Skrytá (%2)").arg(c.table, why)), qPrintable(o.err));
    // The listed part differs from the other only in its name and sub-type, so its absence here
    // shows that the warning goes by the sub-type.
    QVERIFY2(!o.err.contains("Viditelná"), qPrintable(o.err));
    // Written exactly as read.
    const QVariantMap stored = catalogue.rowsByName(c).value("Skrytá");
    for (qsizetype i = 0; i < columns.size(); ++i)
        QCOMPARE(stored.value(columns[i]).toString(), unlisted[i]);
}

// Runs on a QCoreApplication, as the tests here open no windows and need no display.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
