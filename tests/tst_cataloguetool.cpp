// The catalogue tool run in-process. The cases that make a catalogue do it
// in a test catalogue of this run's engine (PARTANEX_TEST_ENGINE), so they
// run on SQLite and on PostgreSQL; the cases about SQLite files, the alias
// file, the command line and the documents name their own files.

#include "cataloguetool.h"
#include "cataloguetoolrun.h"
#include "catalogue.h"
#include "categoryform.h"
#include "demodata.h"
#include "generateddocuments.h"
#include "helptexts.h"
#include "statements.h"
#include "testcatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <tuple>

using namespace partanex;
using namespace partanex::cataloguetool;
using partanex::test::TestCatalogue;

namespace {

using ToolRun = partanex::test::ToolOutput;

// Without a config the tool has to find its catalogue by itself, through the environment that
// defaultCatalogueIsMadeWithItsFolder sets up. The programFolder argument stands in for the place
// the program lies in, which is where `documents` writes when no --folder is given.
ToolRun runTool(const QStringList &args, std::optional<AliasConfig> config = std::nullopt,
                const QString &programFolder = {})
{
    return partanex::test::runCatalogueTool(args, std::move(config), programFolder);
}

ToolRun runTool(const QStringList &args, const TestCatalogue &db)
{
    return partanex::test::runCatalogueTool(args, db);
}

// A database of this run's engine with no table at all, and an alias file
// pointing every alias at it.
struct FreshDatabase {
    TestCatalogue db{false};
};

// How the tool names the engine in its report.
QString engineName(const TestCatalogue &db)
{
    return db.isPostgreSQL() ? "PostgreSQL" : "SQLite";
}

// Every category ends up in the one SQLite file at this path. Several tests use it for a file that
// must still be missing after the run, as proof that the tool did nothing.
AliasConfig sqliteAt(const QString &path)
{
    DatabaseTarget t;
    t.path = path;
    return AliasConfig::allTo(t, path);
}

// An alias file with one section per entry (alias -> section body).
AliasConfig aliasFile(const QString &folder, const QMap<QString, QString> &sections)
{
    // The name is fixed and the file is truncated on opening, so a second call with the same
    // folder replaces the first alias file.
    const QString path = folder + "/aliases.ini";
    QFile ini(path);
    // QVERIFY expands to a bare `return;` and so cannot be used in a function that returns a
    // value. qFatal stops the whole test program instead.
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the alias file");
    for (auto it = sections.begin(); it != sections.end(); ++it)
        ini.write(QString("[%1]\n%2\n\n").arg(it.key(), it.value()).toUtf8());
    // Closing flushes the buffered sections to disk; fromFile() reads the file by its path and
    // could otherwise see it incomplete.
    ini.close();
    return AliasConfig::fromFile(path);
}

using partanex::test::allTables;
using partanex::test::demoCounts;
using partanex::test::tablesIn;
using partanex::test::withHistory;

QMap<QString, int> rowCounts(const TestCatalogue &db)
{
    // The call is qualified because the using-declaration for the other rowCounts stands below; up
    // here the plain name finds only this overload.
    return partanex::test::rowCounts(db.config());
}

using partanex::test::rowCounts;

// items[i] is the choice made in c.selectors[i], so items needs at least as many entries as there
// are selectors. The part must carry all of them; a category without selectors accepts every part.
bool partIsIn(const Category &c, const DemoPart &p, const QStringList &items)
{
    for (qsizetype i = 0; i < c.selectors.size(); ++i) {
        if (!p.marks.contains(items[i]))
            return false;
    }
    return true;
}

// Every combination of the category's selector items, as indexes and items.
QList<QPair<statements::Selection, QStringList>> selections(const Category &c)
{
    // The list starts with one empty combination, not empty: each selector extends what is already
    // there, so an empty start would stay empty. With selectors of 3 and 2 items the size goes 1,
    // 3, 6, the last selector varying fastest. A category without selectors yields the single
    // empty selection.
    QList<QPair<statements::Selection, QStringList>> result{{{}, {}}};
    for (const Selector &s : c.selectors) {
        QList<QPair<statements::Selection, QStringList>> next;
        for (const auto &partial : result) {
            for (int i = 0; i < s.items.size(); ++i)
                next.append({partial.first + statements::Selection{i}, partial.second + QStringList{s.items[i]}});
        }
        // The shorter combinations are replaced, not kept, so every entry returned holds exactly
        // one choice per selector.
        result = next;
    }
    return result;
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened and an empty file both give an empty array. The callers expect
    // particular content or a minimum size, so either case fails their check.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void addOwnPart(TestCatalogue &db)
{
    // The five numbers match the five number columns of BT. The name must not occur among the demo
    // parts, because the tests look for it to tell whether the user's own data survived.
    db.addPart(category("BT"), "Vlastní", {"NPN"}, {1, 2, 3, 4, 5}, "ručně přidaný");
}

} // namespace

class TestCatalogueTool : public QObject
{
    Q_OBJECT

private slots:
    // On this run's engine.
    void createsTablesInFreshDatabase();
    // Qt Test pairs a slot with the one named the same plus `_data` and runs it once per row. The
    // two have to be renamed together, or QFETCH finds no data.
    void secondCreateRefusesAndKeepsData_data();
    void secondCreateRefusesAndKeepsData();
    void partlyMadeCatalogueIsRefusedUntouched();
    void replaceDropsAndRecreates();
    void aliasesSplitOverTwoDatabases();
    void failureHalfWayLeavesNoTable();
    void demoFillsEveryList_data();
    void demoFillsEveryList();
    void demoValuesRoundTrip();

