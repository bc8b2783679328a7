// The search on PostgreSQL alone: a database whose role may not make the
// index (no rights to create the extensions pg_trgm and unaccent, nor indexes
// on tables it does not own), where upgrade says why and changes nothing and
// the search still finds everything, by a scan; the words of descriptions as
// the index's lexemes hold them, against the scan's reading; catalogues
// indexed the ways earlier versions did it; and the exchanges a search costs
// around another desk's commits.

#include "catalogue.h"
#include "cataloguetoolrun.h"
#include "delayproxy.h"
#include "partsearch.h"
#include "searchstatements.h"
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
    void wordsAsTheScanReadsThem_data();
    void wordsAsTheScanReadsThem();
    void commonWordFromTheSample_data();
    void commonWordFromTheSample();
    void earlierIndexLayoutScannedThenUpgraded_data();
    void earlierIndexLayoutScannedThenUpgraded();
    void exchangesAroundOtherDesksCommits();
    void cleanupTestCase();

private:
    // The word cases' fixture, made once: without the index, and with it.
    std::unique_ptr<TestCatalogue> m_plain;
    std::unique_ptr<TestCatalogue> m_indexed;
    // The common word's: thousands of parts with it.
    std::unique_ptr<TestCatalogue> m_common;
};

namespace {

QStringList described(const QList<SearchHit> &hits)
{
    QStringList lines;
    for (const SearchHit &h : hits)
        lines.append(QStringLiteral("%1 %2 %3").arg(h.categoryCode, h.name).arg(int(h.rank) + 1));
    return lines;
}

const QString LongRun = QString("ab").repeated(75);  // 150 letters, more than a lexeme is cut to

// Descriptions whose words a text search parser would read otherwise than
// the scan does, and words longer than the index keeps whole.
void addWordFixture(TestCatalogue &db)
{
    const Category &bt = category("BT");
    db.addPart(bt, "R1", {"NPN"}, {}, "Odpor 0.5W, 1/4 W");
    db.addPart(bt, "R2", {"NPN"}, {}, "Kontakt info@firma.cz, www.firma.cz/katalog");
    db.addPart(bt, "R3", {"NPN"}, {}, "Proud 5 μA, zisk 120");
    db.addPart(bt, "R4", {"NPN"}, {}, "Tranzistor výkonový");
    db.addPart(bt, "R5", {"NPN"}, {}, "Tranzistor malý, výkonový");
    // Longer than the index reads whole, with a word past the cut.
    db.addPart(bt, "R6", {"NPN"}, {}, QString(600, 'x') + " " + LongRun + "Z konec");
    db.addPart(bt, "R7", {"NPN"}, {}, "Krátký " + LongRun);
    db.addPart(bt, "R8", {"NPN"}, {}, "Odpor 10 kΩ");
}

} // namespace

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

void TestPgSearch::wordsAsTheScanReadsThem_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("digits and a letter after a dot") << "5w" << QStringList{"BT R1 3"};
    QTest::newRow("decimal number as two words") << "0.5w" << QStringList{"BT R1 3"};
    QTest::newRow("decimal comma") << "0,5W" << QStringList{"BT R1 3"};
    QTest::newRow("inside an e-mail address") << "firma" << QStringList{"BT R2 3"};
    QTest::newRow("inside a web address") << "katalog" << QStringList{"BT R2 3"};
    QTest::newRow("outside ASCII") << "μa" << QStringList{"BT R3 3"};
    QTest::newRow("outside ASCII after its beginning") << "kΩ" << QStringList{"BT R8 3"};
    QTest::newRow("words in any order") << "výkonový tranzistor" << QStringList{"BT R4 3", "BT R5 3"};
    QTest::newRow("words one after another") << "tranzistor-vyk" << QStringList{"BT R4 3"};
    QTest::newRow("not one after another") << "maly-tranzistor" << QStringList{};
    QTest::newRow("beginning of a long run") << "xxxxxxxx" << QStringList{"BT R6 3"};
    QTest::newRow("word after a long run") << "konec" << QStringList{"BT R6 3"};
    QTest::newRow("long word, within the cut") << LongRun.left(90) << QStringList{"BT R6 3", "BT R7 3"};
    QTest::newRow("long word, past the cut") << LongRun + "z" << QStringList{"BT R6 3"};
    QTest::newRow("long word whole, then more") << LongRun + "-nic" << QStringList{};
}

