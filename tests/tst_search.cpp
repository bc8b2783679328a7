// The catalogue's search as the store runs it: the ranked results of a
// query, through the index and by the plain scan alike, over all five tables;
// the index kept by whoever writes; the similar-name lookup; the tool's
// create, upgrade and search.

#include "catalogue.h"
#include "cataloguetoolrun.h"
#include "partsearch.h"
#include "schema.h"
#include "searchstatements.h"
#include "searchtext.h"
#include "testcatalogue.h"

#include <QtTest>

using namespace partanex;
using partanex::test::TestCatalogue;

namespace {

const Category &BT = category("BT");
const Category &UT = category("UT");
const Category &OA = category("OA");
const Category &CFOA = category("CFOA");
const Category &TA = category("TA");

// A few parts of each kind, with the names and words the cases look for.
void addFixture(TestCatalogue &db)
{
    db.addPart(BT, "BC547", {"NPN"}, {}, "Univerzální tranzistor v pouzdře TO-92");
    db.addPart(BT, "bc547", {"NPN"}, {}, "Malé písmeno v názvu");
    db.addPart(BT, "BC547B", {"NPN"}, {}, "Skupina B");
    db.addPart(BT, "BC557", {"PNP"}, {}, "Doplněk k BC547");
    db.addPart(BT, "2N3055", {"NPN"}, {}, "Výkonový tranzistor v pouzdře TO-3");
    db.addPart(BT, "BD139", {"NPN"}, {}, "VÝKONOVÝ bipolární tranzistor\nDruhý řádek");
    db.addPart(UT, "2N7000", {"N-MOSFET"}, {}, "Spínací tranzistor MOSFET v pouzdře TO-92");
    db.addPart(OA, "LM358", {"Low_power", "Sym", "Nesym"}, {}, "Dvojitý operační zesilovač");
    db.addPart(OA, "TL071", {"Low_noise", "Sym"}, {}, "Nízkošumový zesilovač TL071 se vstupy JFET");
    db.addPart(OA, "TL072", {"Low_noise", "Sym"}, {}, "Dvojitá verze");
    db.addPart(OA, "NE5532", {"Low_noise", "Sym"}, {}, "Náhrada za TL071, nízkošumový zesilovač");
    db.addPart(CFOA, "AD844", {"Sym"}, {}, "Proudový zesilovač");
    db.addPart(TA, "CA3080", {"Sym"}, {}, "Transadmitanční zesilovač");
    // Text that SQL and LIKE would read as their own.
    db.addPart(TA, "AB%CD", {"Sym"}, {}, "100% odpor");
    db.addPart(TA, "AB_CD", {"Sym"}, {}, "podtržítko");
    db.addPart(TA, "ABxCD", {"Sym"}, {}, "písmeno");
    db.addPart(TA, "O'NEIL1", {"Sym"}, {}, "' OR '1'='1");
    db.addPart(TA, "A\"B12", {"Sym"}, {}, "uvozovka \" uvnitř");
}

// "BT BC547 1": category, name, rule (1 prefix, 2 contains, 3 description, 4 near miss).
QStringList described(const QList<SearchHit> &hits)
{
    QStringList lines;
    for (const SearchHit &h : hits)
        lines.append(QStringLiteral("%1 %2 %3").arg(h.categoryCode, h.name).arg(int(h.rank) + 1));
    return lines;
}

void indexEverything(Catalogue &catalogue)
{
    for (const Category &c : categories())
        catalogue.createSearchIndex(c);
}

// The index as the previous version made it on SQLite: full-text tables
// that keep column sizes, and a change trigger that rewrites both tables at
// every update.
void addEarlierIndex(TestCatalogue &db, const Category &c)
{
    const QString t = c.table;
    auto key = [](const QString &row) {
        return QString("lower(replace(replace(replace(replace(%1Nazev_soucastky, ' ', ''), '-', ''), '.', ''), '/', ''))")
            .arg(row);
    };
    const QString names = t + "_hledani_nazev";
    const QString words = t + "_hledani_popis";
    auto add = [&](const QString &row) {
        return QString("INSERT INTO %1(rowid, klic) VALUES (%2.rowid, %3); "
                       "INSERT INTO %4(rowid, popis) VALUES (%2.rowid, %2.Popis);")
            .arg(names, row, key(row + '.'), words);
    };
    auto remove = [&](const QString &row) {
        return QString("INSERT INTO %1(%1, rowid, klic) VALUES ('delete', %2.rowid, %3); "
                       "INSERT INTO %4(%4, rowid, popis) VALUES ('delete', %2.rowid, %2.Popis);")
            .arg(names, row, key(row + '.'), words);
    };
    db.exec(QString("CREATE INDEX %1_hledani_klic ON %1 ((%2))").arg(t, key({})));
    db.exec(QString("CREATE VIRTUAL TABLE %1 USING fts5(klic, content='', tokenize='trigram')").arg(names));
    db.exec(QString("CREATE VIRTUAL TABLE %1 USING fts5(popis, content='', tokenize='unicode61 remove_diacritics 2')")
                .arg(words));
    db.exec(QString("INSERT INTO %1(rowid, klic) SELECT rowid, %2 FROM %3").arg(names, key({}), t));
    db.exec(QString("INSERT INTO %1(rowid, popis) SELECT rowid, Popis FROM %2").arg(words, t));
    db.exec(QString("CREATE TRIGGER %1_hledani_vlozeni AFTER INSERT ON %1 BEGIN %2 END").arg(t, add("new")));
    db.exec(QString("CREATE TRIGGER %1_hledani_smazani AFTER DELETE ON %1 BEGIN %2 END").arg(t, remove("old")));
    db.exec(QString("CREATE TRIGGER %1_hledani_zmena AFTER UPDATE OF Nazev_soucastky, Popis ON %1 BEGIN %2 %3 END")
                .arg(t, remove("old"), add("new")));
}

// Every row of every table with its rowid, which the full-text tables find
// rows by.
QList<QList<QVariantList>> everyRow(TestCatalogue &db)
{
    QList<QList<QVariantList>> rows;
    for (const Category &c : categories())
        rows.append(db.query(QString("SELECT rowid, * FROM %1 ORDER BY rowid").arg(c.table)));
    return rows;
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rankedResults_data();
    void rankedResults();
    void atMostTwoHundredShown_data();
    void atMostTwoHundredShown();
    void commonWordCountsEveryFormOfIt_data();
    void commonWordCountsEveryFormOfIt();
    void writesFromOutsideAreFound();
    void everyKindOfWriteKeepsTheIndexTrue();
    void indexComingAndGoingIsSeen();
    void similarPart_data();
    void similarPart();
    void toolMakesTheIndexAndSearches();
    void upgradeRemakesAnEarlierIndex_data();
    void upgradeRemakesAnEarlierIndex();
    void hitsWithoutDescriptionOrAscii_data();
    void hitsWithoutDescriptionOrAscii();

private:
    // The fixture twice, read by every query of the table: without the
    // index, and with it.
    std::unique_ptr<TestCatalogue> m_plain;
    std::unique_ptr<TestCatalogue> m_indexed;
    std::unique_ptr<TestCatalogue> m_merged;
};

void TestSearch::initTestCase()
{
    m_plain = std::make_unique<TestCatalogue>();
    addFixture(*m_plain);
    m_indexed = std::make_unique<TestCatalogue>();
    {
        // Made before the rows, so that the rows reach it as any program's
        // writes do.
        Catalogue maker(m_indexed->config());
        indexEverything(maker);
    }
    addFixture(*m_indexed);
    // Made after the rows: every row is in the full-text tables and none is
    // waiting to go in (on SQLite the rows written since are read as they
    // are until the tables take them in).
    m_merged = std::make_unique<TestCatalogue>();
    addFixture(*m_merged);
    Catalogue maker(m_merged->config());
    indexEverything(maker);
}

void TestSearch::cleanupTestCase()
{
    m_plain.reset();
    m_indexed.reset();
    m_merged.reset();
}

void TestSearch::rankedResults_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // BC557's description names BC547 as one word: a match of the whole
    // word, otherwise a near miss of its own name.
    const QStringList bc547{"BT BC547 1", "BT bc547 1", "BT BC547B 1", "BT BC557 4"};
    QTest::newRow("part number") << "bc547" << QStringList{"BT BC547 1", "BT bc547 1", "BT BC547B 1", "BT BC557 3"};
    QTest::newRow("spaces") << "BC 547" << bc547;
    QTest::newRow("dashes") << "bc-547" << bc547;
    QTest::newRow("dots, slashes, case") << " B.c/547 " << bc547;
    QTest::newRow("prefix, not the other 2N") << "2n30" << QStringList{"BT 2N3055 1"};
    QTest::newRow("inside the name") << "547" << QStringList{"BT BC547 2", "BT bc547 2", "BT BC547B 2"};
    QTest::newRow("word without accents") << "vykonovy" << QStringList{"BT 2N3055 3", "BT BD139 3"};
    QTest::newRow("word in capitals with accents") << "VÝKONOVÝ" << QStringList{"BT 2N3055 3", "BT BD139 3"};
    QTest::newRow("every word, any order") << "bipolarni vykon" << QStringList{"BT BD139 3"};
    QTest::newRow("beginning of a word") << "nízkošum" << QStringList{"OA NE5532 3", "OA TL071 3"};
    QTest::newRow("over the five tables")
        << "zesilovac" << QStringList{"CFOA AD844 3", "TA CA3080 3", "OA LM358 3", "OA NE5532 3", "OA TL071 3"};
    QTest::newRow("words joined by a dash") << "to-92" << QStringList{"UT 2N7000 3", "BT BC547 3"};
    QTest::newRow("extra character") << "LM3588" << QStringList{"OA LM358 4"};
    QTest::newRow("extra character, TL") << "TL0711" << QStringList{"OA TL071 4"};
    QTest::newRow("wrong character") << "bc548" << QStringList{"BT BC547 4", "BT bc547 4"};
    QTest::newRow("missing character") << "bc57b" << QStringList{"BT BC547B 4"};
    QTest::newRow("no typo below five") << "lm35" << QStringList{"OA LM358 1"};
    QTest::newRow("too short to look inside, its own description too")
        << "tl" << QStringList{"OA TL071 1", "OA TL072 1", "OA NE5532 3"};
    QTest::newRow("each name once, best rank first")
        << "tl071" << QStringList{"OA TL071 1", "OA NE5532 3", "OA TL072 4"};
    QTest::newRow("nothing") << "xyz123" << QStringList{};
    QTest::newRow("only signs") << "-./" << QStringList{};
    QTest::newRow("percent alone") << "%" << QStringList{};
    QTest::newRow("underscore alone") << "_" << QStringList{};
    QTest::newRow("percent literally") << "b%c" << QStringList{"TA AB%CD 2"};
    QTest::newRow("underscore literally") << "b_c" << QStringList{"TA AB_CD 2"};
    QTest::newRow("apostrophe") << "o'n" << QStringList{"TA O'NEIL1 1"};
    QTest::newRow("SQL as text") << "' OR '1'='1" << QStringList{"TA O'NEIL1 3"};
    QTest::newRow("double quote") << "a\"b" << QStringList{"TA A\"B12 1"};
    QTest::newRow("lone double quote") << "\"" << QStringList{};
    QTest::newRow("full-text syntax") << "zesilovac NEAR(x" << QStringList{};
}