    // SQLite files and alias files of the test's own making.
    void defaultCatalogueIsMadeWithItsFolder();
    void failureLeavesNothingHalfMade();
    void failuresExitOneWithMessage_data();
    void failuresExitOneWithMessage();

    // The command line.
    void wrongUsage_data();
    void wrongUsage();
    void helpPrintsUsage();
    void consoleNeedsNoDisplay();

    void demoDataIsWellFormed();
    void helpTextsCoverEveryColumnAndItem();
    void helpSaysWhichWayIsBetter_data();
    void helpSaysWhichWayIsBetter();

    void documentsWritesEveryFile();
    void documentsKeepExistingFilesUnlessReplaced();
};

void TestCatalogueTool::createsTablesInFreshDatabase()
{
    FreshDatabase fresh;
    const ToolRun r = runTool({"create"}, fresh.db);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QVERIFY(r.out.contains("Katalog je připraven."));
    QVERIFY2(r.out.contains(engineName(fresh.db)), qPrintable(r.out));
    // The comparison is of the whole list, so a missing table and a stray one both fail it.
    QCOMPARE(tablesIn(fresh.db), withHistory(allTables()));

    // The program's own start-up check accepts them, and they are empty.
    Catalogue catalogue(fresh.db.config());
    catalogue.openTables();
    for (const Category &c : categories())
        QVERIFY(catalogue.rows(c).isEmpty());
}

void TestCatalogueTool::secondCreateRefusesAndKeepsData_data()
{
    QTest::addColumn<QStringList>("second");
    // Both forms must stop at the existing tables. The second would otherwise be able to load the
    // demo parts a second time.
    QTest::newRow("create") << QStringList{"create"};
    QTest::newRow("create --demo") << QStringList{"create", "--demo"};
}

void TestCatalogueTool::secondCreateRefusesAndKeepsData()
{
    QFETCH(QStringList, second);
    FreshDatabase fresh;
    QCOMPARE(runTool({"create", "--demo"}, fresh.db).code, 0);
    addOwnPart(fresh.db);
    // demoCounts() gives the parts per category code, and addOwnPart() put one more into BT. With
    // n demo parts in BT the count must stay n + 1: a rebuilt demo catalogue would show n, a
    // second load of the demo 2n + 1.
    QMap<QString, int> expected = demoCounts();
    expected["BT"] += 1;

    const ToolRun r = runTool(second, fresh.db);
    // Exit code 1 means the command was understood but could not be carried out; wrongUsage
    // expects 2 for a command line that makes no sense.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Katalog už existuje"), qPrintable(r.err));
    QVERIFY(r.err.contains("--replace"));
    // Every table is named, as the catalogue names it.
    for (const Category &c : categories())
        QVERIFY2(r.err.contains(c.table), qPrintable(r.err));
    QCOMPARE(rowCounts(fresh.db), expected);
    QVERIFY(fresh.db.allNames(category("BT")).contains("Vlastní"));
}

void TestCatalogueTool::partlyMadeCatalogueIsRefusedUntouched()
{
    FreshDatabase fresh;
    QCOMPARE(runTool({"create"}, fresh.db).code, 0);
    // Dropping four of the five tables leaves only the one of UT, so the refusal has to come from
    // a single remaining table and not only from a complete catalogue.
    for (const QString code : {"BT", "OA", "CFOA", "TA"})
        fresh.db.dropTable(category(code));

    const ToolRun r = runTool({"create", "--demo"}, fresh.db);
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("Unipolarni_tranzistory"));
    QVERIFY(!r.err.contains("CFOA"));  // only what exists is named
    // The list from the database is in lower case, while the message above uses the catalogue's
    // own spelling. That UT is still alone shows that the missing tables were not filled in before
    // the refusal.
    QCOMPARE(tablesIn(fresh.db), withHistory({"unipolarni_tranzistory"}));
}

