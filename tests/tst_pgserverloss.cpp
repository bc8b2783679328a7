// Losing the PostgreSQL server in the middle of a session: each action while
// it is away fails with a message naming the alias, and the first action once
// it is back works, on the same Catalogue, without a restart of the program.
// Stops the run's shared server, so ctest runs it alone.

#include "catalogue.h"
#include "namelist.h"
#include "pgtestserver.h"
#include "statements.h"
#include "storeerror.h"
#include "testcatalogue.h"

#include <QtTest>

#include <functional>

using namespace partanex;
using partanex::test::PgTestServer;
using partanex::test::TestCatalogue;

namespace {

// Whatever the test does, the server runs again afterwards for the tests that follow.
class ServerBack final
{
public:
    ~ServerBack()
    {
        if (!m_stopped)
            return;
        try {
            PgTestServer::instance().startServer();
        } catch (const std::exception &e) {
            qCritical("cannot start the test server again: %s", e.what());
        }
    }
    void stop()
    {
        PgTestServer::instance().stopServer();
        m_stopped = true;
    }
    void start()
    {
        PgTestServer::instance().startServer();
        m_stopped = false;
    }

private:
    bool m_stopped = false;
};

// Never set anywhere the program could read it back, so it must never show.
const char *const secret = "tajne-heslo-8142";

QString failure(const std::function<void()> &action)
{
    try {
        action();
    } catch (const StoreError &e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestPgServerLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stoppedServer();
    void restartedServer();
    void failureInTransactionIsNoLoss();
    void listRefreshAcrossALoss();
};

void TestPgServerLoss::initTestCase()
{
    // The trust login ignores it; libpq would send it if the server asked.
    qputenv("PGPASSWORD", secret);
}

void TestPgServerLoss::stoppedServer()
{
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    const Category &bt = category("BT");
    const Category &ut = category("UT");
    db.addPart(bt, "BC547", {"NPN"});
    Catalogue catalogue(db.config());
    catalogue.openTables();
    QCOMPARE(catalogue.names(bt, statements::defaultList(bt, {0})), QStringList{"BC547"});

    ServerBack server;
    server.stop();
    // The action that finds the connection dead, then actions on other
    // aliases of the same database while the server is still away.
    const QString lost = failure([&] { catalogue.names(bt, statements::defaultList(bt, {0})); });
    QVERIFY2(lost.contains(QStringLiteral("aliasu „Bipolarni_tranzistory“")), qPrintable(lost));
    QVERIFY2(lost.contains(QStringLiteral("přerušeno")), qPrintable(lost));
    const QString refused = failure([&] { catalogue.execute(ut, statements::remove(ut, "J310")); });
    QVERIFY2(refused.contains(QStringLiteral("aliasu „Unipolarni_tranzistory“")), qPrintable(refused));
    QVERIFY2(refused.contains(QStringLiteral("Nelze se připojit")), qPrintable(refused));
    const QString again = failure([&] { catalogue.firstValue(bt, statements::description(bt, "BC547")); });
    QVERIFY2(again.contains(QStringLiteral("aliasu „Bipolarni_tranzistory“")), qPrintable(again));
    for (const QString &message : {lost, refused, again})
        QVERIFY2(!message.contains(secret), qPrintable(message));

    server.start();
    QCOMPARE(catalogue.names(bt, statements::defaultList(bt, {0})), QStringList{"BC547"});
    const QVariantList j310{"J310", 25.0, 0.06, 0.35, "JFET", "N-FET"};
    QCOMPARE(catalogue.execute(ut, statements::insert(ut, j310)), 1);
    QCOMPARE(catalogue.names(ut, statements::defaultList(ut, {0})), QStringList{"J310"});
}

void TestPgServerLoss::restartedServer()
{
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    const Category &oa = category("OA");
    db.addPart(oa, "TL071", {"High_Zin", "Sym"});
    Catalogue catalogue(db.config());
    QCOMPARE(catalogue.names(oa, statements::defaultList(oa, {4, 0})), QStringList{"TL071"});

    ServerBack server;
    server.stop();
    server.start();
    // The connection from before the restart is dead: one action says so...
    const QString lost = failure([&] { catalogue.execute(oa, statements::remove(oa, "TL071")); });
    QVERIFY2(lost.contains(QStringLiteral("aliasu „Operacni_zesilovace“")), qPrintable(lost));
    QVERIFY2(!lost.contains(secret), qPrintable(lost));
    // ...and the next one reconnects, the failed one having changed nothing.
    QCOMPARE(catalogue.names(oa, statements::defaultList(oa, {4, 0})), QStringList{"TL071"});
    QCOMPARE(catalogue.execute(oa, statements::remove(oa, "TL071")), 1);
    QVERIFY(catalogue.names(oa, statements::defaultList(oa, {4, 0})).isEmpty());
}

void TestPgServerLoss::failureInTransactionIsNoLoss()
{
    // After a failed statement the server refuses everything but a rollback
    // until the transaction ends, the probe for a dead connection included.
    // That is the statement's own error on a live connection, which must stay
    // open so that the caller can roll back.
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    const Category &ut = category("UT");
    const QVariantList j310{"J310", 25.0, 0.06, 0.35, "JFET", "N-FET"};
    Catalogue catalogue(db.config());
    QCOMPARE(catalogue.execute(ut, statements::insert(ut, j310)), 1);
    Catalogue::Transaction transaction(catalogue, ut);
    QCOMPARE(catalogue.execute(ut, statements::remove(ut, "J310")), 1);

    StoreError::Kind kind = StoreError::Kind::Other;
    QString message;
    try {
        catalogue.execute(ut, statements::insert(ut, j310));
        catalogue.execute(ut, statements::insert(ut, j310));
    } catch (const StoreError &e) {
        kind = e.kind();
        message = e.message();
    }
    QVERIFY2(kind == StoreError::Kind::UniqueViolation, qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("přerušeno")), qPrintable(message));
    // On a closed connection the rollback would fail.
    transaction.rollback();
    QCOMPARE(db.allNames(ut), QStringList{"J310"});
    QCOMPARE(catalogue.names(ut, statements::defaultList(ut, {0})), QStringList{"J310"});
}

// The list refresh reads through libpq on the driver's connection: a dead
// connection must leave the list as it was, say so, and be replaced on the
// next refresh, as for every other statement.
void TestPgServerLoss::listRefreshAcrossALoss()
{
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    const Category &cfoa = category("CFOA");
    db.addPart(cfoa, "AD844", {"Sym"});
    Catalogue catalogue(db.config());
    NameList list;
    catalogue.refreshNames(cfoa, statements::defaultList(cfoa, {0}), list);
    QCOMPARE(list.stringList(), QStringList{"AD844"});

    ServerBack server;
    server.stop();
    server.start();
    const QString lost = failure([&] { catalogue.refreshNames(cfoa, statements::defaultList(cfoa, {0}), list); });
    QVERIFY2(lost.contains(QStringLiteral("aliasu „CFOA“")), qPrintable(lost));
    QVERIFY2(lost.contains(QStringLiteral("přerušeno")), qPrintable(lost));
    QCOMPARE(list.stringList(), QStringList{"AD844"});

    list.replace(Names());
    catalogue.refreshNames(cfoa, statements::defaultList(cfoa, {0}), list);
    QCOMPARE(list.stringList(), QStringList{"AD844"});

    // The refill that reads the count's mark (and the count) with the list
    // in one pipeline says the same, and the next one works.
    for (const bool counted : {false, true}) {
        server.stop();
        server.start();
        const QString pipelined = failure(
            [&] { catalogue.refreshNamesAndMark(cfoa, statements::defaultList(cfoa, {0}), list, counted); });
        QVERIFY2(pipelined.contains(QStringLiteral("přerušeno")), qPrintable(pipelined));
        QCOMPARE(list.stringList(), QStringList{"AD844"});
        list.replace(Names());
        const std::optional<QVariant> mark =
            catalogue.refreshNamesAndMark(cfoa, statements::defaultList(cfoa, {0}), list, counted);
        QCOMPARE(list.stringList(), QStringList{"AD844"});
        QVERIFY(mark);
        QCOMPARE(catalogue.rowCount(cfoa, mark), 1);
    }

    // The count under the list, kept from before a loss, is read anew on the
    // new connection, and the count is what finds the next loss.
    QCOMPARE(catalogue.rowCount(cfoa), 1);
    server.stop();
    server.start();
    const QString countLost = failure([&] { catalogue.rowCount(cfoa); });
    QVERIFY2(countLost.contains(QStringLiteral("přerušeno")), qPrintable(countLost));
    QCOMPARE(catalogue.rowCount(cfoa), 1);
    Catalogue desk(db.config());
    QCOMPARE(desk.execute(cfoa, statements::remove(cfoa, "AD844")), 1);
    QCOMPARE(catalogue.rowCount(cfoa), 0);
}

QTEST_MAIN(TestPgServerLoss)
#include "tst_pgserverloss.moc"
