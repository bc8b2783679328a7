/*
 * Runs the catalogue tool's `import-paradox` command on small Paradox tables and checks what
 * reaches the catalogue. The tests write their tables into a temporary folder with
 * `writeParadoxTable`, start the tool through `importParadox`, then compare the exit code and the
 * Czech messages and, where data matters, read the rows back. Each test builds its own catalogue
 * and folder, so tests share no data and can run singly. The rule behind most of them is all or
 * nothing: one fault in one table keeps every table out, unless `--skip-bad` is given.
 */
#include "cataloguetoolrun.h"
#include "paradoxwriter.h"
#include "testcatalogue.h"

#include <paradox.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace partanex;
using namespace partanex::test;

namespace {

using Outcome = ToolOutput;

// Options and the folder come in `args`, after the subcommand. An empty list is allowed and gives
// the usage error, exit code 2.
Outcome importParadox(const TestCatalogue &catalogue, const QStringList &args)
{
    return runCatalogueTool(QStringList{"import-paradox"} + args, catalogue);
}

// Scans the rows and compares names exactly, letter case included, so "BC547" and "bc547" are
// different parts. When no row matches, the result is an empty map, in which every column reads as
// null. An `isNull()` check therefore proves something only beside a check of a real value from
// the same row.
QVariantMap byName(TestCatalogue &catalogue, const Category &c, const QString &name)
{
    for (const QVariantMap &row : catalogue.rows(c)) {
        if (row.value(NameColumn).toString() == name)
            return row;
    }
    return {};
}

// An invalid QVariant marks a field left empty in the Paradox record. It is not the same as " ",
// which is a stored text of one space.
const QVariant Missing;

} // namespace

// Qt Test calls the private slots by itself. A slot whose name ends in `_data` is not a test: it
// supplies the rows for the slot of the same name without the ending, which then runs once for
// each row.
class TestParadoxImport : public QObject
{
    Q_OBJECT

private slots:
    void importsValuesAsStored();
    void matchesNamesWithoutLetterCase();
    void decodesDeclaredCodePage_data();
    void decodesDeclaredCodePage();
    void badRowsStopEverythingByDefault();
    void skipBadWritesTheRest();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void reportsMissingFolderAndTables();
    void codePageOptionReadsAnUndeclaredTable();
};

