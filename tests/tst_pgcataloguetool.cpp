// The catalogue tool against a PostgreSQL server: `create` run in-process on
// an alias file with driver=postgresql that points at a fresh database of the
// run's private server, and the result read back as the program reads it.

#include "cataloguetool.h"
#include "cataloguetoolrun.h"
#include "catalogue.h"
#include "demodata.h"
#include "statements.h"
#include "testcatalogue.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QtTest>

using namespace partanex;
using namespace partanex::cataloguetool;
using partanex::test::TestCatalogue;

namespace {

using ToolRun = partanex::test::ToolOutput;

ToolRun runTool(const QStringList &args, const TestCatalogue &db)
{
    return partanex::test::runCatalogueTool(args, AliasConfig::fromFile(db.aliasFile()));
}

// A database with no table at all, and an alias file pointing every alias at it.
struct FreshDatabase {
    TestCatalogue db{TestCatalogue::Engine::PostgreSQL, false};
};

// The base tables of the database, in lower case as the server keeps them.
QStringList tablesIn(TestCatalogue &db)
{
    QStringList tables;
    for (const QVariantList &row : db.query("SELECT table_name FROM information_schema.tables "
                                            "WHERE table_schema = 'public' AND table_type = 'BASE TABLE' "
                                            "ORDER BY table_name"))
        tables << row.value(0).toString();
    return tables;
}

QStringList allTables()
{
    QStringList tables;
    for (const Category &c : categories())
        tables << c.table.toLower();
    tables.sort();
    return tables;
}

QMap<QString, int> rowCounts(const TestCatalogue &db)
{
    return partanex::test::rowCounts(db.config());
}

using partanex::test::demoCounts;

// The demo parts that the main window lists first: those carrying every
// initially selected item.
QStringList initiallyListed(const Category &c)
{
    QStringList names;
    for (const DemoPart &p : demoParts(c)) {
        bool listed = true;
        for (const Selector &s : c.selectors)
            listed = listed && p.marks.contains(s.items[s.initialIndex]);
        if (listed)
            names << p.name;
    }
    names.sort();
    return names;
}

const QVariantList ownPart{"Vlastní", 1.0, 2.0, 3.0, 4.0, 5.0, "ručně přidaný", "NPN"};

} // namespace

class TestPgCatalogueTool : public QObject
{
    Q_OBJECT

private slots:
    void demoIsMadeAndListed();
    void secondCreateRefusesAndKeepsData_data();
    void secondCreateRefusesAndKeepsData();
    void replaceDropsAndRecreates();
    void failureHalfWayLeavesNoTable();
};

void TestPgCatalogueTool::demoIsMadeAndListed()
{
    FreshDatabase fresh;
    const ToolRun r = runTool({"create", "--demo"}, fresh.db);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QVERIFY2(r.out.contains("PostgreSQL") && r.out.contains("Katalog je připraven."), qPrintable(r.out));
    QCOMPARE(tablesIn(fresh.db), allTables());

    // The program's start-up check accepts the tables, every initial list
    // shows the demo parts it should, and the numbers come back exactly.
    Catalogue catalogue(fresh.db.config());
    catalogue.openTables();
    for (const Category &c : categories()) {
        QStringList listed = catalogue.names(c, statements::defaultList(c, statements::initialSelection(c)));
        listed.sort();
        QVERIFY2(!listed.isEmpty(), qPrintable(c.code));
        QCOMPARE(listed, initiallyListed(c));

        QMap<QString, QVariantList> stored;
        for (const QVariantList &row : catalogue.rows(c))
            stored.insert(row.first().toString(), row);
        QCOMPARE(stored.size(), demoParts(c).size());
        for (const DemoPart &p : demoParts(c)) {
            const QVariantList row = stored.value(p.name);
            const QVariantList given = p.values(c);
            QCOMPARE(row.size(), given.size());
            for (int i = 0; i < c.columns.size(); ++i) {
                const QString where = p.name + " " + c.columns[i].name;
                if (c.columns[i].kind == ColumnKind::Number)
                    QVERIFY2(row[i].toDouble() == given[i].toDouble(), qPrintable(where));
                else
                    QVERIFY2(row[i].toString() == given[i].toString(), qPrintable(where));
            }
        }
    }
}

void TestPgCatalogueTool::secondCreateRefusesAndKeepsData_data()
{
    QTest::addColumn<QStringList>("second");
    QTest::newRow("create") << QStringList{"create"};
    QTest::newRow("create --demo") << QStringList{"create", "--demo"};
}

void TestPgCatalogueTool::secondCreateRefusesAndKeepsData()
{
    QFETCH(QStringList, second);
    FreshDatabase fresh;
    QCOMPARE(runTool({"create", "--demo"}, fresh.db).code, 0);
    {
        Catalogue catalogue(fresh.db.config());
        QCOMPARE(catalogue.execute(category("BT"), statements::insert(category("BT"), ownPart)), 1);
    }
    QMap<QString, int> expected = demoCounts();
    expected["BT"] += 1;

    const ToolRun r = runTool(second, fresh.db);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Katalog už existuje") && r.err.contains("--replace"), qPrintable(r.err));
    // Every table is named, as the catalogue names it.
    for (const Category &c : categories())
        QVERIFY2(r.err.contains(c.table), qPrintable(r.err));
    QCOMPARE(rowCounts(fresh.db), expected);
    QVERIFY(fresh.db.allNames(category("BT")).contains("Vlastní"));
}

void TestPgCatalogueTool::replaceDropsAndRecreates()
{
    FreshDatabase fresh;
    QCOMPARE(runTool({"create", "--demo"}, fresh.db).code, 0);
    {
        Catalogue catalogue(fresh.db.config());
        QCOMPARE(catalogue.execute(category("BT"), statements::insert(category("BT"), ownPart)), 1);
    }

    ToolRun r = runTool({"create", "--replace", "--demo"}, fresh.db);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("znovu vytvořeny"), qPrintable(r.out));
    QCOMPARE(rowCounts(fresh.db), demoCounts());  // neither doubled nor keeping the own part
    QVERIFY(!fresh.db.allNames(category("BT")).contains("Vlastní"));

    r = runTool({"create", "--replace"}, fresh.db);
    QCOMPARE(r.code, 0);
    QCOMPARE(tablesIn(fresh.db), allTables());
    for (int n : rowCounts(fresh.db))
        QCOMPARE(n, 0);

    // Replacing a partly made catalogue makes it whole.
    fresh.db.dropTable(category("CFOA"));
    QCOMPARE(runTool({"create", "--replace"}, fresh.db).code, 0);
    QCOMPARE(tablesIn(fresh.db), allTables());
}

void TestPgCatalogueTool::failureHalfWayLeavesNoTable()
{
    // A view under a table's name: the existence check looks at tables only,
    // so creation gets as far as OA and fails there. The server undoes the
    // tables made before it with the transaction.
    FreshDatabase fresh;
    fresh.db.exec("CREATE TABLE other (x integer)");
    fresh.db.exec("CREATE VIEW Operacni_zesilovace AS SELECT x FROM other");

    const ToolRun r = runTool({"create", "--demo"}, fresh.db);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Operacni_zesilovace"), qPrintable(r.err));
    QCOMPARE(tablesIn(fresh.db), QStringList{"other"});
}

QTEST_MAIN(TestPgCatalogueTool)
#include "tst_pgcataloguetool.moc"