void TestCatalogueTool::replaceDropsAndRecreates()
{
    FreshDatabase fresh;
    QCOMPARE(runTool({"create", "--demo"}, fresh.db).code, 0);
    addOwnPart(fresh.db);

    ToolRun r = runTool({"create", "--replace", "--demo"}, fresh.db);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("znovu vytvořeny"), qPrintable(r.out));
    QCOMPARE(rowCounts(fresh.db), demoCounts());  // neither doubled nor keeping the own part
    QVERIFY(!fresh.db.allNames(category("BT")).contains("Vlastní"));

    // Replacing without --demo starts from a full catalogue here, so the zero counts below show
    // that the old rows really went, and were not just overwritten by equal ones.
    r = runTool({"create", "--replace"}, fresh.db);
    QCOMPARE(r.code, 0);
    QCOMPARE(tablesIn(fresh.db), withHistory(allTables()));
    for (int n : rowCounts(fresh.db))
        QCOMPARE(n, 0);

    // Replacing a partly made catalogue makes it whole.
    fresh.db.dropTable(category("CFOA"));
    QCOMPARE(runTool({"create", "--replace"}, fresh.db).code, 0);
    QCOMPARE(tablesIn(fresh.db), withHistory(allTables()));
}

void TestCatalogueTool::aliasesSplitOverTwoDatabases()
{
    FreshDatabase transistors;
    FreshDatabase amplifiers;
    QTemporaryDir dir;
    // BT and UT go to the first database and the remaining three categories to the second, so
    // neither database holds a whole catalogue.
    const AliasConfig config = partanex::test::splitAliases(dir.path(), transistors.db, {"BT", "UT"}, amplifiers.db);
    const ToolRun r = runTool({"create", "--demo"}, config);
    QCOMPARE(r.code, 0);
    // The engine is named once per database, not once per alias: five aliases over two databases
    // give 2. Both databases run on the same engine, so the name taken from one of them counts for
    // both.
    QCOMPARE(r.out.count(engineName(transistors.db)), 2);
    QCOMPARE(tablesIn(transistors.db), withHistory({"bipolarni_tranzistory", "unipolarni_tranzistory"}));
    QCOMPARE(tablesIn(amplifiers.db), withHistory({"cfoa", "operacni_zesilovace", "transadmitancni_zesilovace"}));
    // This is the overload that takes an alias configuration. It reads through the split aliases,
    // so each category is counted in the database it was sent to.
    QCOMPARE(rowCounts(config), demoCounts());
}

void TestCatalogueTool::failureHalfWayLeavesNoTable()
{
    // A view under a table's name: the existence check looks at tables only,
    // so creation gets as far as OA and fails there. The transaction undoes
    // the tables made before it.
    FreshDatabase fresh;
    // The view needs something to select from. This table also serves as the witness that undoing
    // the failed run leaves foreign tables alone.
    fresh.db.exec("CREATE TABLE other (x integer)");
    fresh.db.exec("CREATE VIEW Operacni_zesilovace AS SELECT x FROM other");

    const ToolRun r = runTool({"create", "--demo"}, fresh.db);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Operacni_zesilovace"), qPrintable(r.err));
    // There is no withHistory() here, unlike after a successful run: whatever it stands for must
    // be undone along with the catalogue tables. The view is not listed, since tablesIn() reports
    // tables only.
    QCOMPARE(tablesIn(fresh.db), QStringList{"other"});
}

void TestCatalogueTool::demoFillsEveryList_data()
{
    QTest::addColumn<QString>("code");
    for (const Category &c : categories())
        QTest::newRow(qPrintable(c.code)) << c.code;
}

void TestCatalogueTool::demoFillsEveryList()
{
    QFETCH(QString, code);
    const Category &c = category(code);
    FreshDatabase fresh;
    QCOMPARE(runTool({"create", "--demo"}, fresh.db).code, 0);
    Catalogue catalogue(fresh.db.config());
    catalogue.openTables();

    // The selection a category starts with must show something too, so that a demo catalogue does
    // not open on an empty list.
    QVERIFY(!catalogue.names(c, statements::defaultList(c, statements::initialSelection(c))).isEmpty());

    // Every combination of the selectors lists exactly the demo parts that
    // carry it, and none is empty.
    for (const auto &[selection, items] : selections(c)) {
        // The list comes from the query that the catalogue runs, the expected one from the demo
        // data in memory through partIsIn(). The two work independently, so a wrong condition in
        // the statement shows up as a difference.
        QStringList listed = catalogue.names(c, statements::defaultList(c, selection));
        QStringList expected;
        for (const DemoPart &p : demoParts(c)) {
            if (partIsIn(c, p, items))
                expected << p.name;
        }
        // Both sides are sorted because only the membership is compared here, not the order in
        // which the query lists the parts.
        listed.sort();
        expected.sort();
        // Without this check a combination that no demo part carries would pass, as two empty
        // lists are equal.
        QVERIFY2(!listed.isEmpty(), qPrintable(items.join(" + ")));
        QCOMPARE(listed, expected);
    }
}