void TestParadoxImport::importsValuesAsStored()
{
    TestCatalogue catalogue;
    QTemporaryDir dir;
    const Category &bt = category("BT");
    const Category &oa = category("OA");
    // Quotes, an apostrophe, a line break and a semicolon would all be damaged by careless quoting
    // or by splitting on separators.
    const QString description = QStringLiteral("Výkonový tranzistor s „uvozovkami“, O'Brienův\nřádek 2; konec");
    // Values are matched to columns by position, so a row must follow the order of
    // `paradoxColumns`.
    writeParadoxTable(dir.filePath("Bipolarni_tranzistory.DB"), paradoxColumns(bt),
                      {{QStringLiteral("KD503 Ťžš"), 80.0, 2.5, 20.0, 150.0, 0.125, description, "NPN"},
                       {"BC546", -10.0, Missing, 0.1, 0.5, 110.0, Missing, "NPN"},
                       {"O'Neil", 1e-9, 123456789.123, -0.5, 0.0, 3.0, " ", "PNP"}});
    writeParadoxTable(dir.filePath("Operacni_zesilovace.DB"), paradoxColumns(oa),
                      {{"TL071", 106.0, 3.0, 13.0, 15.0, 1.4, "JFET", "a", "a", " ", " ", " ", " ", "a", " "},
                       {"LM358", 100.0, 1.0, 0.3, 5.0, 0.7, Missing, " ", Missing, " ", " ", "a", " ", Missing, "a"}});

    const Outcome o = importParadox(catalogue, {dir.path()});
    QCOMPARE(o.code, 0);
    QVERIFY2(o.err.isEmpty(), qPrintable(o.err));
    // Three of the five tables are absent, yet the run succeeds. Absent tables are only reported,
    // as long as at least one is found.
    QVERIFY(o.out.contains("Ve složce chybí: Unipolarni_tranzistory.DB, CFOA.DB, Transadmitancni_zesilovace.DB"));
    QVERIFY(o.out.contains("Bipolarni_tranzistory: přečteno 3, zapsáno 3, vynecháno 0"));
    QVERIFY(o.out.contains("Operacni_zesilovace: přečteno 2, zapsáno 2, vynecháno 0"));

    QCOMPARE(catalogue.count(bt), 3);
    const QVariantMap kd = byName(catalogue, bt, QStringLiteral("KD503 Ťžš"));
    QCOMPARE(kd.value("Popis").toString(), description);
    QCOMPARE(kd.value("Proudovy_zes_cinitel").toDouble(), 0.125);
    QCOMPARE(kd.value("Polarita").toString(), QString("NPN"));

    // -10 stays the ordinary number it was; an empty field stays missing.
    const QVariantMap bc = byName(catalogue, bt, "BC546");
    QCOMPARE(bc.value("Max_napeti_CE").toDouble(), -10.0);
    QVERIFY(bc.value("Tranzitni_kmitocet").isNull());
    QVERIFY(bc.value("Popis").isNull());

    const QVariantMap oneil = byName(catalogue, bt, "O'Neil");
    // QCOMPARE compares doubles by relative difference, so a tiny value that was rounded to 0 on
    // the way would fail here.
    QCOMPARE(oneil.value("Max_napeti_CE").toDouble(), 1e-9);
    QCOMPARE(oneil.value("Tranzitni_kmitocet").toDouble(), 123456789.123);
    QCOMPARE(oneil.value("Popis").toString(), QString(" "));

    // Flags stay as stored: "a", a single space, or nothing.
    const QVariantMap lm = byName(catalogue, oa, "LM358");
    QCOMPARE(lm.value("High_speed").toString(), QString(" "));
    QVERIFY(lm.value("High_Zin").isNull());
    QCOMPARE(lm.value("Low_power").toString(), QString("a"));
    QVERIFY(lm.value("Sym").isNull());
    QCOMPARE(lm.value("Nesym").toString(), QString("a"));
    // The column that is null for LM358 holds "a" here, which shows that the null above came from
    // the data and not from a column that was left out.
    QCOMPARE(byName(catalogue, oa, "TL071").value("High_Zin").toString(), QString("a"));
}

void TestParadoxImport::matchesNamesWithoutLetterCase()
{
    TestCatalogue catalogue;
    QTemporaryDir dir;
    const Category &cfoa = category("CFOA");
    QList<ParadoxColumn> columns = paradoxColumns(cfoa);
    for (ParadoxColumn &col : columns)
        col.name = col.name.toUpper();
    // Extra columns in the old table are simply not carried over.
    columns.append({"Poznamka", pxfAlpha, 20});
    // Only the columns change places; the row below is written in the new order, with 2000 under
    // the slew rate and 60 under the bandwidth. An import that went by position would exchange the
    // two numbers.
    std::swap(columns[1], columns[2]);
    writeParadoxTable(dir.filePath("cfoa.db"), columns,
                      {{"AD844", 2000.0, 60.0, 15.0, 10000.0, 50.0, "CFOA", "a", " ", "navíc"}});

    const Outcome o = importParadox(catalogue, {dir.path()});
    QCOMPARE(o.code, 0);
    const QVariantMap row = byName(catalogue, cfoa, "AD844");
    QCOMPARE(row.value("Sirka_pasma").toDouble(), 60.0);
    QCOMPARE(row.value("Rychlost_prebehu").toDouble(), 2000.0);
    QCOMPARE(row.value("Sym").toString(), QString("a"));
}

void TestParadoxImport::decodesDeclaredCodePage_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    // The first two rows hold the same Czech text in different bytes. Byte FD, for example, is "ý"
    // in 1250 but "ř" in 852, so a wrong page gives wrong letters and no error. When editing these
    // literals, mind that a hex escape swallows any following hex digits.
    QTest::newRow("1250") << 1250 << QByteArray("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD") << QStringLiteral("Příliš žluťoučký");
    QTest::newRow("852") << 852 << QByteArray("P\xFD\xA1li\xE7 \xA7lu\x9Cou\x9Fk\xEC") << QStringLiteral("Příliš žluťoučký");
    QTest::newRow("1252") << 1252 << QByteArray("Gr\xFC\xDF \x80") << QStringLiteral("Grüß €");
}