// The same answers through the index (rows written after it and rows it was
// made with) and by the scan of a catalogue without it.
void TestSearch::rankedResults()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    for (TestCatalogue *db : {m_indexed.get(), m_merged.get(), m_plain.get()}) {
        Catalogue catalogue(db->config());
        const SearchResults results = findParts(catalogue, searchtext::Query(query));
        // A query of nothing to look for reads no table at all.
        const bool scanned = db == m_plain.get() && !searchtext::Query(query).isEmpty();
        QCOMPARE(results.scannedTables.size(), scanned ? 5 : 0);
        QCOMPARE(described(results.hits), expected);
        QCOMPARE(results.total, std::optional<qsizetype>(expected.size()));
        QCOMPARE(countParts(catalogue, searchtext::Query(query)), expected.size());
    }
}

void TestSearch::atMostTwoHundredShown_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::newRow("index") << true;
    QTest::newRow("scan") << false;
}

// 230 matches in one table and 20 in another: the 200 best by key are shown,
// and the count says how many more there are.
void TestSearch::atMostTwoHundredShown()
{
    QFETCH(bool, indexed);
    TestCatalogue db;
    Catalogue catalogue(db.config());
    db.exec("BEGIN");
    for (int i = 0; i < 250; ++i)
        db.addPart(i < 230 ? BT : UT, QString("CAP%1").arg(i, 3, 10, QChar('0')), {i < 230 ? "NPN" : "N-FET"});
    db.exec("COMMIT");
    // Made after the rows, so that the index itself holds more than a
    // rank's share (rows written since it was made wait apart on SQLite).
    if (indexed)
        indexEverything(catalogue);

    const SearchResults results = findParts(catalogue, searchtext::Query("cap"));
    QCOMPARE(results.hits.size(), ShownHits);
    QCOMPARE(results.hits.first().name, "CAP000");
    QCOMPARE(results.hits.last().name, "CAP199");
    // Through the index a rank that fills its share is counted apart.
    QCOMPARE(results.total.has_value(), !indexed);
    QCOMPARE(countParts(catalogue, searchtext::Query("cap")), 250);
}