void TestCatalogueTool::demoValuesRoundTrip()
{
    FreshDatabase fresh;
    QCOMPARE(runTool({"create", "--demo"}, fresh.db).code, 0);
    Catalogue catalogue(fresh.db.config());
    for (const Category &c : categories()) {
        // The rows are looked up by their first value, the part's name, so the order the database
        // returns them in does not matter.
        QMap<QString, QVariantList> stored;
        for (const QVariantList &row : catalogue.rows(c))
            stored.insert(row.first().toString(), row);
        // Inserting a name twice overwrites the earlier row. A part that took another's name
        // therefore makes the map smaller than the demo list.
        QCOMPARE(stored.size(), demoParts(c).size());
        for (const DemoPart &p : demoParts(c)) {
            QVERIFY2(stored.contains(p.name), qPrintable(p.name));
            const QVariantList row = stored.value(p.name);
            const QVariantList given = p.values(c);
            // The loop below indexes both lists by the column's position, so their lengths are
            // settled first.
            QCOMPARE(row.size(), given.size());
            for (int i = 0; i < c.columns.size(); ++i) {
                const QString where = p.name + " " + c.columns[i].name;
                // Numbers are compared as doubles because a driver may return them in another type
                // than they were given in. The comparison is exact, with no tolerance. Other kinds
                // are compared as text, which also fixes their form: a QVariant holding true reads
                // "true", one holding 1 reads "1".
                if (c.columns[i].kind == ColumnKind::Number)
                    QVERIFY2(row[i].toDouble() == given[i].toDouble(), qPrintable(where));
                else
                    QVERIFY2(row[i].toString() == given[i].toString(), qPrintable(where));
            }
        }
    }
}