// Through the index and by the scan, the same parts, which the table names.
void TestPgSearch::wordsAsTheScanReadsThem()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    if (!m_plain) {
        m_plain = std::make_unique<TestCatalogue>(TestCatalogue::Engine::PostgreSQL);
        m_indexed = std::make_unique<TestCatalogue>(TestCatalogue::Engine::PostgreSQL);
        addWordFixture(*m_plain);
        addWordFixture(*m_indexed);
        Catalogue catalogue(m_indexed->config());
        for (const Category &c : categories())
            catalogue.createSearchIndex(c);
    }
    for (TestCatalogue *db : {m_indexed.get(), m_plain.get()}) {
        Catalogue catalogue(db->config());
        const SearchResults results = findParts(catalogue, searchtext::Query(query));
        QCOMPARE(results.scannedTables.size(), db == m_plain.get() ? 5 : 0);
        QCOMPARE(described(results.hits), expected);
        QCOMPARE(countParts(catalogue, searchtext::Query(query)), expected.size());
    }
}

void TestPgSearch::commonWordFromTheSample_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("listed");  // the one description every listed part has, or empty for any
    QTest::addColumn<int>("counted");
    QTest::newRow("whole word, in the sample") << "výkonový" << "Výkonový tranzistor" << 8000;
    QTest::newRow("two whole words, in the sample") << "tranzistor výkonový" << "Výkonový tranzistor" << 6000;
    QTest::newRow("whole word, too rare for the sample") << "výkonovým" << "Výkonovým stupněm" << 2000;
    QTest::newRow("word's beginning") << "vykon" << "" << 8000;
}

// More rows hold the word than the sample needs to fill the list: what is
// listed are parts the word finds, whole words before the words it begins,
// and the count takes in every part.
void TestPgSearch::commonWordFromTheSample()
{
    QFETCH(QString, query);
    QFETCH(QString, listed);
    QFETCH(int, counted);
    if (!m_common) {
        m_common = std::make_unique<TestCatalogue>(TestCatalogue::Engine::PostgreSQL);
        Catalogue maker(m_common->config());
        for (const Category &c : categories())
            maker.createSearchIndex(c);
        m_common->exec("BEGIN");
        for (int i = 0; i < 8000; ++i) {
            m_common->addPart(category("BT"), QString("Q%1").arg(i, 4, 10, QChar('0')), {"NPN"}, {},
                              i % 4 == 3 ? "Výkonovým stupněm" : "Výkonový tranzistor");
        }
        m_common->exec("COMMIT");
    }
    Catalogue catalogue(m_common->config());
    const searchtext::Query q(query);
    const SearchResults results = findParts(catalogue, q);
    QCOMPARE(results.scannedTables.size(), 0);
    QCOMPARE(results.hits.size(), ShownHits);
    QVERIFY(!results.total.has_value());
    for (const SearchHit &hit : results.hits) {
        QCOMPARE(q.rankOf(hit.name, hit.description), std::optional(searchtext::Rank::Description));
        if (!listed.isEmpty())
            QCOMPARE(hit.description, listed);
    }
    QCOMPARE(countParts(catalogue, q), counted);
}

// A catalogue whose index an earlier version made (the descriptions in a
// trigram index, their words spelled out in the index, the names' trigrams
// of the bare key): the search does not trust it and scans, upgrade makes
// the index anew without touching a row, once, and the search then uses it.
void TestPgSearch::earlierIndexLayoutScannedThenUpgraded_data()
{
    QTest::addColumn<QString>("fold");
    QTest::addColumn<QString>("descriptions");
    QTest::addColumn<QString>("index");
    // The descriptions' trigrams, the folding function parallel safe.
    QTest::newRow("trigrams")
        << "CREATE OR REPLACE FUNCTION partanex_hledani_fold(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
           "PARALLEL SAFE SET search_path FROM CURRENT AS $$ SELECT lower(unaccent('unaccent', $1)) $$"
        << "CREATE INDEX %1_hledani_popis ON %1 USING gin ((partanex_hledani_fold(Popis)) gin_trgm_ops)"
        << "popis";
    // The words as lexemes, spelled out in the index's expression.
    const QString spaced = "btrim(regexp_replace(CASE WHEN octet_length(Popis) <= 512 THEN partanex_hledani_fold(Popis) "
                           "ELSE regexp_replace(partanex_hledani_fold(Popis), '([[:alnum:]]{100})[[:alnum:]]+', '\\1', "
                           "'g') END, '[^[:alnum:]]+', ' ', 'g'))";
    QTest::newRow("words in the expression")
        << "CREATE OR REPLACE FUNCTION partanex_hledani_fold(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
           "PARALLEL RESTRICTED COST 10 SET search_path FROM CURRENT AS $$ SELECT lower(unaccent('unaccent', $1)) $$"
        << QString("CREATE INDEX %1_hledani_slova ON %1 USING gin ((array_to_tsvector(string_to_array(%2, ' ')) || "
                   "CASE WHEN (hashtext(Nazev_soucastky) & 15) = 0 THEN array_to_tsvector(string_to_array('s/' || "
                   "replace(%2, ' ', ' s/'), ' ')) ELSE ''::tsvector END))")
               .arg("%1", spaced)
        << "slova";
    // This layout with the names' trigrams taken of the key itself, which
    // the planner also read for a near miss's keys.
    QTest::newRow("trigrams of the key itself") << "SELECT 1" << QString() << "nazev";
}