void TestParadoxImport::decodesDeclaredCodePage()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    TestCatalogue catalogue;
    QTemporaryDir dir;
    const Category &ut = category("UT");
    // The description is passed as bytes already encoded in the page under test, and the same page
    // is declared in the table's header.
    writeParadoxTable(dir.filePath("Unipolarni_tranzistory.DB"), paradoxColumns(ut),
                      {{"BF245", 30.0, 0.025, 0.3, stored, "N-FET"}}, codePage);
    const Outcome o = importParadox(catalogue, {dir.path()});
    QCOMPARE(o.code, 0);
    QCOMPARE(byName(catalogue, ut, "BF245").value("Popis").toString(), expected);
}

void TestParadoxImport::badRowsStopEverythingByDefault()
{
    TestCatalogue catalogue;
    const Category &bt = category("BT");
    const Category &ta = category("TA");
    // Already in the catalogue before the import, so that row 3 of the table collides with it.
    catalogue.addPart(bt, "BC547", {"NPN"});
    QTemporaryDir dir;
    QList<ParadoxColumn> btColumns = paradoxColumns(bt);
    btColumns[1] = {"Max_napeti_CE", pxfAlpha, 10};  // numbers kept as text in an old table
    // Rows 2 to 5 each carry one fault: a repeated name, a name already in the catalogue, no name,
    // and a text that is no number. Rows 1 and 6 are good, and their "80" and "45" are accepted as
    // numbers although the column is text.
    writeParadoxTable(dir.filePath("Bipolarni_tranzistory.DB"), btColumns,
                      {{"BD139", "80", 190.0, 1.5, 12.5, 40.0, Missing, "NPN"},
                       {"BD139", "80", 190.0, 1.5, 12.5, 40.0, Missing, "NPN"},
                       {"BC547", "45", 300.0, 0.1, 0.5, 110.0, Missing, "NPN"},
                       {Missing, "45", 300.0, 0.1, 0.5, 110.0, Missing, "NPN"},
                       {"BUZ11", "sto", 1.0, 1.0, 1.0, 1.0, Missing, "NPN"},
                       {"BC327", "45", 100.0, 0.8, 0.6, 160.0, Missing, "PNP"}});
    writeParadoxTable(dir.filePath("Transadmitancni_zesilovace.DB"), paradoxColumns(ta),
                      {{"CA3080", 2.0, 26.0, 15.0, 0.5, 15.0, Missing, "a", " "}});

    const Outcome o = importParadox(catalogue, {dir.path()});
    QCOMPARE(o.code, 1);
    const QString file = QDir::toNativeSeparators(dir.filePath("Bipolarni_tranzistory.DB"));
    // Rows are counted from 1, and a repeated name is blamed on the later row, with a pointer to
    // the first.
    QVERIFY2(o.err.contains(QStringLiteral("Bipolarni_tranzistory (%1), řádek 2, sloupec Nazev_soucastky: název „BD139“ "
                                           "se v souboru opakuje (poprvé na řádku 1)").arg(file)),
             qPrintable(o.err));
    QVERIFY(o.err.contains(QStringLiteral("řádek 3, sloupec Nazev_soucastky: součástka „BC547“ už v katalogu je")));
    QVERIFY(o.err.contains(QStringLiteral("řádek 4, sloupec Nazev_soucastky: chybí název součástky")));
    QVERIFY(o.err.contains(QStringLiteral("řádek 5, sloupec Max_napeti_CE: „sto“ není číslo")));
    QVERIFY(o.err.contains("--skip-bad"));
    // Of 6 rows 4 are bad, and the 2 good ones are held back with them.
    QVERIFY(o.out.contains("Bipolarni_tranzistory: přečteno 6, chybných 4, zapsáno 0"));

    // Nothing at all went in, not even the table without a fault.
    QCOMPARE(catalogue.allNames(bt), QStringList{"BC547"});
    QCOMPARE(catalogue.count(ta), 0);
}