void TestCatalogueTool::defaultCatalogueIsMadeWithItsFolder()
{
    QTemporaryDir dir;
    const QByteArray oldAliases = qgetenv("PARTANEX_ALIASES");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // No file of this name is ever made in the fresh folder, so the tool finds no aliases and
    // falls back to the default catalogue under XDG_DATA_HOME.
    qputenv("PARTANEX_ALIASES", dir.filePath("nenastaveno.ini").toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    const ToolRun r = runTool({"create", "--demo"});
    // The variables are put back before the first QCOMPARE. A failing check returns from the
    // function at once and would leave the later tests with paths into a deleted folder.
    qputenv("PARTANEX_ALIASES", oldAliases);
    qputenv("XDG_DATA_HOME", oldData);

    QCOMPARE(r.code, 0);
    // Neither `data` nor `Partanex` existed before the run, so the tool had to make both folders
    // before SQLite could create the file.
    const QString file = dir.filePath("data/Partanex/katalog.sqlite");
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(rowCounts(sqliteAt(file)), demoCounts());
}

void TestCatalogueTool::failureLeavesNothingHalfMade()
{
    // The first database is built, then the second turns out not to be one:
    // the first is rolled back and the file made for it removed.
    QTemporaryDir dir;
    QFile garbage(dir.filePath("not-a-database.sqlite"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // One line is 33 bytes in UTF-8, so the file has 6600 bytes. That is far more than SQLite's
    // 100-byte header, and it does not begin with SQLite's signature, so it cannot pass for an
    // empty or new database.
    const QByteArray text = QByteArray("Tohle není databáze, jen text.\n").repeated(200);
    garbage.write(text);
    garbage.close();
    // The good file serves BT, UT and TA, the bad one OA and CFOA. The categories of one database
    // are thus not neighbours, and the failure strikes while new.sqlite is already in use.
    const AliasConfig config = aliasFile(dir.path(), {{"Bipolarni_tranzistory", "path=new.sqlite"},
                                                      {"Unipolarni_tranzistory", "path=new.sqlite"},
                                                      {"Operacni_zesilovace", "path=not-a-database.sqlite"},
                                                      {"CFOA", "path=not-a-database.sqlite"},
                                                      {"Transadmitancni_zesilovace", "path=new.sqlite"}});
    const ToolRun r = runTool({"create", "--demo"}, config);
    QCOMPARE(r.code, 1);
    // The error may come up while opening the file or while working on the table, so a message
    // naming either one is accepted.
    QVERIFY2(r.err.contains("not-a-database.sqlite") || r.err.contains("Operacni_zesilovace"), qPrintable(r.err));
    QVERIFY(!QFile::exists(dir.filePath("new.sqlite")));
    // Cleaning up may remove only what the run itself made. This file was there before and must
    // keep every byte.
    QCOMPARE(fileBytes(dir.filePath("not-a-database.sqlite")), text);
}

void TestCatalogueTool::failuresExitOneWithMessage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("aliasBody");  // every alias gets it; empty: one alias left out
    QTest::addColumn<QString>("message");

    // soubor.txt is a plain file made by the test, so no folder of that name can be created for
    // the catalogue to lie in.
    QTest::newRow("catalogue under a file") << QStringList{"create"} << "path=soubor.txt/katalog.sqlite"
                                            << "nepodařilo založit";
    QTest::newRow("catalogue path is a folder") << QStringList{"create"} << "path=slozka" << "není soubor";
    // The empty body is a signal to the test function, which leaves out the section for OA and
    // gives the others a usable path.
    QTest::newRow("alias missing") << QStringList{"create"} << QString() << "není v souboru aliasů";
    QTest::newRow("unknown driver") << QStringList{"create"} << "driver=paradox\npath=x.db" << "neznámý ovladač";
    // Nothing normally listens on port 1 of the local machine, so the connection is refused
    // quickly. The expected text is the first alias, which shows that the message says where the
    // failure happened.
    QTest::newRow("server not reachable") << QStringList{"create", "--demo"}
                                          << "driver=postgresql\nhost=127.0.0.1\nport=1\ndatabase=partanex\nuser=x"
                                          << "Bipolarni_tranzistory";
    // The test function replaces `@` with its temporary folder, which is not known yet when the
    // rows are set up.
    QTest::newRow("documents into a file") << QStringList{"documents", "--folder", "@/soubor.txt"} << "path=k.sqlite"
                                           << "není složka";
    QTest::newRow("documents folder blocked") << QStringList{"documents", "--folder", "@/blokovano"} << "path=k.sqlite"
                                              << "nelze vytvořit";
}

void TestCatalogueTool::failuresExitOneWithMessage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, aliasBody);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QFile file(dir.filePath("soubor.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir.path()).mkpath("slozka"));
    // A plain file where the Datasheety folder should go.
    QVERIFY(QDir(dir.path()).mkpath("blokovano"));
    QFile blocker(dir.filePath("blokovano/Datasheety"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QMap<QString, QString> sections;
    for (const Category &c : categories())
        sections[c.alias()] = aliasBody.isEmpty() ? "path=k.sqlite" : aliasBody;
    // The other sections stay valid, so the missing alias is the only thing wrong. k.sqlite must
    // still not appear, although four categories point at it.
    if (aliasBody.isEmpty())
        sections.remove("Operacni_zesilovace");
    args.replaceInStrings("@", dir.path());

    const ToolRun r = runTool(args, aliasFile(dir.path(), sections), dir.filePath("program"));
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!r.out.contains("připraven"));
    QVERIFY(!QFile::exists(dir.filePath("k.sqlite")));
    // Help must be missing even though only the Datasheety folder is blocked: a run that cannot
    // write everything is not to leave part of the documents behind.
    QVERIFY(!QFile::exists(dir.filePath("blokovano/Help")));
}

void TestCatalogueTool::wrongUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << "Použití:";
    QTest::newRow("unknown command") << QStringList{"smaz"} << "Neznámý příkaz „smaz“";
    QTest::newRow("unknown option") << QStringList{"create", "--vse"} << "Neznámá volba „--vse“";
    QTest::newRow("stray argument") << QStringList{"create", "demo"} << "Nečekaný argument „demo“";
    QTest::newRow("option without value") << QStringList{"documents", "--folder"} << "vyžaduje hodnotu";
    // --demo is a real option, but of `create`. Options are checked against the command they are
    // given to, not against one common list.
    QTest::newRow("option of another command") << QStringList{"documents", "--demo"} << "Neznámá volba";
    // An empty string counts as no value at all. The argument `@` is present, so the complaint can
    // only be about the option.
    QTest::newRow("empty value") << QStringList{"import-csv", "--category", "", "@"} << "vyžaduje hodnotu";
    QTest::newRow("argument missing") << QStringList{"import-paradox", "--skip-bad"} << "Chybí argument SLOŽKA";
    QTest::newRow("second argument") << QStringList{"import-csv", "@", "@"} << "Nečekaný argument";
    QTest::newRow("unknown category") << QStringList{"export-csv", "--category", "XY", "@/bt.csv"}
                                      << "Neznámá kategorie „XY“";
    QTest::newRow("code page no number") << QStringList{"import-paradox", "--codepage", "cp1250", "@"}
                                         << "„cp1250“ není číslo kódové stránky";
}

void TestCatalogueTool::wrongUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    args.replaceInStrings("@", dir.path());
    const ToolRun r = runTool(args, sqliteAt(dir.filePath("k.sqlite")), dir.path());
    // Code 2 is kept for a wrong command line, apart from the 1 of a failed run. The message and
    // the usage text go to the error output, so the standard output stays empty.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains("Použití: partanex-catalogue"), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("k.sqlite")));
    // The temporary folder was passed as the program's folder, so a `documents` run that went
    // ahead despite the wrong option would leave its Help folder here. In the same way bt.csv is
    // the target of the refused export.
    QVERIFY(!QFile::exists(dir.filePath("Help")));
    QVERIFY(!QFile::exists(dir.filePath("bt.csv")));
}

namespace {

// The column at which `text` starts on the line that begins with "  <label> ".
qsizetype columnAfter(const QString &help, const QString &label, const QString &text)
{
    for (const QString &line : help.split('\n')) {
        // The space after the label keeps a name from matching a longer one that begins with it.
        // For "  --help   text" the text is found at 2 + 6 + 3 = 11. The result is -1 when no line
        // has the label and also when the text is not on that line.
        if (line.startsWith("  " + label + " "))
            return line.indexOf(text);
    }
    return -1;
}

} // namespace

void TestCatalogueTool::helpPrintsUsage()
{
    ToolRun r = runTool({"--help"});
    QCOMPARE(r.code, 0);
    for (const Command &c : commands())
        QVERIFY2(r.out.contains("  " + c.name + " "), qPrintable(c.name));
    // The summaries start in one column.
    const qsizetype summaryColumn = columnAfter(r.out, commands().first().name, commands().first().summary);
    // If the summary were not found, columnAfter() would give -1 for each command and the
    // comparisons below would all agree. Checking the first column rules that out.
    QVERIFY(summaryColumn > 0);
    for (const Command &c : commands())
        QCOMPARE(columnAfter(r.out, c.name, c.summary), summaryColumn);

    QTemporaryDir dir;
    // --help wins over the options beside it: with --demo on the same command line no catalogue
    // may be made.
    r = runTool({"create", "--demo", "--help"}, sqliteAt(dir.filePath("k.sqlite")));
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("partanex-catalogue create [--demo] [--replace]"));
    QVERIFY(!QFile::exists(dir.filePath("k.sqlite")));  // help only, nothing done

    // Each command's help names its arguments and options, their texts
    // starting in one column.
    for (const Command &c : commands()) {
        r = runTool({c.name, "--help"}, sqliteAt(dir.filePath("k.sqlite")));
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith("Použití: partanex-catalogue " + c.name), qPrintable(r.out));
        // Each command's help has a line for --help, so its text serves as the reference for the
        // column, whatever arguments and options the command has.
        const qsizetype helpColumn = columnAfter(r.out, "--help", "vypíše tuto nápovědu");
        QVERIFY(helpColumn > 0);
        for (const Argument &a : c.arguments)
            QCOMPARE(columnAfter(r.out, a.name, a.help), helpColumn);
        for (const Option &o : c.options)
            QCOMPARE(columnAfter(r.out, o.name, o.help), helpColumn);
    }
    QVERIFY(runTool({"import-csv", "-h"}).out.contains("ZDROJ"));
}