void TestPgSearch::earlierIndexLayoutScannedThenUpgraded()
{
    QFETCH(QString, fold);
    QFETCH(QString, descriptions);
    QFETCH(QString, index);
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    db.addPart(category("BT"), "2N3055", {"NPN"}, {}, "Výkonový tranzistor v pouzdře TO-3");
    db.addPart(category("OA"), "TL071", {"Low_noise", "Sym"}, {}, "Nízkošumový zesilovač");
    db.exec("CREATE EXTENSION IF NOT EXISTS pg_trgm");
    db.exec("CREATE EXTENSION IF NOT EXISTS unaccent");
    db.exec(fold);
    const QString key = "lower(replace(replace(replace(replace(Nazev_soucastky, ' ', ''), '-', ''), '.', ''), '/', '') "
                        "COLLATE \"C\")";
    for (const Category &c : categories()) {
        if (descriptions.isEmpty()) {
            for (const QString &sql : statements::search::createIndex(c, DatabaseTarget::Driver::PostgreSQL))
                db.exec(sql);
            db.exec(QString("DROP INDEX %1_hledani_trigramy").arg(c.table));
        } else {
            db.exec(QString("CREATE INDEX %1_hledani_klic ON %1 ((%2))").arg(c.table, key));
            db.exec(QString(descriptions).arg(c.table));
        }
        db.exec(QString("CREATE INDEX %1_hledani_nazev ON %1 USING gin ((%2) gin_trgm_ops)").arg(c.table, key));
    }
    auto rowVersions = [&] {
        return db.query("SELECT xmin::text, ctid::text FROM Bipolarni_tranzistory UNION ALL "
                        "SELECT xmin::text, ctid::text FROM Operacni_zesilovace ORDER BY 1, 2");
    };
    const QList<QVariantList> before = rowVersions();
    const QStringList expected{"BT 2N3055 3"};
    {
        Catalogue catalogue(db.config());
        QVERIFY(!searchIndexed(catalogue));
        const SearchResults results = findParts(catalogue, searchtext::Query("vykonovy"));
        QCOMPARE(results.scannedTables.size(), 5);
        QCOMPARE(described(results.hits), expected);
    }

    const test::ToolOutput upgraded = test::runCatalogueTool({"upgrade"}, db);
    QCOMPARE(upgraded.code, 0);
    QVERIFY2(upgraded.out.contains(QRegularExpression("doplněno: .*vyhledávací index")), qPrintable(upgraded.out));
    const test::ToolOutput again = test::runCatalogueTool({"upgrade"}, db);
    QVERIFY2(again.out.contains("Katalog už byl aktuální."), qPrintable(again.out));
    QCOMPARE(rowVersions(), before);
    QCOMPARE(db.query(QString("SELECT count(*) FROM pg_indexes WHERE indexname LIKE '%\\_hledani\\_%1'").arg(index))
                 .value(0)
                 .value(0)
                 .toInt(),
             0);

    // A writer whose search_path leaves out the extensions' schema still
    // computes the words the index holds.
    db.exec("DO $$ BEGIN PERFORM set_config('search_path', '', true); "
            "INSERT INTO public.Bipolarni_tranzistory (Nazev_soucastky, Popis, Polarita) "
            "VALUES ('BD139', 'Výkonový NPN tranzistor', 'NPN'); END $$");
    Catalogue catalogue(db.config());
    QVERIFY(searchIndexed(catalogue));
    const SearchResults results = findParts(catalogue, searchtext::Query("vykonovy"));
    QCOMPARE(results.scannedTables.size(), 0);
    QCOMPARE(described(results.hits), (QStringList{"BT 2N3055 3", "BT BD139 3"}));
    QCOMPARE(described(findParts(catalogue, searchtext::Query("nizkosum zesil")).hits), QStringList{"OA TL071 3"});
}

void TestPgSearch::cleanupTestCase()
{
    m_plain.reset();
    m_indexed.reset();
    m_common.reset();
}