void TestSearch::commonWordCountsEveryFormOfIt_data()
{
    atMostTwoHundredShown_data();
}

// A word that more descriptions hold whole than the list shows: the list is
// filled from them, and the count takes in the words it only begins too.
void TestSearch::commonWordCountsEveryFormOfIt()
{
    QFETCH(bool, indexed);
    TestCatalogue db;
    Catalogue catalogue(db.config());
    if (indexed)
        indexEverything(catalogue);
    db.exec("BEGIN");
    for (int i = 0; i < 260; ++i) {
        db.addPart(BT, QString("Q%1").arg(i, 3, 10, QChar('0')), {"NPN"}, {},
                   i < 30 ? "Pro zesilovač s výkonovým stupněm" : "Výkonový tranzistor");
    }
    db.exec("COMMIT");

    const searchtext::Query query("výkonový");
    const SearchResults results = findParts(catalogue, query);
    QCOMPARE(results.hits.size(), ShownHits);
    // The index lists the whole words, though the other forms come first in the table.
    const bool wholeFirst = indexed;
    for (const SearchHit &hit : results.hits) {
        QCOMPARE(hit.rank, searchtext::Rank::Description);
        if (wholeFirst)
            QCOMPARE(hit.description, "Výkonový tranzistor");
    }
    QCOMPARE(results.total.has_value(), !indexed);
    QCOMPARE(countParts(catalogue, query), 260);
    // Fewer whole words than the list shows: every form is listed.
    const SearchResults few = findParts(catalogue, searchtext::Query("výkonovým"));
    QCOMPARE(few.hits.size(), 30);
    QCOMPARE(few.total, std::optional<qsizetype>(30));
}

