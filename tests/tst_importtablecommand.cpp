/*
 * Runs the import-table command against a TestCatalogue made anew for each test call, then checks
 * the exit code, the Czech text on stdout or stderr, and the rows left in the catalogue. Input
 * tables come from the shared fixtures, while mapping files and the junk input are written to a
 * temporary directory owned by the test object. Stored rows are compared as text lines from
 * storedLines, which for BT hold the name, five numbers, the note and the sub-type parted by "|",
 * with -10 for a number not given.
 */
#include "cataloguetoolrun.h"
#include "tablefixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

// partanex-catalogue import-table on the run's engine: the guessed mapping
// said before the rows go in, a mapping file, the choice for names already
// there, a dry run, and the exit codes of the other imports.
class TestImportTableCommand : public QObject
{
    Q_OBJECT

private slots:
    void importsWithTheGuessedMapping();
    void mappingFileDecides();
    void exitCodes_data();
    void exitCodes();
    void dryRunAndReplace();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
};

// Stops with qFatal and not QVERIFY, because QVERIFY leaves its function with a bare return, which
// a function returning QString can't do. WriteOnly truncates, so a name written again for the next
// data row starts empty. The file is flushed and closed when f goes out of scope, before the
// caller hands the path to the tool.
QString TestImportTableCommand::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestImportTableCommand::importsWithTheGuessedMapping()
{
    TestCatalogue db;
    const ToolOutput r = runCatalogueTool({"import-table", tableFixture("excel-cz-oa.csv"), "--category", "OA"}, db);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("Kódování Windows-1250, oddělovač středník. Mapování sloupců do Operacni_zesilovace:"),
             qPrintable(r.out));
    QVERIFY2(r.out.contains("Ucc[V] ← „Napájení [V]“"), qPrintable(r.out));
    QVERIFY2(r.out.contains("Symetrické ← „Napájení sym./nesym.“"), qPrintable(r.out));
    QVERIFY2(r.out.contains("Popis += Pouzdro: „Pouzdro“"), qPrintable(r.out));
    QVERIFY2(r.out.contains("Operacni_zesilovace: přečteno 4, zapsáno 4, vynecháno 0"), qPrintable(r.out));
    // The note about the part without a stated use, on stderr as the problems are.
    QVERIFY2(r.err.contains("Poznámky k hodnotám (1):"), qPrintable(r.err));
    // The expected rows are kept with the fixture, so the entry of the imported file is looked up
    // and compared with the whole stored category.
    for (const TableFixture &f : tableFixtures()) {
        if (f.file == "excel-cz-oa.csv")
            QCOMPARE(storedLines(db, category("OA")), f.rows);
    }
}

void TestImportTableCommand::mappingFileDecides()
{
    // A mapping the program saved: the part's name from another column, a
    // sub-type text mapped by hand, and a header the file lacks warned of.
    TestCatalogue db;
    const QString map = write("lab.ini", "[table]\ncategory = BT\n"
                                         "[columns]\nNazev_soucastky = Typ\nMax_napeti_CE = UCEOmax\n"
                                         "Polarita = NPN/PNP\nTranzitni_kmitocet = fT-missing\n"
                                         "[subtypes]\nPNP = NPN\n");
    const ToolOutput r = runCatalogueTool(
        {"import-table", tableFixture("lab-bt-units.csv"), "--category", "BT", "--map", map}, db);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.contains("Mapování: Sloupec „fT-missing“ (pro Tranzitni_kmitocet) v tabulce není."), qPrintable(r.err));
    QVERIFY2(r.out.contains("ft[MHz] ← (nezadáno)"), qPrintable(r.out));
    // Only one number column is mapped to a header the file has, so the other four stay -10. The
    // [subtypes] line turns a PNP cell into NPN, so no row may come out as PNP.
    QCOMPARE(storedLines(db, category("BT")),
             (QStringList{"2N2222|30|-10|-10|-10|-10||NPN", "BC547|45|-10|-10|-10|-10||NPN",
                          "BC557|45|-10|-10|-10|-10||NPN", "BD139|80|-10|-10|-10|-10||NPN"}));
}

