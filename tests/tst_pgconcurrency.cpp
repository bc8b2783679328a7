// Two programs on one shared PostgreSQL catalogue. Each program is a Catalogue
// of its own, with its own connection. To make "at the same moment" exact,
// the first program's statement runs inside a transaction that the test
// holds open, and the second program's statement runs on a thread of its own,
// where it waits for the first one's lock until the test commits or rolls back.

#include "catalogue.h"
#include "pgtestserver.h"
#include "racecases.h"
#include "statements.h"
#include "storeerror.h"
#include "testcatalogue.h"

#include <QSqlQuery>
#include <QtTest>

#include <future>
#include <memory>

using namespace partanex;
using partanex::test::PgTestServer;
using namespace partanex::test;
using partanex::test::TestCatalogue;

namespace {

struct Outcome {
    int rows = -1;
    QString error;
};

// The second program: starts, runs one statement and ends, on its own thread.
std::future<Outcome> runElsewhere(const AliasConfig &config, const Category &c, const Statement &s)
{
    return std::async(std::launch::async, [config, &c, s] {
        Outcome o;
        try {
            Catalogue catalogue(config);
            o.rows = catalogue.execute(c, s);
        } catch (const StoreError &e) {
            o.error = e.message();
        }
        return o;
    });
}

// Sessions of the catalogue's database that wait for a lock, seen from a
// connection of its own (a session in a transaction sees a frozen snapshot).
class LockWatch final
{
public:
    explicit LockWatch(const QString &database)
    {
        PgTestServer::instance().connect(m_name, database);
    }
    ~LockWatch()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    int waiting()
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec("SELECT count(*) FROM pg_stat_activity "
                    "WHERE datname = current_database() AND wait_event_type = 'Lock'")
            || !q.next())
            return -1;
        return q.value(0).toInt();
    }

private:
    QString m_name = QStringLiteral("lock-watch");
};


} // namespace

class TestPgConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void sameNameFromTwoPrograms();
    void sameNameAtTheSameMoment_data();
    void sameNameAtTheSameMoment();
    void changeAndDeletionAtOnce_data();
    void changeAndDeletionAtOnce();
    void testLeftInATransactionLeavesNothingBehind();
};

void TestPgConcurrency::sameNameFromTwoPrograms()
{
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    const Category &ut = category("UT");
    Catalogue first(db.config());
    Catalogue second(db.config());
    const QVariantList j310{"J310", 25.0, 0.06, 0.35, "JFET", "N-FET"};
    QCOMPARE(first.execute(ut, statements::insert(ut, j310)), 1);
    try {
        second.execute(ut, statements::insert(ut, j310));
        QFAIL("the second program must not store the name again");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("aliasu „Unipolarni_tranzistory“")), qPrintable(e.message()));
    }
    QCOMPARE(db.allNames(ut), QStringList{"J310"});
    // Both programs go on working.
    QCOMPARE(second.names(ut, statements::defaultList(ut, {0})), QStringList{"J310"});
    QCOMPARE(first.execute(ut, statements::remove(ut, "J310")), 1);
}

void TestPgConcurrency::sameNameAtTheSameMoment_data()
{
    QTest::addColumn<bool>("firstCommits");
    QTest::addColumn<bool>("secondStores");
    QTest::newRow("first commits: second refused") << true << false;
    QTest::newRow("first rolls back: second stores") << false << true;
}

void TestPgConcurrency::sameNameAtTheSameMoment()
{
    QFETCH(bool, firstCommits);
    QFETCH(bool, secondStores);
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    // The second program waits far longer than this test may need on a
    // loaded machine to see it waiting and let it go.
    db.setLockTimeout(120);
    const Category &bt = category("BT");
    LockWatch watch(db.databaseName());
    Catalogue first(db.config());
    auto transaction = std::make_unique<Catalogue::Transaction>(first, bt);
    QCOMPARE(first.execute(bt, statements::insert(bt, bc547)), 1);
    std::future<Outcome> second = runElsewhere(db.config(), bt, statements::insert(bt, bc547));
    // The second insert waits on the first one's uncommitted name.
    QTRY_COMPARE_WITH_TIMEOUT(watch.waiting(), 1, 60000);
    if (firstCommits)
        transaction->commit();
    else
        transaction->rollback();

    const Outcome o = second.get();
    if (secondStores) {
        QCOMPARE(o.error, QString());
        QCOMPARE(o.rows, 1);
    } else {
        QVERIFY2(o.error.contains(QStringLiteral("aliasu „Bipolarni_tranzistory“")), qPrintable(o.error));
    }
    QCOMPARE(db.allNames(bt), QStringList{"BC547"});
    QCOMPARE(db.rows(bt).first().value("Popis").toString(), QStringLiteral("původní"));
}

void TestPgConcurrency::changeAndDeletionAtOnce_data()
{
    addChangeAndDeletionRows();
}

void TestPgConcurrency::changeAndDeletionAtOnce()
{
    QFETCH(bool, deletionFirst);
    QFETCH(bool, firstCommits);
    QFETCH(int, secondRows);
    QFETCH(bool, partRemains);
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    const Category &bt = category("BT");
    addBystander(db, bt);
    db.setLockTimeout(120);
    LockWatch watch(db.databaseName());
    Catalogue first(db.config());
    QCOMPARE(first.execute(bt, statements::insert(bt, bc547)), 1);
    const Statement change = statements::update(bt, bc547Changed, "BC547");
    const Statement deletion = statements::remove(bt, "BC547");

    auto transaction = std::make_unique<Catalogue::Transaction>(first, bt);
    QCOMPARE(first.execute(bt, deletionFirst ? deletion : change), 1);
    std::future<Outcome> second = runElsewhere(db.config(), bt, deletionFirst ? change : deletion);
    QTRY_COMPARE_WITH_TIMEOUT(watch.waiting(), 1, 60000);
    if (firstCommits)
        transaction->commit();
    else
        transaction->rollback();

    const Outcome o = second.get();
    QCOMPARE(o.error, QString());
    QCOMPARE(o.rows, secondRows);

    checkChangeAndDeletion(db, bt, partRemains);
}

void TestPgConcurrency::testLeftInATransactionLeavesNothingBehind()
{
    // A test that fails while it holds a transaction open must not make the
    // next one fail: the server's databases are reused from test to test.
    {
        TestCatalogue failed(TestCatalogue::Engine::PostgreSQL);
        failed.addPart(category("BT"), "BC547", {"NPN"});
        failed.lockForWriting(category("BT"));
    }
    TestCatalogue next(TestCatalogue::Engine::PostgreSQL);
    QCOMPARE(next.count(category("BT")), 0);
}

QTEST_MAIN(TestPgConcurrency)
#include "tst_pgconcurrency.moc"