// Another program writes the table while the catalogue is open: inserts,
// renames, new descriptions and deletions are found (or no longer found) by
// the next search. A table that program made anew, without the index, is
// scanned instead of being searched through an index that no longer fits.
void TestSearch::writesFromOutsideAreFound()
{
    TestCatalogue db;
    Catalogue catalogue(db.config());
    indexEverything(catalogue);
    addFixture(db);
    auto names = [&](const QString &q) { return described(findParts(catalogue, searchtext::Query(q)).hits); };
    QCOMPARE(names("bd139"), QStringList{"BT BD139 1"});

    db.addPart(BT, "BD140", {"PNP"}, {}, "Komplementární výkonový");
    db.exec("UPDATE Bipolarni_tranzistory SET Nazev_soucastky = 'KD503', Popis = 'Přejmenovaný' "
            "WHERE Nazev_soucastky = 'BD139'");
    db.exec("UPDATE Operacni_zesilovace SET Popis = 'Zcela nový text' WHERE Nazev_soucastky = 'LM358'");
    db.exec("DELETE FROM Bipolarni_tranzistory WHERE Nazev_soucastky = '2N3055'");

    QCOMPARE(names("bd1"), QStringList{"BT BD140 1"});
    QCOMPARE(names("kd503"), QStringList{"BT KD503 1"});
    QCOMPARE(names("prejmenovany"), QStringList{"BT KD503 3"});
    QCOMPARE(names("vykonovy"), QStringList{"BT BD140 3"});
    QCOMPARE(names("zcela novy"), QStringList{"OA LM358 3"});
    QCOMPARE(names("dvojity"), QStringList{});
    QCOMPARE(names("2n3055"), QStringList{});

    // An update that sets the description to what it was (as the program's
    // own update sets every column), and a new name with the same key: the
    // index keeps finding the part by both, and forgets it when it goes.
    db.exec("UPDATE Operacni_zesilovace SET Popis = Popis WHERE Nazev_soucastky = 'TL071'");
    db.exec("UPDATE Bipolarni_tranzistory SET Nazev_soucastky = 'kd-503' WHERE Nazev_soucastky = 'KD503'");
    QCOMPARE(names("nizkosumovy"), (QStringList{"OA NE5532 3", "OA TL071 3"}));
    QCOMPARE(names("kd503"), QStringList{"BT kd-503 1"});
    QCOMPARE(names("prejmenovany"), QStringList{"BT kd-503 3"});
    db.exec("DELETE FROM Bipolarni_tranzistory WHERE Nazev_soucastky = 'kd-503'");
    db.exec("DELETE FROM Operacni_zesilovace WHERE Nazev_soucastky = 'TL071'");
    QCOMPARE(names("kd503"), QStringList{});
    QCOMPARE(names("prejmenovany"), QStringList{});
    QCOMPARE(names("nizkosumovy"), QStringList{"OA NE5532 3"});

    db.dropTable(BT);
    db.exec(schema::createTable(BT, catalogue.driver(BT)));
    db.addPart(BT, "BF245", {"NPN"}, {}, "Po novém vytvoření");
    QVERIFY(!catalogue.hasSearchIndex(BT));
    const SearchResults results = findParts(catalogue, searchtext::Query("bf245"));
    QCOMPARE(described(results.hits), QStringList{"BT BF245 1"});
    QCOMPARE(results.scannedTables, QStringList{BT.table});
}