void TestImportTableCommand::exitCodes_data()
{
    // Code 2 is for a wrong command line and 1 for a file that can't be opened or used. "%" is the
    // mapping file written for OA.
    QTest::addColumn<QStringList>("arguments");  // "@" is the fixture, "#" a file that is no table
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no category") << QStringList{"import-table", "@"} << 2 << "Chybí volba --category";
    QTest::newRow("unknown category") << QStringList{"import-table", "@", "--category", "LED"} << 2
                                      << "Neznámá kategorie „LED“";
    QTest::newRow("bad duplicates") << QStringList{"import-table", "@", "--category", "BT", "--duplicates", "merge"}
                                    << 2 << "skip, replace nebo stop";
    QTest::newRow("no file") << QStringList{"import-table", "--category", "BT"} << 2 << "Chybí argument SOUBOR";
    QTest::newRow("missing file") << QStringList{"import-table", "/nonexistent/x.csv", "--category", "BT"} << 1
                                  << "nelze otevřít";
    QTest::newRow("binary file") << QStringList{"import-table", "#", "--category", "BT"} << 1 << "nulové bajty";
    QTest::newRow("mapping of another category")
        << QStringList{"import-table", "@", "--category", "BT", "--map", "%"} << 1 << "pro kategorii OA, ne pro BT";
}

void TestImportTableCommand::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    TestCatalogue db;
    // The literal is split because a hex escape swallows every hex digit after it, and E is one.
    // The bytes hold nulls, so the length is given: 12 is the eleven bytes written plus the
    // literal's terminator.
    const QString binary = write("junk.csv", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0", 12));
    const QString otherMap = write("oa.ini", "[table]\ncategory = OA\n");
    // The anchors make a mark match only as a whole argument, so a path or option that merely
    // contains the character is left alone.
    arguments.replaceInStrings(QRegularExpression("^@$"), tableFixture("digikey-bt.csv"));
    arguments.replaceInStrings(QRegularExpression("^#$"), binary);
    arguments.replaceInStrings(QRegularExpression("^%$"), otherMap);
    const ToolOutput r = runCatalogueTool(arguments, db);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(db.count(category("BT")), 0);
}

void TestImportTableCommand::dryRunAndReplace()
{
    TestCatalogue db;
    const Category &bt = category("BT");
    // Makes the fixture's TIP120 a duplicate. Sub-type, numbers and note all differ from the
    // file's, so an old value that survived the replace below would show.
    db.addPart(bt, "TIP120", {"PNP"}, {1, 1, 1, 1, 1}, "stará");
    const QString file = tableFixture("digikey-bt.csv");

    ToolOutput r = runCatalogueTool({"import-table", file, "--category", "BT", "--dry-run"}, db);
    QCOMPARE(r.code, 0);
    // Without --duplicates the part already there is skipped: 5 read less 1 leaves 4.
    QVERIFY2(r.out.contains("přečteno 5, zapsalo by se 4, vynecháno 1"), qPrintable(r.out));
    QVERIFY2(r.out.contains("do katalogu nebylo nic zapsáno"), qPrintable(r.out));
    QCOMPARE(db.count(bt), 1);

    r = runCatalogueTool({"import-table", file, "--category", "BT", "--duplicates", "stop"}, db);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Import zastaven na řádku 4: součástka „TIP120“ už v katalogu je."), qPrintable(r.err));
    // Still 1: a stop at row 4 must not keep rows read before it.
    QCOMPARE(db.count(bt), 1);

    r = runCatalogueTool({"import-table", file, "--category", "BT", "--duplicates", "replace"}, db);
    QCOMPARE(r.code, 0);
    // The replaced part counts as written too: 4 new and 1 replaced make 5.
    QVERIFY2(r.out.contains("přečteno 5, zapsáno 5, vynecháno 0 (z toho nahrazeno 1)"), qPrintable(r.out));
    // A list of exactly one line also proves that the old part did not stay beside the new one.
    QCOMPARE(storedLines(db, bt).filter("TIP120"),
             QStringList{"TIP120|60|-10|5|2|1000|TRANS NPN DARL 60V 5A TO220; Pouzdro: TO-220-3; "
                         "Výrobce: STMicroelectronics|NPN"});
}

QTEST_GUILESS_MAIN(TestImportTableCommand)
#include "tst_importtablecommand.moc"