void TestCatalogueTool::consoleNeedsNoDisplay()
{
    // The real program, without a display and with nothing set up for one: a
    // command that paints nothing runs on a plain core application and says
    // nothing beyond its own words; `documents` still gets what it paints with.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well. If the tests run with a platform such as `offscreen`, the
    // child would inherit it and start without a display for the wrong reason.
    for (const QString name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QTemporaryDir dir;
    environment.insert("PARTANEX_ALIASES", dir.filePath("nenastaveno.ini"));
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    auto runProgram = [&](const QStringList &args) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(PARTANEX_CATALOGUE_EXE, args);
        // The wait ends after two minutes. It also returns false if the program could not be
        // started, so a wrong path ends up here too. A value is returned from the lambda, which
        // rules out QVERIFY.
        if (!program.waitForFinished(120000))
            qFatal("the catalogue tool did not finish");
        return ToolRun{program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
                       QString::fromUtf8(program.readAllStandardError())};
    };

    ToolRun r = runProgram({"export-csv", "--help"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QVERIFY(r.out.startsWith("Použití: partanex-catalogue export-csv"));

    r = runProgram({"import-csv", "--category", "BT", dir.filePath("chybi.csv")});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.count('\n'), 1);  // the one message, nothing from Qt
    QVERIFY2(r.err.startsWith(QString("Soubor „%1“ nelze otevřít").arg(dir.filePath("chybi.csv"))), qPrintable(r.err));

    // Painting PDF text needs Qt's font handling, which a plain core application does not offer.
    // The tool must set that up by itself, with no display and no platform named.
    r = runProgram({"documents", "--folder", dir.filePath("doc")});
    QCOMPARE(r.code, 0);
    QVERIFY(fileBytes(dir.filePath("doc/Help/BT.pdf")).startsWith("%PDF"));
}

void TestCatalogueTool::demoDataIsWellFormed()
{
    // Czech text the 8-bit code page of the catalogue can carry.
    const QString czech = "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ±°µ–„“";
    int multiLine = 0;
    int notGiven = 0;
    for (const Category &c : categories()) {
        // The set is new for each category: a name may occur in two categories but not twice in
        // one. demoValuesRoundTrip looks parts up by name, and their datasheet files are named
        // after them.
        QSet<QString> names;
        for (const DemoPart &p : demoParts(c)) {
            QVERIFY2(!names.contains(p.name), qPrintable(p.name));
            names.insert(p.name);
            // The numbers are matched to the number columns by position, so there must be exactly
            // one for each, with NotGivenValue where a part has none.
            QCOMPARE(p.numbers.size(), c.filterRows().size());
            QVERIFY2(!p.description.isEmpty() && p.description.size() <= DescriptionMaxLength,
                     qPrintable(p.name + ": " + QString::number(p.description.size())));
            for (QChar ch : p.description)
                QVERIFY2(ch.unicode() < 128 || czech.contains(ch), qPrintable(p.name + ": " + ch));
            // At least one accented letter in each description makes every demo part a test of the
            // text encoding on its way into the database and back.
            QVERIFY(p.description.contains(QRegularExpression("[ěščřžýáíéůú]")));
            multiLine += p.description.contains('\n') ? 1 : 0;
            notGiven += int(p.numbers.count(NotGivenValue));
            // There are two kinds of category. One has a column for the sub-type, and the part
            // carries exactly one mark, an item of the first selector. In the other the marks are
            // names of flag columns, and a part may carry several or none.
            if (const Column *sub = c.subTypeColumn()) {
                QCOMPARE(p.marks.size(), 1);
                QVERIFY(c.selectors.first().items.contains(p.marks.first()));
                QCOMPARE(sub->name, c.selectors.first().column);
            } else {
                for (const QString &m : p.marks) {
                    const Column *flag = c.column(m);
                    // The pointer is tested first, as an unknown mark gives no column. Comparing
                    // the name as well demands the exact spelling, however loosely the lookup
                    // matches.
                    QVERIFY2(flag && flag->kind == ColumnKind::Flag && flag->name == m, qPrintable(p.name + " " + m));
                }
            }
        }
    }
    // These two checks guard the demo data's variety: without multi-line descriptions and values
    // not given, the other tests would no longer exercise those cases.
    QVERIFY(multiLine >= 5);
    QVERIFY(notGiven > 0);
}

void TestCatalogueTool::helpTextsCoverEveryColumnAndItem()
{
    for (const Category &c : categories()) {
        QVERIFY(!help::intro(c).isEmpty());
        QVERIFY(!help::subTypes(c).isEmpty());
        for (const Column &col : c.columns)
            QVERIFY2(!help::columnMeaning(c, col).isEmpty(), qPrintable(c.code + " " + col.name));
        // Only the number columns are asked for a unit name; the other columns need just a
        // meaning.
        for (const Column &col : c.filterRows())
            QVERIFY2(!help::unitName(col.unit).isEmpty(), qPrintable(col.label()));
        for (const Selector &s : c.selectors)
            for (const QString &item : s.items)
                QVERIFY2(!help::itemMeaning(c, item).isEmpty(), qPrintable(c.code + " " + item));
    }
}

void TestCatalogueTool::helpSaysWhichWayIsBetter_data()
{
    // Every number column of every category, with the direction an engineer
    // expects of it: a wrong word in the descriptor table shows here.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("sentence");
    const QString higher = "Lepší je vyšší hodnota.";
    const QString lower = "Lepší je nižší hodnota.";
    // There is no full stop because the sentence goes on in the help text. The test compares only
    // the beginning of the line.
    const QString neither = "Lepší není vyšší ani nižší hodnota";
    const QList<std::tuple<const char *, const char *, QString>> expected{
        {"BT", "Uce max[V]:", higher}, {"BT", "ft[MHz]:", higher}, {"BT", "Ic max[A]:", higher},
        {"BT", "P tot[W]:", higher}, {"BT", "Beta[-]:", higher},
        {"UT", "Uds[V]:", higher}, {"UT", "Id[A]:", higher}, {"UT", "Ptot[W]:", higher},
        {"OA", "Au[dB]:", higher}, {"OA", "GBW[MHz]:", higher}, {"OA", "SR[V/us]:", higher},
        {"OA", "Ucc[V]:", neither}, {"OA", "Icc[mA]:", lower},
        {"CFOA", "BW[MHz]:", higher}, {"CFOA", "SR[V/us]:", higher}, {"CFOA", "Ucc[V]:", neither},
        {"CFOA", "Rin+[kOhm]:", higher}, {"CFOA", "Rin-[Ohm]:", lower},
        {"TA", "GBW[MHz]:", higher}, {"TA", "Rin[kOhm]:", higher}, {"TA", "Rout[MOhm]:", higher},
        {"TA", "Iout[mA]:", higher}, {"TA", "Ucc[V]:", neither},
    };
    qsizetype numberColumns = 0;
    for (const Category &c : categories())
        numberColumns += c.filterRows().size();
    // This ties the table to the descriptors: 5 + 3 + 5 + 5 + 5 gives 23 rows. A number column
    // added to a category fails here until its expected direction is written down.
    QCOMPARE(expected.size(), numberColumns);
    // The code is part of the row's name because captions repeat: Ucc[V]: occurs in OA, CFOA and
    // TA.
    for (const auto &[code, caption, sentence] : expected)
        QTest::addRow("%s %s", code, caption) << QString(code) << QString(caption) << sentence;
}

void TestCatalogueTool::helpSaysWhichWayIsBetter()
{
    QFETCH(QString, code);
    QFETCH(QString, caption);
    QFETCH(QString, sentence);
    // The help document's parameter table: caption and unit, then the
    // meaning and the direction.
    const QList<QPair<QString, QString>> rows = helpParameterRows(category(code));
    // The line break after the caption makes the match cover the whole first line, not just a
    // beginning that another caption might share.
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const auto &r) { return r.first.startsWith(caption + "\n"); });
    QVERIFY2(row != rows.end(), qPrintable(caption));
    const QStringList lines = row->second.split('\n');
    // Exactly two lines means that the meaning itself contains no line break; otherwise lines[1]
    // would not be the direction.
    QCOMPARE(lines.size(), 2);
    QVERIFY(!lines[0].isEmpty());
    QVERIFY2(lines[1].startsWith(sentence), qPrintable(lines[1]));
}

