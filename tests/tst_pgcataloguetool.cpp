// The catalogue tool with a catalogue that lies partly on the PostgreSQL
// server and partly in an SQLite file: both engines in one run of `create`.
// (Everything the tool does on one engine is tested by tst_cataloguetool,
// which runs on both.)

#include "cataloguetoolrun.h"
#include "testcatalogue.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

namespace {

const QStringList OnTheServer{"BT", "UT"};

} // namespace

class TestPgCatalogueTool : public QObject
{
    Q_OBJECT

private slots:
    void createsOnServerAndFileAtOnce();
    void failureInTheFileUndoesTheServer();
};

void TestPgCatalogueTool::createsOnServerAndFileAtOnce()
{
    TestCatalogue server{TestCatalogue::Engine::PostgreSQL, false};
    TestCatalogue file{TestCatalogue::Engine::SQLite, false};
    QTemporaryDir dir;
    const AliasConfig config = splitAliases(dir.path(), server, OnTheServer, file);

    const ToolOutput r = runCatalogueTool({"create", "--demo"}, config);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("PostgreSQL") && r.out.contains("SQLite"), qPrintable(r.out));
    QCOMPARE(tablesIn(server), withHistory({"bipolarni_tranzistory", "unipolarni_tranzistory"}));
    QCOMPARE(tablesIn(file), withHistory({"cfoa", "operacni_zesilovace", "transadmitancni_zesilovace"}));
    QCOMPARE(rowCounts(config), demoCounts());
}

void TestPgCatalogueTool::failureInTheFileUndoesTheServer()
{
    // The server's tables are made first; the file then fails at OA, where a
    // view stands under the table's name. Nothing is committed anywhere.
    TestCatalogue server{TestCatalogue::Engine::PostgreSQL, false};
    TestCatalogue file{TestCatalogue::Engine::SQLite, false};
    file.exec("CREATE TABLE other (x integer)");
    file.exec("CREATE VIEW Operacni_zesilovace AS SELECT x FROM other");
    QTemporaryDir dir;
    const AliasConfig config = splitAliases(dir.path(), server, OnTheServer, file);

    const ToolOutput r = runCatalogueTool({"create", "--demo"}, config);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Operacni_zesilovace"), qPrintable(r.err));
    QCOMPARE(tablesIn(server), QStringList{});
    QCOMPARE(tablesIn(file), QStringList{"other"});
}

QTEST_MAIN(TestPgCatalogueTool)
#include "tst_pgcataloguetool.moc"