// What a search costs in exchanges with the server around other desks'
// commits and its own. It trusts what it last learnt about the tables' index
// and reads the server's mark of commits with its ranks (the ranks of all
// five tables in one exchange, then, as "bd1" as a whole word fills no list,
// the words it begins in a second); only when the mark moved does it ask
// about the index again, all five tables in one statement, and when a
// table's index went it reads the ranks again and scans that table (one
// exchange). Where nothing kept can be trusted (the first search, and after
// this desk's own writes) the mark comes with that statement. A count after
// a search costs one exchange. The exchanges are counted by a forwarder
// between the catalogue and the server; the mark moves with a commit
// anywhere on the server, so ctest runs this test alone.
void TestPgSearch::exchangesAroundOtherDesksCommits()
{
    TestCatalogue db(TestCatalogue::Engine::PostgreSQL);
    const Category &bt = category("BT");
    db.addPart(bt, "BD139", {"NPN"}, {}, "Výkonový tranzistor");
    {
        Catalogue maker(db.config());
        for (const Category &c : categories()) {
            Catalogue::Transaction transaction(maker, c);
            maker.createSearchIndex(c);
            transaction.commit();
        }
    }
    DatabaseTarget target = db.config().target(bt.alias());
    bench::DelayProxy proxy(target.host, target.port, std::chrono::microseconds(0));
    target.host = QStringLiteral("127.0.0.1");
    target.port = proxy.port();
    Catalogue catalogue(AliasConfig::allTo(target));
    Catalogue desk(db.config());
    QVariantList part(bt.columns.size());
    part[bt.nameIndex()] = QStringLiteral("BD140");
    const searchtext::Query query("bd1");
    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList found;
        qint64 exchanges;
        QStringList scanned;
    };
    auto dropIndex = [&] {
        for (const QString &sql : statements::search::dropIndex(bt, DatabaseTarget::Driver::PostgreSQL))
            db.exec(sql);
    };
    auto makeIndex = [&] {
        for (const QString &sql : statements::search::createIndex(bt, DatabaseTarget::Driver::PostgreSQL))
            db.exec(sql);
    };
    const QStringList both{"BT BD139 1", "BT BD140 1"};
    const QStringList all3{"BT BD139 1", "BT BD140 1", "BT BD141 1"};
    QVariantList own = part;
    own[bt.nameIndex()] = QStringLiteral("BD141");
    QStringList allTables;
    for (const Category &c : categories())
        allTables.append(c.table);
    const QList<Step> steps{
        {"first search", [] {}, {"BT BD139 1"}, 3, {}},
        {"nothing changed", [] {}, {"BT BD139 1"}, 2, {}},
        {"another desk's add", [&] { desk.execute(bt, statements::insert(bt, part)); }, both, 3, {}},
        {"nothing changed since", [] {}, both, 2, {}},
        {"this desk's own add", [&] { catalogue.execute(bt, statements::insert(bt, own)); }, all3, 3, {}},
        {"this desk's own delete", [&] { catalogue.execute(bt, statements::remove(bt, "BD141")); }, both, 3, {}},
        {"another desk drops an index", dropIndex, both, 6, {bt.table}},
        {"nothing changed since the drop", [] {}, both, 4, {bt.table}},
        {"another desk makes the index again", makeIndex, both, 4, {}},
        // The words' function goes with every table's index of the words:
        // the trusted statements fail (and the failure's probe of the
        // connection is an exchange), and the search scans instead.
        {"another desk drops the words' function", [&] { db.exec("DROP FUNCTION partanex_hledani_slova CASCADE"); },
         both, 8, allTables},
    };
    // The connection is opened before the count starts.
    QCOMPARE(catalogue.driver(bt), DatabaseTarget::Driver::PostgreSQL);
    catalogue.execute(bt, statements::rowCount(bt));
    for (const Step &step : steps) {
        step.act();
        const qint64 before = proxy.roundTrips();
        const SearchResults results = findParts(catalogue, query);
        const QStringList found = described(results.hits);
        QVERIFY2(found == step.found, qPrintable(QString("%1: %2").arg(step.what, found.join(", "))));
        QVERIFY2(results.scannedTables == step.scanned, step.what);
        QVERIFY2(proxy.roundTrips() - before == step.exchanges,
                 qPrintable(QString("%1: %2 exchanges").arg(step.what).arg(proxy.roundTrips() - before)));
        // The count behind "a dalších N" trusts the same way: its mark
        // goes with its counts, one exchange in all.
        if (step.scanned.isEmpty()) {
            const qint64 beforeCount = proxy.roundTrips();
            QCOMPARE(countParts(catalogue, query), qsizetype(step.found.size()));
            QVERIFY2(proxy.roundTrips() - beforeCount == 1,
                     qPrintable(QString("%1, count: %2 exchanges").arg(step.what).arg(proxy.roundTrips() - beforeCount)));
        }
    }
}

QTEST_GUILESS_MAIN(TestPgSearch)
#include "tst_pgsearch.moc"