void TestParadoxImport::skipBadWritesTheRest()
{
    TestCatalogue catalogue;
    const Category &bt = category("BT");
    catalogue.addPart(bt, "BC547", {"NPN"});
    QTemporaryDir dir;
    // Part names, unlike column names, are compared with letter case: "bc547" goes in beside the
    // existing "BC547". The second BD139 and the BC547 are skipped, so 4 read gives 2 written and
    // 2 left out.
    writeParadoxTable(dir.filePath("Bipolarni_tranzistory.DB"), paradoxColumns(bt),
                      {{"BD139", 80.0, 190.0, 1.5, 12.5, 40.0, Missing, "NPN"},
                       {"BD139", 81.0, 190.0, 1.5, 12.5, 40.0, Missing, "NPN"},
                       {"BC547", 45.0, 300.0, 0.1, 0.5, 110.0, Missing, "NPN"},
                       {"bc547", 45.0, 300.0, 0.1, 0.5, 110.0, Missing, "NPN"}});

    const Outcome o = importParadox(catalogue, {"--skip-bad", dir.path()});
    QCOMPARE(o.code, 0);
    QVERIFY(o.out.contains("Bipolarni_tranzistory: přečteno 4, zapsáno 2, vynecháno 2"));
    QStringList names = catalogue.allNames(bt);
    // The default sort puts capitals before small letters, hence "bc547" comes last.
    names.sort();
    QCOMPARE(names, (QStringList{"BC547", "BD139", "bc547"}));
    // 80 and not 81: of two rows with one name, the first is kept.
    QCOMPARE(byName(catalogue, bt, "BD139").value("Max_napeti_CE").toDouble(), 80.0);
}

void TestParadoxImport::refusesBadFiles_data()
{
    // `damage` is a keyword that `refusesBadFiles` compares literally. A misspelt one damages
    // nothing, and the test then fails because the import succeeds.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a Paradox file") << "text" << "není čitelná tabulka Paradoxu: soubor je příliš krátký";
    QTest::newRow("empty file") << "empty" << "není čitelná tabulka Paradoxu";
    QTest::newRow("truncated") << "truncate" << "leží mimo soubor (soubor je zkrácený nebo poškozený)";
    QTest::newRow("header cut short") << "cutheader" << "není čitelná tabulka Paradoxu";
    QTest::newRow("block chain broken") << "chain" << "leží mimo soubor";
    QTest::newRow("record size wrong") << "recordsize" << "nesouhlasí se součtem délek sloupců";
    QTest::newRow("missing column") << "column" << "chybí sloupec „Polarita“";
    QTest::newRow("unknown code page") << "codepage" << "kódové stránce 437, kterou import nezná";
    QTest::newRow("wrong column type") << "type" << "typ logická hodnota (L) nelze převést na text";
}