// Hundreds of writes of every kind, as another program may make them, over
// a small set of names so that they meet the same rows again and again: new
// parts, deletions, renames, new descriptions, changes of a number only,
// and on SQLite a row moved to another rowid, a deleted rowid taken by a
// new row and the engine's REPLACE in each of its forms. After each few writes the index answers as the scan of a
// catalogue given the same writes does, and on SQLite the rows waiting to
// go into the full-text tables never reach the batch's size.
void TestSearch::everyKindOfWriteKeepsTheIndexTrue()
{
    TestCatalogue indexed;
    TestCatalogue plain;
    Catalogue catalogue(indexed.config());
    Catalogue scanned(plain.config());
    indexEverything(catalogue);
    const bool sqlite = !indexed.isPostgreSQL();
    const QStringList words{"Výkonový", "nízkošumový", "zesilovač", "tranzistor", "spínací", "TO-92", "doplněk", "Ωmega"};
    const QString number = BT.filterRows().first().name;
    QRandomGenerator random(547);
    auto pick = [&](const QStringList &from) { return from.at(random.bounded(int(from.size()))); };
    auto someName = [&] {
        static const QStringList prefixes{"BC", "bc-", "BD", "TL0", "LM"};
        return pick(prefixes) + QString::number(100 + random.bounded(40));
    };
    auto someDescription = [&] {
        QStringList text;
        for (int n = random.bounded(4); n > 0; --n)
            text.append(pick(words));
        return text.join(' ');
    };
    auto both = [&](const QString &sql) {
        indexed.exec(sql);
        plain.exec(sql);
    };
    auto stored = [&] { return plain.allNames(BT); };
    const QStringList queries{"bc1", "bc-12", "d13", "tl01", "vykonovy", "zesilovac tranzistor", "spinaci to",
                              "omega", "lm1200", "BC1399"};
    for (int step = 0; step < 600; ++step) {
        const QStringList names = stored();
        const int kind = names.isEmpty() ? 0 : random.bounded(sqlite ? 12 : 6);
        const QString name = names.isEmpty() ? QString() : pick(names);
        switch (kind) {
        case 0:
        case 1: {
            const QString added = someName();
            if (names.contains(added))
                break;
            const QString description = someDescription();
            indexed.addPart(BT, added, {"NPN"}, {}, description);
            plain.addPart(BT, added, {"NPN"}, {}, description);
            break;
        }
        case 2:
            both(QString("DELETE FROM Bipolarni_tranzistory WHERE Nazev_soucastky = '%1'").arg(name));
            break;
        case 3: {
            const QString renamed = someName();
            if (!names.contains(renamed))
                both(QString("UPDATE Bipolarni_tranzistory SET Nazev_soucastky = '%1' WHERE Nazev_soucastky = '%2'")
                         .arg(renamed, name));
            break;
        }
        case 4:
            both(QString("UPDATE Bipolarni_tranzistory SET Popis = '%1' WHERE Nazev_soucastky = '%2'")
                     .arg(someDescription(), name));
            break;
        case 5:
            both(QString("UPDATE Bipolarni_tranzistory SET %1 = %2 WHERE Nazev_soucastky = '%3'")
                     .arg(number)
                     .arg(random.bounded(100))
                     .arg(name));
            break;
        case 6:
            both(QString("UPDATE Bipolarni_tranzistory SET rowid = (SELECT max(rowid) + 1 FROM Bipolarni_tranzistory) "
                         "WHERE Nazev_soucastky = '%1'")
                     .arg(name));
            break;
        case 7: {
            // The last row goes and a new one takes its rowid.
            both("DELETE FROM Bipolarni_tranzistory WHERE rowid = (SELECT max(rowid) FROM Bipolarni_tranzistory)");
            const QString added = someName();
            if (!stored().contains(added)) {
                const QString description = someDescription();
                indexed.addPart(BT, added, {"NPN"}, {}, description);
                plain.addPart(BT, added, {"NPN"}, {}, description);
            }
            break;
        }
        // The engine's own REPLACE deletes the row it replaces without
        // firing the delete triggers (another program's connection has
        // recursive triggers off, as the engine's default is): a row put
        // in by a name already there, a rename onto another part's name,
        // and a row put in at another row's rowid; and a write the engine
        // ignores for colliding.
        case 8:
            both(QString("INSERT OR REPLACE INTO Bipolarni_tranzistory(Nazev_soucastky, Popis) VALUES ('%1', '%2')")
                     .arg(name, someDescription()));
            break;
        case 9: {
            const QString other = pick(names);
            both(QString("UPDATE OR REPLACE Bipolarni_tranzistory SET Nazev_soucastky = '%1' "
                         "WHERE Nazev_soucastky = '%2'")
                     .arg(other, name));
            break;
        }
        case 10: {
            const QString added = someName();
            if (!names.contains(added))
                both(QString("REPLACE INTO Bipolarni_tranzistory(rowid, Nazev_soucastky, Popis) "
                             "SELECT rowid, '%1', '%2' FROM Bipolarni_tranzistory WHERE Nazev_soucastky = '%3'")
                         .arg(added, someDescription(), name));
            break;
        }
        case 11:
            // Ignored: the row it collides with stays as it was.
            both(QString("INSERT OR IGNORE INTO Bipolarni_tranzistory(Nazev_soucastky, Popis) VALUES ('%1', '%2')")
                     .arg(name, someDescription()));
            break;
        }
        if (sqlite) {
            // What the writes' own triggers queued; a row queued ahead of a
            // REPLACE waits for the next of them.
            const int waiting = indexed
                                    .query(QString("SELECT count(*) FROM Bipolarni_tranzistory_hledani_cekajici "
                                                   "WHERE zapsano <> %1")
                                               .arg(statements::search::BeforeReplace))
                                    .value(0)
                                    .value(0)
                                    .toInt();
            QVERIFY2(waiting < statements::search::QueueLimit, qPrintable(QString::number(waiting)));
        }
        if (step % 20 != 19)
            continue;
        for (const QString &query : queries) {
            const searchtext::Query q(query);
            const SearchResults found = findParts(catalogue, q);
            const SearchResults expected = findParts(scanned, q);
            QCOMPARE(found.scannedTables, QStringList{});
            QCOMPARE(described(found.hits), described(expected.hits));
            QCOMPARE(found.total, expected.total);
            QCOMPARE(countParts(catalogue, q), countParts(scanned, q));
        }
    }
    if (sqlite) {
        // The full-text tables hold no row they should not: checked by the
        // engine against what they were given.
        for (const char *table : {"nazev", "popis"})
            indexed.exec(QString("INSERT INTO Bipolarni_tranzistory_hledani_%1(Bipolarni_tranzistory_hledani_%1) "
                                 "VALUES ('integrity-check')")
                             .arg(table));
    }
}

