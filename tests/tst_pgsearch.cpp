// The search on a PostgreSQL database whose role may not make the index
// (no rights to create the extensions pg_trgm and unaccent, nor indexes on
// tables it does not own): upgrade says why and changes nothing, and the
// search still finds everything, by a scan.

#include "catalogue.h"
#include "cataloguetoolrun.h"
#include "partsearch.h"
#include "pgtestserver.h"
#include "testcatalogue.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace partanex;
using partanex::test::PgTestServer;
using partanex::test::TestCatalogue;

class TestPgSearch : public QObject
{
    Q_OBJECT
private slots:
    void roleWithoutRightsSearchesByScan();
};

void TestPgSearch::roleWithoutRightsSearchesByScan()
{
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    db.addPart(category("BT"), "BC547", {"NPN"}, {}, "Univerzální tranzistor");
    db.addPart(category("OA"), "TL071", {"Low_noise", "Sym"}, {}, "Nízkošumový zesilovač");

    PgTestServer &server = PgTestServer::instance();
    const QString role = "partanex_ctenar_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString admin = "admin-" + role;
    {
        QSqlDatabase su = server.connectAsSuperuser(admin, db.databaseName());
        QSqlQuery q(su);
        for (const QString &sql :
             {"CREATE ROLE " + role + " LOGIN",
              // A clean slate: the extensions that an earlier test may have left
              // in this reused database are gone, and the role may not make them.
              QString("DROP EXTENSION IF EXISTS pg_trgm CASCADE"), QString("DROP EXTENSION IF EXISTS unaccent CASCADE"),
              "GRANT CONNECT ON DATABASE " + db.databaseName() + " TO " + role,
              "GRANT USAGE ON SCHEMA public TO " + role,
              "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role}) {
            QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
        }
    }
    QTemporaryDir dir;
    QFile ini(dir.filePath("aliases.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    for (const Category &c : categories()) {
        ini.write(QString("[%1]\ndriver=postgresql\nhost=%2\nport=%3\ndatabase=%4\nuser=%5\n\n")
                      .arg(c.alias(), server.host())
                      .arg(server.port())
                      .arg(db.databaseName(), role)
                      .toUtf8());
    }
    ini.close();
    const AliasConfig config = AliasConfig::fromFile(ini.fileName());

    const test::ToolOutput upgrade = test::runCatalogueTool({"upgrade"}, config);
    QCOMPARE(upgrade.code, 0);
    QVERIFY2(upgrade.out.contains("vyhledávací index nelze vytvořit: role „" + role + "“"), qPrintable(upgrade.out));
    // Nor may it make the history's table: left out the same way.
    QVERIFY2(upgrade.out.contains("historie změn nelze vytvořit: role „" + role + "“"), qPrintable(upgrade.out));
    QVERIFY2(upgrade.out.contains("Katalog nelze doplnit celý"), qPrintable(upgrade.out));

    {
        Catalogue catalogue(config);
        QVERIFY(!searchIndexed(catalogue));
        const SearchResults results = findParts(catalogue, searchtext::Query("nizkosum"));
        QCOMPARE(results.scannedTables.size(), 5);
        QCOMPARE(results.hits.size(), 1);
        QCOMPARE(results.hits.first().name, "TL071");
        QCOMPARE(similarPart(catalogue, "BC-547")->name, "BC547");
    }

    QSqlDatabase::removeDatabase(admin);
    QSqlDatabase su = server.connectAsSuperuser(admin, db.databaseName());
    QSqlQuery q(su);
    q.exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role);
    q.exec("REVOKE ALL ON SCHEMA public FROM " + role);
    q.exec("REVOKE ALL ON DATABASE " + db.databaseName() + " FROM " + role);
    q.exec("DROP ROLE " + role);
    su.close();
}

QTEST_GUILESS_MAIN(TestPgSearch)
#include "tst_pgsearch.moc"