void TestCatalogueTool::documentsWritesEveryFile()
{
    QTemporaryDir dir;
    // Without --folder the documents go beside the program.
    const QString program = dir.filePath("bin");
    const ToolRun r = runTool({"documents"}, std::nullopt, program);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));

    QDir sheets(program + "/Datasheety");
    // The names on disk are not the category codes: TA appears as OTA, both as a folder here and
    // as a help file below. Comparing the full sorted lists also catches anything written besides.
    QCOMPARE(sheets.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"Bipolární tranzistory", "CFOA", "OTA", "Operační zesilovače", "Unipolární tranzistory"}));
    QCOMPARE(QDir(program + "/Help").entryList(QDir::Files, QDir::Name),
             (QStringList{"BT.pdf", "CFOA.pdf", "OA.pdf", "OTA.pdf", "UT.pdf"}));

    // A failed QVERIFY2 returns only from this lambda. The test is marked as failed, but the loop
    // goes on to the next file.
    auto checkPdf = [](const QString &path, bool onePage) {
        const QByteArray bytes = fileBytes(path);
        QVERIFY2(bytes.startsWith("%PDF"), qPrintable(path));
        QVERIFY2(bytes.size() > 5000, qPrintable(path));
        QVERIFY2(bytes.trimmed().endsWith("%%EOF"), qPrintable(path));
        QVERIFY2(bytes.contains("/BaseFont /DejaVuSans"), qPrintable(path));
        // The page tree of a PDF states its number of pages as /Count. The line break keeps 10 or
        // more pages from passing as 1.
        if (onePage)
            QVERIFY2(bytes.contains("/Count 1\n"), qPrintable(path));
    };
    int sheetCount = 0;
    for (const Category &c : categories()) {
        // The folder from the form is joined without a separator on either side, so it has to
        // begin and end with a slash.
        const QString folder = program + form(c).datasheetFolder;
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), demoParts(c).size());
        for (const DemoPart &p : demoParts(c)) {
            checkPdf(folder + p.name + ".pdf", true);
            ++sheetCount;
        }
        checkPdf(program + form(c).helpDocument, false);
    }
    // One datasheet per demo part, plus the five help documents, one for each category.
    QVERIFY(r.out.contains(QString("zapsáno %1 souborů").arg(sheetCount + 5)));
}

void TestCatalogueTool::documentsKeepExistingFilesUnlessReplaced()
{
    QTemporaryDir dir;
    const Category &bt = category("BT");
    // BC547 has to be the name of a demo part, so that this is exactly the path where the tool
    // wants to write its own sheet.
    const QString own = dir.path() + form(bt).datasheetFolder + "BC547.pdf";
    QVERIFY(QDir().mkpath(QFileInfo(own).absolutePath()));
    QFile f(own);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 the user's own datasheet");
    f.close();

    ToolRun r = runTool({"documents", "--folder", dir.path()});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("ponecháno 1"));
    QCOMPARE(fileBytes(own), QByteArray("%PDF-1.4 the user's own datasheet"));

    // The first run wrote everything but the user's file, so now each target exists and nothing is
    // left to write.
    r = runTool({"documents", "--folder", dir.path()});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("zapsáno 0"));

    r = runTool({"documents", "--folder", dir.path(), "--replace"});
    QCOMPARE(r.code, 0);
    QVERIFY(fileBytes(own).size() > 5000);
}

// The macro creates the application object that the in-process runs share. The moc include after
// it is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCatalogueTool)
#include "tst_cataloguetool.moc"