// Whether a table has its index is seen anew once anything may have
// changed it: another program dropping or making it, and this catalogue's
// own transaction that drops it and is rolled back. The results stay the
// same either way; only the way to them changes.
void TestSearch::indexComingAndGoingIsSeen()
{
    TestCatalogue db;
    Catalogue catalogue(db.config());
    indexEverything(catalogue);
    addFixture(db);
    auto search = [&] { return findParts(catalogue, searchtext::Query("bd139")); };
    const QStringList found{"BT BD139 1"};
    QCOMPARE(search().scannedTables, QStringList{});

    for (const QString &sql : statements::search::dropIndex(BT, catalogue.driver(BT)))
        db.exec(sql);
    SearchResults results = search();
    QCOMPARE(described(results.hits), found);
    QCOMPARE(results.scannedTables, QStringList{BT.table});
    QCOMPARE(search().scannedTables, QStringList{BT.table});

    for (const QString &sql : statements::search::createIndex(BT, catalogue.driver(BT)))
        db.exec(sql);
    results = search();
    QCOMPARE(described(results.hits), found);
    QCOMPARE(results.scannedTables, QStringList{});

    {
        Catalogue::Transaction transaction(catalogue, BT);
        catalogue.dropSearchIndex(BT);
        QVERIFY(!catalogue.hasSearchIndex(BT));
    }
    QVERIFY(catalogue.hasSearchIndex(BT));
    QCOMPARE(search().scannedTables, QStringList{});
}

void TestSearch::similarPart_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");  // "CODE name", or empty
    for (const bool indexed : {true, false}) {
        const char *path = indexed ? "index" : "scan";
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", path, name) << indexed; };
        row("same key") << "bc 547-b" << "BT BC547B";
        row("same key in another table") << "2n-7000" << "UT 2N7000";
        row("one typo") << "NE5533" << "OA NE5532";
        row("same key beats a typo") << "TL072" << "OA TL072";
        row("short names want the same key") << "BC54" << "";
        row("nothing alike") << "XYZ999" << "";
        row("signs only") << " - " << "";
    }
}

