// The PostgreSQL server stopped in the middle of a large import by the
// catalogue tool (the real executable, in a process of its own): the tool
// fails with a message naming the alias, the table is as before, and the same
// import succeeds once the server is back. Stops the run's shared server, so
// ctest runs it alone.

#include "pgtestserver.h"
#include "testcatalogue.h"
#include "toolprocess.h"

#include <QtTest>

using namespace partanex;
using namespace partanex::test;

class TestPgFaults : public QObject
{
    Q_OBJECT

private slots:
    void serverStoppedInTheMiddleOfAnImport();
};

void TestPgFaults::serverStoppedInTheMiddleOfAnImport()
{
    constexpr int rows = 100000;
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    const Category &bt = category("BT");
    db.addPart(bt, "BC547", {"NPN"}, {45, 300, 0.1, 0.5, 110}, "původní");
    const QMap<QString, QVariantMap> before = db.rowsByName(bt);
    const QString file = db.folder() + "/" + bt.table + ".csv";
    writePartsCsv(file, bt, rows, "B");
    const QStringList import{"import-csv", "--category", "BT", file};

    PgTestServer &server = PgTestServer::instance();
    bool stopped = false;
    ToolOutput r;
    try {
        ToolProcess tool(db.aliasFile(), import);
        QVERIFY2(tool.waitForLine(bt.table + ": zapsáno"), qPrintable(tool.said()));
        server.stopServer();
        stopped = true;
        r = tool.finish();
        server.startServer();
        stopped = false;
    } catch (...) {
        if (stopped)
            server.startServer();
        throw;
    }
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Tabulka Bipolarni_tranzistory ze souboru")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("nebyla zapsána, katalog zůstal beze změny")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Spojení s databází u aliasu „Bipolarni_tranzistory“")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("bylo přerušeno")), qPrintable(r.err));

    db.reconnect();
    QCOMPARE(db.rowsByName(bt), before);

    const ToolOutput again = runToolProcess(db.aliasFile(), import);
    QVERIFY2(again.code == 0, qPrintable(again.err));
    QCOMPARE(db.count(bt), rows + 1);
}

QTEST_MAIN(TestPgFaults)
#include "tst_pgfaults.moc"