void TestParadoxImport::refusesBadFiles()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    TestCatalogue catalogue;
    const Category &bt = category("BT");
    const Category &ut = category("UT");
    catalogue.addPart(bt, "BC547", {"NPN"});
    QTemporaryDir dir;
    // A sound table beside the bad one: it must not go in either.
    writeParadoxTable(dir.filePath("Unipolarni_tranzistory.DB"), paradoxColumns(ut),
                      {{"BF245", 30.0, 0.025, 0.3, Missing, "N-FET"}});
    const QString path = dir.filePath("Bipolarni_tranzistory.DB");
    QList<ParadoxColumn> columns = paradoxColumns(bt);
    // The column, type and code page faults are built in while the table is written; the others
    // are made in the finished file's bytes. Both edits here count on "Polarita" being the last
    // column.
    if (damage == "column")
        columns.removeLast();
    if (damage == "type")
        columns.last() = {"Polarita", pxfLogical, 1};
    // So many rows make the data large beside the header, so halving the file cuts off data
    // blocks. The names T0 to T299 differ, which keeps repeated names from adding errors of their
    // own.
    QList<QVariantList> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({QString("T%1").arg(i), 1.0, 2.0, 3.0, 4.0, 5.0, "popis", "NPN"});
    writeParadoxTable(path, columns, rows, damage == "codepage" ? 437 : 1250);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The text is only 22 bytes long, hence the expected "too short" message. For "chain", bytes 2
    // and 3 give the header's length, low byte first: 0x00 and 0x08 make 2048, the offset where
    // the first block starts. Writing 0x7F there sends the chain to a block outside the file.
    // Bytes 0 and 1 are the record size, which "recordsize" raises by one.
    if (damage == "text")
        bytes = "Nazev;Popis\nBC547;NPN\n";
    else if (damage == "empty")
        bytes.clear();
    else if (damage == "truncate")
        bytes.truncate(bytes.size() / 2);
    else if (damage == "cutheader")
        bytes.truncate(0x70);
    else if (damage == "chain")
        bytes[quint16(bytes[2] | (bytes[3] << 8))] = char(0x7F);  // first block's next block
    else if (damage == "recordsize")
        bytes[0] = char(bytes[0] + 1);
    file.resize(0);
    file.seek(0);
    file.write(bytes);
    // Writes are buffered, so the file must be closed before the import reads it.
    file.close();

    const Outcome o = importParadox(catalogue, {dir.path()});
    QCOMPARE(o.code, 1);
    QVERIFY2(o.err.contains(QDir::toNativeSeparators(path)), qPrintable(o.err));
    QVERIFY2(o.err.contains(message), qPrintable(o.err));
    QCOMPARE(catalogue.allNames(bt), QStringList{"BC547"});
    // The sound table stays out too, although its own data has no fault.
    QCOMPARE(catalogue.count(ut), 0);
}

void TestParadoxImport::reportsMissingFolderAndTables()
{
    TestCatalogue catalogue;
    QTemporaryDir dir;
    // An existing folder with none of the known tables is an error, unlike one where only some are
    // absent.
    Outcome o = importParadox(catalogue, {dir.path()});
    QCOMPARE(o.code, 1);
    QVERIFY(o.err.contains("není žádná z tabulek Bipolarni_tranzistory.DB, Unipolarni_tranzistory.DB"));

    o = importParadox(catalogue, {dir.filePath("nic")});
    QCOMPARE(o.code, 1);
    QVERIFY(o.err.contains("neexistuje"));

    o = importParadox(catalogue, {});
    // Wrong usage has its own exit code, 2, apart from the 1 of a failed import.
    QCOMPARE(o.code, 2);
    QVERIFY(o.err.contains("Použití: partanex-catalogue import-paradox"));
}

void TestParadoxImport::codePageOptionReadsAnUndeclaredTable()
{
    // The table's texts are in Windows-1250, but its header declares no code
    // page: refused without --codepage, read correctly with it.
    TestCatalogue catalogue;
    QTemporaryDir dir;
    const Category &ut = category("UT");
    writeParadoxTable(dir.filePath("Unipolarni_tranzistory.DB"), paradoxColumns(ut),
                      {{"BF245", 30.0, 0.025, 0.3, "Žluťoučký kůň úpěl", "N-FET"},
                       {"   ", 1.0, 2.0, 3.0, Missing, "P-FET"}},
                      0);

    Outcome o = importParadox(catalogue, {dir.path()});
    QCOMPARE(o.code, 1);
    QVERIFY2(o.err.contains("neudává kódovou stránku"), qPrintable(o.err));
    QCOMPARE(catalogue.count(ut), 0);

    // The same catalogue is used again. This works only because the refused run stored nothing;
    // otherwise BF245 would now be rejected as already present.
    o = importParadox(catalogue, {"--codepage", "1250", dir.path()});
    QCOMPARE(o.code, 0);
    QCOMPARE(byName(catalogue, ut, "BF245").value("Popis").toString(), QStringLiteral("Žluťoučký kůň úpěl"));
    // A name of spaces is a name, as the add dialog takes it.
    QVERIFY2(catalogue.allNames(ut).contains("   "), qPrintable(catalogue.allNames(ut).join('|')));
}

// The tests need no window system, so a plain core application is enough. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestParadoxImport)
#include "tst_paradoximport.moc"