void TestSearch::similarPart()
{
    QFETCH(bool, indexed);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    TestCatalogue db;
    Catalogue catalogue(db.config());
    if (indexed)
        indexEverything(catalogue);
    addFixture(db);
    const std::optional<SimilarPart> similar = partanex::similarPart(catalogue, typed);
    QCOMPARE(similar ? similar->categoryCode + ' ' + similar->name : QString(), found);
}

// create makes the index with the tables, upgrade adds it to a catalogue
// made without it (once), and search prints what the program lists.
void TestSearch::toolMakesTheIndexAndSearches()
{
    {
        TestCatalogue fresh(false);
        const test::ToolOutput created = test::runCatalogueTool({"create", "--demo"}, fresh);
        QCOMPARE(created.code, 0);
        Catalogue catalogue(fresh.config());
        QVERIFY(searchIndexed(catalogue));
    }

    TestCatalogue db;
    addFixture(db);
    const test::ToolOutput scanned = test::runCatalogueTool({"search", "bc547"}, db);
    QCOMPARE(scanned.code, 0);
    QCOMPARE(scanned.out, "BT\tBC547\tnázev začíná hledaným textem\n"
                          "BT\tbc547\tnázev začíná hledaným textem\n"
                          "BT\tBC547B\tnázev začíná hledaným textem\n"
                          "BT\tBC557\tslova v popisu\n");
    QVERIFY2(scanned.err.contains("partanex-catalogue upgrade"), qPrintable(scanned.err));

    const test::ToolOutput upgraded = test::runCatalogueTool({"upgrade"}, db);
    QCOMPARE(upgraded.code, 0);
    QVERIFY2(upgraded.out.contains(QRegularExpression("doplněno: .*vyhledávací index")), qPrintable(upgraded.out));
    const test::ToolOutput again = test::runCatalogueTool({"upgrade"}, db);
    QVERIFY2(again.out.contains("Katalog už byl aktuální."), qPrintable(again.out));

    const test::ToolOutput indexed = test::runCatalogueTool({"search", "tl071"}, db);
    QCOMPARE(indexed.code, 0);
    QCOMPARE(indexed.out, "OA\tTL071\tnázev začíná hledaným textem\n"
                          "OA\tNE5532\tslova v popisu\n"
                          "OA\tTL072\tnázev s jedním překlepem\n");
    QCOMPARE(indexed.err, "");

    const test::ToolOutput none = test::runCatalogueTool({"search", "%"}, db);
    QCOMPARE(none.code, 0);
    QCOMPARE(none.out, "");
    QCOMPARE(none.err, "Nic nenalezeno.\n");
}

void TestSearch::upgradeRemakesAnEarlierIndex_data()
{
    QTest::addColumn<bool>("queued");
    QTest::newRow("full-text tables written at each write") << false;
    QTest::newRow("queue without the triggers ahead of a REPLACE") << true;
}

// A catalogue whose index an earlier version made: the search uses it as it
// is, and upgrade makes it anew in this version's layout without touching a
// row of the five tables, once.
void TestSearch::upgradeRemakesAnEarlierIndex()
{
    QFETCH(bool, queued);
    TestCatalogue db;
    if (db.isPostgreSQL())
        QSKIP("PostgreSQL's index has had one layout");
    addFixture(db);
    if (queued) {
        Catalogue catalogue(db.config());
        indexEverything(catalogue);
        for (const Category &c : categories()) {
            db.exec(QString("DROP TRIGGER %1_hledani_pred_vlozenim").arg(c.table));
            db.exec(QString("DROP TRIGGER %1_hledani_pred_zmenou").arg(c.table));
        }
    } else {
        for (const Category &c : categories())
            addEarlierIndex(db, c);
    }
    // A change the earlier triggers kept, before the upgrade.
    db.exec("UPDATE Bipolarni_tranzistory SET Popis = 'Přejmenovaný' WHERE Nazev_soucastky = 'BD139'");
    const QList<QList<QVariantList>> before = everyRow(db);
    {
        Catalogue catalogue(db.config());
        QVERIFY(searchIndexed(catalogue));
        QCOMPARE(catalogue.searchIndexQueues(BT), queued);
        QVERIFY(!catalogue.searchIndexCurrent(BT));
        const SearchResults results = findParts(catalogue, searchtext::Query("vykonovy"));
        QCOMPARE(results.scannedTables, QStringList{});
        QCOMPARE(described(results.hits), QStringList{"BT 2N3055 3"});
    }

    const test::ToolOutput upgraded = test::runCatalogueTool({"upgrade"}, db);
    QCOMPARE(upgraded.code, 0);
    QVERIFY2(upgraded.out.contains(QRegularExpression("doplněno: .*vyhledávací index")), qPrintable(upgraded.out));
    QCOMPARE(everyRow(db), before);
    const test::ToolOutput again = test::runCatalogueTool({"upgrade"}, db);
    QVERIFY2(again.out.contains("Katalog už byl aktuální."), qPrintable(again.out));

    Catalogue catalogue(db.config());
    for (const Category &c : categories())
        QVERIFY2(catalogue.searchIndexCurrent(c), qPrintable(c.table));
    auto names = [&](const QString &q) { return described(findParts(catalogue, searchtext::Query(q)).hits); };
    QCOMPARE(names("vykonovy"), QStringList{"BT 2N3055 3"});
    QCOMPARE(names("prejmenovany"), QStringList{"BT BD139 3"});
    QCOMPARE(names("547"), (QStringList{"BT BC547 2", "BT bc547 2", "BT BC547B 2"}));
    QCOMPARE(names("tl071"), (QStringList{"OA TL071 1", "OA NE5532 3", "OA TL072 4"}));
    // The new triggers keep it, through a REPLACE too.
    db.exec("UPDATE Operacni_zesilovace SET Nazev_soucastky = 'TL081', Popis = 'Jiný' WHERE Nazev_soucastky = 'TL071'");
    QCOMPARE(names("tl081"), QStringList{"OA TL081 1"});
    QCOMPARE(names("nizkosumovy"), QStringList{"OA NE5532 3"});
    // A REPLACE at a part's rowid, and enough writes after it to merge the
    // queue: the part that took the rowid is not found by the words of the
    // one it replaced.
    db.exec("REPLACE INTO Operacni_zesilovace(rowid, Nazev_soucastky, Popis) "
            "SELECT rowid, 'NE5534', 'Nahrazený' FROM Operacni_zesilovace WHERE Nazev_soucastky = 'LM358'");
    for (int i = 0; i < statements::search::QueueLimit; ++i)
        db.addPart(OA, QString("OP%1").arg(i), {"Low_noise", "Sym"}, {}, "Další");
    QCOMPARE(db.query("SELECT count(*) FROM Operacni_zesilovace_hledani_cekajici WHERE id = "
                      "(SELECT rowid FROM Operacni_zesilovace WHERE Nazev_soucastky = 'NE5534')")
                 .value(0)
                 .value(0)
                 .toInt(),
             0);
    QCOMPARE(names("nahrazeny"), QStringList{"OA NE5534 3"});
    QCOMPARE(names("dvojity"), QStringList{});
    QCOMPARE(countParts(catalogue, searchtext::Query("dvojity")), 0);
}

void TestSearch::hitsWithoutDescriptionOrAscii_data()
{
    atMostTwoHundredShown_data();
}

// Hits as read from the engine: a part without a description, and names,
// descriptions and sub-types beyond ASCII, come out as they were stored.
void TestSearch::hitsWithoutDescriptionOrAscii()
{
    QFETCH(bool, indexed);
    TestCatalogue db;
    Catalogue catalogue(db.config());
    if (indexed)
        indexEverything(catalogue);
    db.addPart(BT, "ΩX-100", {"NPN"}, {}, {});
    db.exec("UPDATE Bipolarni_tranzistory SET Popis = NULL WHERE Nazev_soucastky = 'ΩX-100'");
    db.addPart(BT, "ΩX-200", {"PNP"}, {}, "Žluťoučký kůň – 100 µA");
    db.addPart(OA, "ΩX-300", {"Low_noise", "Sym"}, {}, "");

    const SearchResults results = findParts(catalogue, searchtext::Query("Ωx"));
    QCOMPARE(described(results.hits), (QStringList{"BT ΩX-100 1", "BT ΩX-200 1", "OA ΩX-300 1"}));
    QCOMPARE(results.hits[0].description, QString());
    QCOMPARE(results.hits[0].subType, "NPN");
    QCOMPARE(results.hits[1].description, "Žluťoučký kůň – 100 µA");
    QCOMPARE(results.hits[1].subTypeValues, QVariantList{"PNP"});
    QCOMPARE(results.hits[2].description, "");
    QCOMPARE(results.hits[2].subType, "Low_noise, Sym");
    const SearchResults word = findParts(catalogue, searchtext::Query("zlutoucky kun"));
    QCOMPARE(described(word.hits), QStringList{"BT ΩX-200 3"});
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
