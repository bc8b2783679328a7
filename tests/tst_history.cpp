// The change history in the store and in the catalogue tool, on the run's
// engine: what each write records, that a change and its record commit
// together or not at all (a refusing trigger, a tool killed between the
// two), the conditional change under a concurrent desk, undo, what another
// desk hears, upgrade, and the tool's history and revert-batch.

#include "catalogue.h"
#include "cataloguetoolrun.h"
#include "changewatcher.h"
#include "csv.h"
#include "delayproxy.h"
#include "history.h"
#include "pgtestserver.h"
#include "storeerror.h"
#include "testcatalogue.h"
#include "toolprocess.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <functional>
#include <future>

using namespace partanex;
using namespace partanex::test;

using Action = std::function<void(Catalogue &)>;
Q_DECLARE_METATYPE(Action)
using DeskAction = std::function<void(Catalogue &, TestCatalogue &)>;
Q_DECLARE_METATYPE(DeskAction)

namespace {

const Category &bt()
{
    return category("BT");
}

// A part whose values are hard to keep: a decimal that binary cannot hold, a
// third, a tiny number, the not-given -10, a missing value, and a text with
// quotes, a line break and Czech letters.
PartRow awkward(const QString &name)
{
    // The values stand in descriptor order. Index 1 is Max_napeti_CE, the column that changed()
    // overwrites and that the tests read back with value(1).
    return {name, 0.1, -10.0, QVariant(), 1.0 / 3, 1e-300, QString("It's\n„řádek“"), QString("PNP")};
}

// Returns a copy, so the version before stays usable next to the one after: changed(awkward("P1"),
// 45) differs from awkward("P1") just in index 1, 45 instead of 0.1.
PartRow changed(const PartRow &row, double uce)
{
    PartRow r = row;
    r[1] = uce;
    return r;
}

// changePart() and changePartIf() take the values without the name, since they find the part by
// the name argument or by the expected row. The values behind the name move up by one, so the
// eight of awkward() become seven.
QVariantList withoutName(const PartRow &row)
{
    QVariantList values = row;
    values.removeAt(bt().nameIndex());
    return values;
}

PartRow renamed(const PartRow &row, const QString &name)
{
    PartRow r = row;
    r[bt().nameIndex()] = name;
    return r;
}

// Decodes one side of a history record, Pred for the version before and Po for the one after. An
// SQL NULL is passed on as a null string and comes back as no row, as in the Pred of an added part
// or the Po of a deleted one.
std::optional<PartRow> side(const QVariantMap &record, const QString &column)
{
    const QVariant v = record.value(column);
    return history::decodeRow(bt(), v.isNull() ? QString() : v.toString());
}

// The table as a map from name to row, in descriptor order.
QMap<QString, PartRow> tableOf(Catalogue &catalogue, const Category &c)
{
    // The map makes comparisons independent of the order in which the table gives its rows.
    // normalizedRow() is applied here because the expected rows are passed through it too.
    QMap<QString, PartRow> rows;
    for (const QVariantList &row : catalogue.rows(c))
        rows.insert(row.value(c.nameIndex()).toString(), history::normalizedRow(row));
    return rows;
}

// Refuses every record, as a full disk or a broken history would.
void refuseRecords(TestCatalogue &db)
{
    // Both triggers fail the insert of the record while the part's change is already made in the
    // same transaction. SQLite's RAISE(ABORT) takes back just the failing statement and leaves the
    // transaction open, so undoing the part's change is left to a rollback by the catalogue.
    if (db.isPostgreSQL()) {
        db.exec("CREATE FUNCTION refuse_record() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'odmítnuto'; END $$ "
                "LANGUAGE plpgsql");
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Historie FOR EACH ROW EXECUTE FUNCTION refuse_record()");
    } else {
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Historie BEGIN SELECT RAISE(ABORT, 'odmítnuto'); END");
    }
}

// Makes each record take seconds, so that a process can be killed while it
// writes one: on PostgreSQL it sleeps, on SQLite (whose triggers know no
// sleep and no CTE) it counts a large cross join.
void slowRecords(TestCatalogue &db)
{
    if (db.isPostgreSQL()) {
        // pg_sleep shows up in pg_stat_activity as the wait event PgSleep, by which
        // killedBetweenChangeAndRecord() sees that the tool has reached a record. RETURN NEW lets
        // the insert go ahead after the wait.
        db.exec("CREATE FUNCTION slow_record() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(4); RETURN NEW; END $$ "
                "LANGUAGE plpgsql");
        db.exec("CREATE TRIGGER slow BEFORE INSERT ON Historie FOR EACH ROW EXECUTE FUNCTION slow_record()");
    } else {
        db.exec("CREATE TABLE Pomalu (x INTEGER)");
        db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 700) "
                "INSERT INTO Pomalu SELECT x FROM n");
        // The three-way join counts 700 * 700 * 700 = 343 million combinations for one record.
        db.exec("CREATE TRIGGER slow BEFORE INSERT ON Historie BEGIN "
                "SELECT count(*) FROM Pomalu a, Pomalu b, Pomalu c; END");
    }
}

// Another desk: a catalogue of its own, written as another user.
std::unique_ptr<Catalogue> colleague(const TestCatalogue &db)
{
    // USER is changed just around the constructor, so the catalogue has to take its user name
    // there; the refusal messages then say kolega@. The environment belongs to the whole process,
    // which is why the old value goes back before the desk is handed out.
    const QByteArray own = qgetenv("USER");
    qputenv("USER", "kolega");
    auto desk = std::make_unique<Catalogue>(db.config());
    qputenv("USER", own);
    return desk;
}

QList<csv::Record> csvRecords(const QString &text)
{
    return csv::parse(text, QLatin1Char(','));
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void recordsEachWrite_data();
    void recordsEachWrite();
    void partHistoryFollowsRenames();
    void renameRefusals();
    void failedRecordUndoesTheChange_data();
    void failedRecordUndoesTheChange();
    void conditionalChangeWaitsForTheOtherDesk();
    void nameTakenMeanwhileIsRefused_data();
    void nameTakenMeanwhileIsRefused();
    void writesLeaveNoLockBehind_data();
    void writesLeaveNoLockBehind();
    void keptStatementsFindANewHistoryTable();
    void undoWalksBackThisRunsChanges();
    void undoRefusesAfterAnotherDesk_data();
    void undoRefusesAfterAnotherDesk();
    void otherDesksChangesAreHeard();
    void recordedWritesExchanges();
    void upgradeAddsTheHistoryOnce();
    void historyCommandPrintsCsv_data();
    void historyCommandPrintsCsv();
    void revertBatch();
    void killedBetweenChangeAndRecord_data();
    void killedBetweenChangeAndRecord();
};

// Each row starts from a table that holds P1 as awkward() makes it, and describes the newest
// record the action must leave: its operation word, the name it is filed under and the versions on
// both sides.
void TestHistory::recordsEachWrite_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("before");  // empty: none
    QTest::addColumn<QVariantList>("after");
    const PartRow p = awkward("P1");
    const PartRow q = awkward("Q'2");
    const PartRow p2 = changed(p, 45);
    QTest::newRow("add") << Action([](Catalogue &c) { c.addPart(bt(), awkward("Q'2")); }) << "přidáno" << "Q'2"
                         << QVariantList() << QVariantList(q);
    QTest::newRow("change") << Action([](Catalogue &c) { c.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 45))); })
                            << "změněno" << "P1" << QVariantList(p) << QVariantList(p2);
    // changePartIf() gets the whole row as last read instead of a name; here it matches the table,
    // so the write goes through.
    QTest::newRow("change if unchanged")
        << Action([](Catalogue &c) { c.changePartIf(bt(), awkward("P1"), withoutName(changed(awkward("P1"), 45))); })
        << "změněno" << "P1" << QVariantList(p) << QVariantList(p2);
    QTest::newRow("delete") << Action([](Catalogue &c) { c.removePart(bt(), "P1"); }) << "smazáno" << "P1"
                            << QVariantList(p) << QVariantList();
    // A rename is filed under the new name, while its version before still carries the old one.
    QTest::newRow("rename") << Action([](Catalogue &c) { c.renamePart(bt(), "P1", "P9"); }) << "přejmenováno" << "P9"
                            << QVariantList(p) << QVariantList(renamed(p, "P9"));
    QTest::newRow("import") << Action([](Catalogue &c) {
        Catalogue::Transaction t(c, bt());
        c.insertRows(bt(), 1, [](qsizetype) { return awkward("Q'2"); });
        t.commit();
    }) << "importováno" << "Q'2" << QVariantList() << QVariantList(q);
    // Two writes happen here, and the expected values describe the second. The nullopt says that
    // no part of that name is expected in the table at the moment.
    QTest::newRow("deleted part restored") << Action([](Catalogue &c) {
        c.removePart(bt(), "P1");
        c.restore(bt(), std::nullopt, awkward("P1"));
    }) << "obnoveno" << "P1" << QVariantList() << QVariantList(p);
    // restore() takes the row expected in the table first and the row to put back second, so the
    // versions run from 45 back to 0.1.
    QTest::newRow("version restored") << Action([](Catalogue &c) {
        c.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 45)));
        c.restore(bt(), changed(awkward("P1"), 45), awkward("P1"));
    }) << "obnoveno" << "P1" << QVariantList(p2) << QVariantList(p);
    // Undo is recorded as a change in the other direction: before is the P9 row, after is the P1
    // row, and the record is filed under P1.
    QTest::newRow("undone") << Action([](Catalogue &c) {
        c.renamePart(bt(), "P1", "P9");
        QCOMPARE(c.undo(bt()).status, Catalogue::UndoOutcome::Status::Done);
    }) << "vráceno" << "P1" << QVariantList(renamed(p, "P9")) << QVariantList(p);
}

void TestHistory::recordsEachWrite()
{
    QFETCH(Action, action);
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(QVariantList, before);
    QFETCH(QVariantList, after);
    TestCatalogue db;
    db.addHistory();
    Catalogue setUp(db.config());
    setUp.addPart(bt(), awkward("P1"));
    Catalogue catalogue(db.config());
    const qsizetype recordsBefore = db.historyRecords().size();
    const QDateTime start = QDateTime::currentDateTimeUtc().addMSecs(-1);

    action(catalogue);

    const QList<QVariantMap> records = db.historyRecords();
    QVERIFY(records.size() > recordsBefore);
    const QVariantMap last = records.last();
    QCOMPARE(last.value("Operace").toString(), operation);
    QCOMPARE(last.value("Tabulka").toString(), bt().table);
    QCOMPARE(last.value("Nazev_soucastky").toString(), name);
    QCOMPARE(last.value("Uzivatel").toString(), history::osUser());
    QCOMPARE(last.value("Pocitac").toString(), history::hostName());
    QCOMPARE(last.value("Relace").toString(), catalogue.session());
    QCOMPARE(last.value("Uzivatel_db").toString(), db.isPostgreSQL() ? PgTestServer::instance().user() : QString());
    const QDateTime when = QDateTime::fromString(last.value("Cas").toString(), Qt::ISODateWithMs);
    QCOMPARE(when.timeSpec(), Qt::UTC);
    QVERIFY(when >= start && when <= QDateTime::currentDateTimeUtc());
    // Every column kept exactly: -10 as -10, NULL as NULL, every digit.
    const std::optional<PartRow> storedBefore = side(last, "Pred");
    const std::optional<PartRow> storedAfter = side(last, "Po");
    QCOMPARE(storedBefore.has_value(), !before.isEmpty());
    QCOMPARE(storedAfter.has_value(), !after.isEmpty());
    if (storedBefore)
        QCOMPARE(history::normalizedRow(*storedBefore), history::normalizedRow(before));
    if (storedAfter) {
        QCOMPARE(history::normalizedRow(*storedAfter), history::normalizedRow(after));
        // The record's version is what the table holds now.
        QCOMPARE(tableOf(catalogue, bt()).value(name), history::normalizedRow(after));
    }
    // One write, one batch; the batch is not an earlier write's, and every
    // earlier one sorts before it (the index of batches grows at its end).
    for (qsizetype i = recordsBefore; i < records.size() - 1; ++i)
        QVERIFY(records[i].value("Davka") != last.value("Davka"));
    for (qsizetype i = 0; i < records.size() - 1; ++i) {
        if (records[i].value("Davka") != last.value("Davka"))
            QVERIFY(records[i].value("Davka").toString() < last.value("Davka").toString());
    }
}

// The history is asked for by the current name B and has to go on under A from the rename
// downwards, newest first. The part called Other must not turn up in it.
void TestHistory::partHistoryFollowsRenames()
{
    TestCatalogue db;
    db.addHistory();
    Catalogue catalogue(db.config());
    catalogue.addPart(bt(), awkward("A"));
    catalogue.changePart(bt(), "A", withoutName(changed(awkward("A"), 1)));
    catalogue.renamePart(bt(), "A", "B");
    catalogue.changePart(bt(), "B", withoutName(changed(awkward("B"), 2)));
    catalogue.addPart(bt(), awkward("Other"));

    const QList<HistoryRecord> records = catalogue.partHistory(bt(), "B");
    QStringList seen;
    for (const HistoryRecord &r : records)
        seen << history::operationWord(r.operation) + " " + r.name;
    QCOMPARE(seen, QStringList({"změněno B", "přejmenováno B", "změněno A", "přidáno A"}));
    QCOMPARE(records.first().after->value(1).toDouble(), 2.0);
    QCOMPARE(records.last().before.has_value(), false);
    QVERIFY(records.first().id > records.last().id);
    QCOMPARE(catalogue.partHistory(bt(), "Nic").size(), 0);

    // Read a page at a time, the story is the same, across the rename too.
    for (const int limit : {1, 2, 3, 4, 5}) {
        // The cursor starts with the current name and 0 for the newest record; each call moves it
        // on, and an empty name ends the walk. With a limit of 2 the first page ends at the
        // rename, so the next one can go on only if the cursor now carries A.
        Catalogue::HistoryCursor cursor{"B", 0};
        QList<qint64> paged;
        while (!cursor.name.isEmpty()) {
            const QList<HistoryRecord> page = catalogue.partHistoryPage(bt(), cursor, limit);
            QVERIFY(page.size() <= limit);
            for (const HistoryRecord &r : page)
                paged << r.id;
        }
        QList<qint64> whole;
        for (const HistoryRecord &r : records)
            whole << r.id;
        QCOMPARE(paged, whole);
    }
}

// A rename that cannot be made writes nothing and says why: a part that is
// not there goes first, then a name another part bears (that part and its
// newest record given, so that the refusal can name who), its own included.
void TestHistory::renameRefusals()
{
    TestCatalogue db;
    db.addHistory();
    Catalogue catalogue(db.config());
    catalogue.addPart(bt(), awkward("A"));
    catalogue.addPart(bt(), changed(awkward("B"), 7));
    const QMap<QString, QVariantMap> rows = db.rowsByName(bt());
    const qsizetype records = db.historyRecords().size();
    using Status = Catalogue::WriteOutcome::Status;
    const struct {
        const char *name;
        const char *newName;
        Status status;
        const char *inTheWay;  // the part the refusal gives, "" for none
    } cases[] = {
        {"Nic", "X", Status::Missing, ""},
        {"Nic", "B", Status::Missing, ""},
        {"A", "B", Status::NameTaken, "B"},
        {"A", "A", Status::NameTaken, "A"},
    };
    for (const auto &k : cases) {
        const QString what = QStringLiteral("%1 → %2").arg(k.name, k.newName);
        const Catalogue::WriteOutcome o = catalogue.renamePart(bt(), k.name, k.newName);
        QVERIFY2(o.status == k.status, qPrintable(what));
        QVERIFY2(o.row.has_value() == (*k.inTheWay != 0), qPrintable(what));
        if (o.row) {
            QCOMPARE(history::normalizedRow(*o.row), history::normalizedRow(k.inTheWay == QString("B")
                                                                                ? changed(awkward("B"), 7)
                                                                                : awkward("A")));
            QVERIFY2(o.latest && o.latest->name == k.inTheWay && o.latest->operation == HistoryOperation::Add,
                     qPrintable(what));
        }
    }
    QCOMPARE(db.rowsByName(bt()), rows);
    QCOMPARE(db.historyRecords().size(), records);
    // Nor is a refusal anything to undo: the newest write is B's add.
    const Catalogue::UndoOutcome undone = catalogue.undo(bt());
    QCOMPARE(undone.undone, HistoryOperation::Add);
    QCOMPARE(undone.nameBefore, QString("B"));
}

void TestHistory::failedRecordUndoesTheChange_data()
{
    QTest::addColumn<Action>("action");
    QTest::newRow("add") << Action([](Catalogue &c) { c.addPart(bt(), awkward("NEW")); });
    QTest::newRow("change") << Action([](Catalogue &c) { c.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 5))); });
    QTest::newRow("change if unchanged")
        << Action([](Catalogue &c) { c.changePartIf(bt(), awkward("P1"), withoutName(changed(awkward("P1"), 5))); });
    QTest::newRow("delete") << Action([](Catalogue &c) { c.removePart(bt(), "P1"); });
    QTest::newRow("rename") << Action([](Catalogue &c) { c.renamePart(bt(), "P1", "P7"); });
    QTest::newRow("restore") << Action([](Catalogue &c) { c.restore(bt(), awkward("P1"), changed(awkward("P1"), 9)); });
    // P1's add is this desk's newest change; a failed undo keeps it to undo later.
    QTest::newRow("undo") << Action([](Catalogue &c) { c.undo(bt()); });
    // The first insert goes to UT and the second to BT under one batch, which is why the test also
    // counts UT afterwards: a row left there would be half an import.
    QTest::newRow("import of two tables") << Action([](Catalogue &c) {
        const Catalogue::Batch batch(c);
        c.insertRows(category("UT"), 1, [](qsizetype) {
            return QVariantList{"J1", 1.0, 2.0, 3.0, "", "N-FET"};
        });
        c.insertRows(bt(), 2, [](qsizetype i) { return awkward(QString("I%1").arg(i)); });
    });
}

// P1 and its record are made before the trigger exists, which gives the change, delete, rename and
// restore rows a part to work on and the undo row a change to take back.
void TestHistory::failedRecordUndoesTheChange()
{
    QFETCH(Action, action);
    TestCatalogue db;
    db.addHistory();
    Catalogue catalogue(db.config());
    catalogue.addPart(bt(), awkward("P1"));
    const QMap<QString, PartRow> before = tableOf(catalogue, bt());
    const qsizetype records = db.historyRecords().size();
    refuseRecords(db);

    QVERIFY_THROWS_EXCEPTION(StoreError, action(catalogue));

    QCOMPARE(tableOf(catalogue, bt()), before);
    QCOMPARE(db.count(category("UT")), 0);
    QCOMPARE(db.historyRecords().size(), records);
    // The catalogue goes on working once the history takes records again.
    db.exec("DROP TRIGGER refuse" + QString(db.isPostgreSQL() ? " ON Historie" : ""));
    // The same action runs again and has to succeed, which shows that the failed attempt left
    // nothing behind that stands in its way.
    action(catalogue);
    QVERIFY(db.historyRecords().size() > records);
}

void TestHistory::conditionalChangeWaitsForTheOtherDesk()
{
    // Desk B holds its change of P1 uncommitted; desk A's conditional change
    // of P1 as A read it waits for B's lock, then finds B's version and
    // writes nothing: no third desk slips between the check and the write.
    TestCatalogue db;
    db.addHistory();
    Catalogue b(db.config());
    b.addPart(bt(), awkward("P1"));
    auto transaction = std::make_unique<Catalogue::Transaction>(b, bt(), Catalogue::Transaction::Lock::Write);
    b.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 77)));

    // The thread opens its own Catalogue from a copied configuration, because a Qt database
    // connection may be used only in the thread that made it.
    const AliasConfig config = db.config();
    std::future<Catalogue::WriteOutcome> a = std::async(std::launch::async, [config] {
        Catalogue desk(config);
        return desk.changePartIf(bt(), awkward("P1"), withoutName(changed(awkward("P1"), 11)));
    });
    // Still waiting after 700 ms means that A is blocked by B's lock; an answer by then would mean
    // that it had not waited.
    QCOMPARE(a.wait_for(std::chrono::milliseconds(700)), std::future_status::timeout);
    transaction->commit();
    const Catalogue::WriteOutcome outcome = a.get();

    // Changed reports that the row differs from the one A read. The outcome brings B's row and B's
    // newest record along, so the caller learns who changed the part and to what.
    QCOMPARE(outcome.status, Catalogue::WriteOutcome::Status::Changed);
    QVERIFY(outcome.row);
    QCOMPARE(outcome.row->value(1).toDouble(), 77.0);
    QVERIFY(outcome.latest);
    QCOMPARE(outcome.latest->session, b.session());
    QCOMPARE(db.rowsByName(bt()).value("P1").value("Max_napeti_CE").toDouble(), 77.0);
    QCOMPARE(db.historyRecords().size(), 2);
}

using Attempt = std::function<QString(Catalogue &)>;
Q_DECLARE_METATYPE(Attempt)

namespace {

// A refused write as text: the part in the way and who put it there.
QString takenBy(const Catalogue::WriteOutcome &o)
{
    if (o.status != Catalogue::WriteOutcome::Status::NameTaken)
        return QStringLiteral("status %1").arg(int(o.status));
    return QStringLiteral("taken by %1 (%2)").arg(o.row ? o.row->value(0).toString() : QString(),
                                                  o.latest ? o.latest->byWhom() : QString());
}

QString undoMessage(Catalogue &a)
{
    const Catalogue::UndoOutcome o = a.undo(bt());
    return o.status == Catalogue::UndoOutcome::Status::Refused ? o.message : QStringLiteral("not refused");
}

} // namespace

void TestHistory::nameTakenMeanwhileIsRefused_data()
{
    QTest::addColumn<Action>("prepare");
    QTest::addColumn<Attempt>("attempt");
    QTest::addColumn<QString>("expected");  // %1: who added N, and when
    const auto addedAndDeleted = [](Catalogue &a) {
        a.addPart(bt(), awkward("N"));
        a.removePart(bt(), "N");
    };
    QTest::newRow("rename") << Action([](Catalogue &a) { a.addPart(bt(), awkward("P1")); })
                            << Attempt([](Catalogue &a) { return takenBy(a.renamePart(bt(), "P1", "N")); })
                            << "taken by N (%1)";
    QTest::newRow("deleted part restored")
        << Action(addedAndDeleted)
        << Attempt([](Catalogue &a) { return takenBy(a.restore(bt(), std::nullopt, awkward("N"))); })
        << "taken by N (%1)";
    QTest::newRow("undo of a delete") << Action(addedAndDeleted) << Attempt(undoMessage)
                                      << "Změnu součástky „N“ nelze vrátit: název „N“ mezitím dostala jiná součástka "
                                         "(%1). Nic nebylo zapsáno.";
    QTest::newRow("undo of a rename") << Action([](Catalogue &a) {
        a.addPart(bt(), awkward("N"));
        a.renamePart(bt(), "N", "M");
    }) << Attempt(undoMessage)
                                      << "Změnu součástky „M“ nelze vrátit: název „N“ mezitím dostala jiná součástka "
                                         "(%1). Nic nebylo zapsáno.";
}

// Desk B holds its add of N uncommitted while desk A's write would give a
// part the name N: A's check cannot see B's row, A's write waits for B (on
// SQLite A waits for B's write lock before its check), and once B commits,
// A refuses as it would have had B's part been there before, writing
// nothing.
void TestHistory::nameTakenMeanwhileIsRefused()
{
    QFETCH(Action, prepare);
    QFETCH(Attempt, attempt);
    QFETCH(QString, expected);
    TestCatalogue db;
    db.addHistory();
    const AliasConfig config = db.config();
    std::promise<void> prepared;
    std::promise<void> go;
    std::future<QString> a = std::async(std::launch::async, [&, config] {
        Catalogue desk(config);
        prepare(desk);
        prepared.set_value();
        go.get_future().wait();
        return attempt(desk);
    });
    prepared.get_future().wait();
    const QList<QVariantMap> recordsBefore = db.historyRecords();
    const QMap<QString, QVariantMap> rowsBefore = db.rowsByName(bt());

    std::unique_ptr<Catalogue> b = colleague(db);
    auto transaction = std::make_unique<Catalogue::Transaction>(*b, bt(), Catalogue::Transaction::Lock::Write);
    b->addPart(bt(), changed(awkward("N"), 99));
    go.set_value();
    QCOMPARE(a.wait_for(std::chrono::milliseconds(700)), std::future_status::timeout);
    transaction->commit();
    const QString outcome = a.get();

    const std::optional<HistoryRecord> added = b->latestRecord(bt(), "N");
    QVERIFY(added && added->session == b->session());
    QCOMPARE(outcome, expected.arg(added->byWhom()));
    // Nothing of A's written: B's part and record are all that came.
    QMap<QString, QVariantMap> rowsAfter = db.rowsByName(bt());
    QCOMPARE(rowsAfter.take("N").value("Max_napeti_CE").toDouble(), 99.0);
    QMap<QString, QVariantMap> expectedRows = rowsBefore;
    expectedRows.remove("N");
    QCOMPARE(rowsAfter, expectedRows);
    const QList<QVariantMap> records = db.historyRecords();
    QCOMPARE(records.size(), recordsBefore.size() + 1);
    QCOMPARE(records.last().value("Relace").toString(), b->session());
}

void TestHistory::writesLeaveNoLockBehind_data()
{
    // Each write, done or failed, and then another desk's write: on SQLite a
    // write's statements stay prepared for the next one, and one left
    // stepping would hold its read until then and lock the other desk out.
    QTest::addColumn<DeskAction>("action");
    QTest::addColumn<bool>("fails");
    QTest::newRow("add") << DeskAction([](Catalogue &c, TestCatalogue &) { c.addPart(bt(), awkward("P2")); }) << false;
    QTest::newRow("add of a name taken")
        << DeskAction([](Catalogue &c, TestCatalogue &) { c.addPart(bt(), awkward("P1")); }) << true;
    QTest::newRow("change if unchanged") << DeskAction([](Catalogue &c, TestCatalogue &) {
        QCOMPARE(c.changePartIf(bt(), awkward("P1"), withoutName(changed(awkward("P1"), 45))).status,
                 Catalogue::WriteOutcome::Status::Done);
    }) << false;
    QTest::newRow("change refused as stale") << DeskAction([](Catalogue &c, TestCatalogue &) {
        QCOMPARE(c.changePartIf(bt(), changed(awkward("P1"), 9), withoutName(changed(awkward("P1"), 45))).status,
                 Catalogue::WriteOutcome::Status::Changed);
    }) << false;
    QTest::newRow("change of a part deleted") << DeskAction([](Catalogue &c, TestCatalogue &) {
        QCOMPARE(c.changePartIf(bt(), awkward("X"), withoutName(changed(awkward("X"), 45))).status,
                 Catalogue::WriteOutcome::Status::Missing);
    }) << false;
    QTest::newRow("record refused") << DeskAction([](Catalogue &c, TestCatalogue &db) {
        refuseRecords(db);
        const auto allow = qScopeGuard(
            [&db] { db.exec("DROP TRIGGER refuse" + QString(db.isPostgreSQL() ? " ON Historie" : "")); });
        c.changePartIf(bt(), awkward("P1"), withoutName(changed(awkward("P1"), 45)));
    }) << true;
    QTest::newRow("delete") << DeskAction([](Catalogue &c, TestCatalogue &) { c.removePart(bt(), "P1"); }) << false;
    QTest::newRow("rename") << DeskAction([](Catalogue &c, TestCatalogue &) {
        QCOMPARE(c.renamePart(bt(), "P1", "P3").status, Catalogue::WriteOutcome::Status::Done);
    }) << false;
    QTest::newRow("rename refused") << DeskAction([](Catalogue &c, TestCatalogue &) {
        QCOMPARE(c.renamePart(bt(), "P1", "P1").status, Catalogue::WriteOutcome::Status::NameTaken);
    }) << false;
    QTest::newRow("undo") << DeskAction([](Catalogue &c, TestCatalogue &) {
        c.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 3)));
        QCOMPARE(c.undo(bt()).status, Catalogue::UndoOutcome::Status::Done);
    }) << false;
}

void TestHistory::writesLeaveNoLockBehind()
{
    QFETCH(DeskAction, action);
    QFETCH(bool, fails);
    TestCatalogue db;
    db.addHistory();
    Catalogue desk(db.config());
    desk.addPart(bt(), awkward("P1"));
    desk.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 2)));
    desk.changePart(bt(), "P1", withoutName(awkward("P1")));

    bool failed = false;
    try {
        action(desk, db);
    } catch (const StoreError &) {
        failed = true;
    }
    QCOMPARE(failed, fails);

    // A lock left behind would fail the other desk's commit at once.
    db.setLockTimeout(0.05);
    const std::unique_ptr<Catalogue> other = colleague(db);
    const qsizetype records = db.historyRecords().size();
    other->addPart(bt(), awkward("K1"));
    QCOMPARE(db.historyRecords().size(), records + 1);
    // And the desk's own statements run again.
    desk.addPart(bt(), awkward("K2"));
    QCOMPARE(desk.changePartIf(bt(), awkward("K2"), withoutName(changed(awkward("K2"), 5))).status,
             Catalogue::WriteOutcome::Status::Done);
    QCOMPARE(db.historyRecords().size(), records + 3);
}

void TestHistory::keptStatementsFindANewHistoryTable()
{
    // The history made anew by another program while a desk runs (upgrade
    // with --replace): the desk's next records go into the new table.
    TestCatalogue db;
    db.addHistory();
    Catalogue desk(db.config());
    desk.addPart(bt(), awkward("P1"));
    QCOMPARE(desk.changePartIf(bt(), awkward("P1"), withoutName(changed(awkward("P1"), 2))).status,
             Catalogue::WriteOutcome::Status::Done);
    db.exec("DROP TABLE Historie");
    db.addHistory();

    QCOMPARE(desk.changePartIf(bt(), changed(awkward("P1"), 2), withoutName(changed(awkward("P1"), 3))).status,
             Catalogue::WriteOutcome::Status::Done);
    desk.removePart(bt(), "P1");
    const QList<QVariantMap> records = db.historyRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].value("Operace").toString(), QString("změněno"));
    QCOMPARE(history::normalizedRow(side(records[0], "Pred").value()),
             history::normalizedRow(changed(awkward("P1"), 2)));
    QCOMPARE(records[1].value("Operace").toString(), QString("smazáno"));
}

void TestHistory::undoWalksBackThisRunsChanges()
{
    TestCatalogue db;
    db.addHistory();
    Catalogue setUp(db.config());
    setUp.addPart(bt(), awkward("P1"));
    setUp.addPart(bt(), awkward("P2"));
    Catalogue catalogue(db.config());
    const QMap<QString, PartRow> start = tableOf(catalogue, bt());
    // The records of another desk are in the history, yet they do not count as this desk's
    // changes.
    QVERIFY(!catalogue.canUndo(bt()));

    catalogue.addPart(bt(), awkward("N"));
    catalogue.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 3)));
    catalogue.renamePart(bt(), "P1", "P1b");
    catalogue.removePart(bt(), "P2");
    catalogue.restore(bt(), std::nullopt, awkward("P2"));
    catalogue.changePart(category("UT"), "nic", {1.0, 2.0, 3.0, "", "N-FET"});  // changes no row: nothing to undo

    // Newest first; the part's name after each undo ("" when it is gone).
    const QList<std::pair<HistoryOperation, QString>> expected{{HistoryOperation::Restore, ""},
                                                               {HistoryOperation::Delete, "P2"},
                                                               {HistoryOperation::Rename, "P1"},
                                                               {HistoryOperation::Change, "P1"},
                                                               {HistoryOperation::Add, ""}};
    // The undos retrace the five writes from the last: P2 goes, P2 comes back, P1b is P1 again, P1
    // gets 0.1 back, N goes.
    for (const auto &[operation, nameAfter] : expected) {
        const Catalogue::UndoOutcome undone = catalogue.undo(bt());
        QCOMPARE(undone.status, Catalogue::UndoOutcome::Status::Done);
        QCOMPARE(undone.undone, operation);
        QCOMPARE(undone.nameAfter, nameAfter);
    }
    QCOMPARE(tableOf(catalogue, bt()), start);
    // An undo does not go onto the stack itself, or a sixth call would find something to take
    // back.
    QCOMPARE(catalogue.undo(bt()).status, Catalogue::UndoOutcome::Status::Nothing);
    QCOMPARE(catalogue.undo(category("UT")).status, Catalogue::UndoOutcome::Status::Nothing);
    // Each undo is a change of its own in the history.
    int undone = 0;
    for (const QVariantMap &r : db.historyRecords())
        undone += r.value("Operace").toString() == "vráceno";
    QCOMPARE(undone, 5);
}

void TestHistory::undoRefusesAfterAnotherDesk_data()
{
    QTest::addColumn<Action>("mine");
    QTest::addColumn<Action>("theirs");
    QTest::addColumn<QString>("message");
    // The table holds 4 where this desk's change left 3, so putting 0.1 back would wipe out the
    // colleague's value.
    QTest::newRow("changed since") << Action([](Catalogue &c) { c.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 3))); })
                                   << Action([](Catalogue &c) { c.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 4))); })
                                   << "od té doby změnil kolega@";
    QTest::newRow("deleted since") << Action([](Catalogue &c) { c.addPart(bt(), awkward("N")); })
                                   << Action([](Catalogue &c) { c.removePart(bt(), "N"); })
                                   << "mezitím smazal kolega@";
    // The colleague's P1 has the same values as the deleted one, so the refusal has to rest on the
    // name being taken.
    QTest::newRow("name taken since") << Action([](Catalogue &c) { c.removePart(bt(), "P1"); })
                                      << Action([](Catalogue &c) { c.addPart(bt(), awkward("P1")); })
                                      << "název „P1“ mezitím dostala jiná součástka (kolega@";
}

void TestHistory::undoRefusesAfterAnotherDesk()
{
    QFETCH(Action, mine);
    QFETCH(Action, theirs);
    QFETCH(QString, message);
    TestCatalogue db;
    db.addHistory();
    // The temporary desk keeps P1's add off the stack of the desk under test. P0 is then that
    // desk's oldest change, which the second undo has to reach.
    Catalogue(db.config()).addPart(bt(), awkward("P1"));
    Catalogue catalogue(db.config());
    catalogue.addPart(bt(), awkward("P0"));
    const std::unique_ptr<Catalogue> other = colleague(db);
    mine(catalogue);
    theirs(*other);
    const QMap<QString, PartRow> before = tableOf(catalogue, bt());
    const qsizetype records = db.historyRecords().size();

    const Catalogue::UndoOutcome refused = catalogue.undo(bt());

    QCOMPARE(refused.status, Catalogue::UndoOutcome::Status::Refused);
    QVERIFY2(refused.message.contains(message), qPrintable(refused.message));
    QVERIFY(refused.message.endsWith("Nic nebylo zapsáno."));
    QCOMPARE(tableOf(catalogue, bt()), before);
    QCOMPARE(db.historyRecords().size(), records);
    // The refused change is off the stack: the next undo walks further back.
    const Catalogue::UndoOutcome next = catalogue.undo(bt());
    QCOMPARE(next.status, Catalogue::UndoOutcome::Status::Done);
    QCOMPARE(next.undone, HistoryOperation::Add);
    QVERIFY(!db.rowsByName(bt()).contains("P0"));
}

void TestHistory::otherDesksChangesAreHeard()
{
    TestCatalogue db;
    db.addHistory();
    Catalogue mine(db.config());
    mine.addPart(bt(), awkward("P1"));
    ChangeWatcher watcher(mine);
    QSignalSpy heard(&watcher, &ChangeWatcher::changedElsewhere);
    watcher.poll();  // the watcher's first look: where the history stands
    // qWait() keeps the event loop running, so timers and notifications can reach the watcher
    // during the wait.
    QTest::qWait(700);

    // This desk's own changes are no news.
    mine.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 2)));
    QTest::qWait(1200);
    QCOMPARE(heard.size(), 0);

    Catalogue other(db.config());
    QElapsedTimer clock;
    clock.start();
    other.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 3)));
    {
        Catalogue::Transaction t(other, category("OA"));
        other.insertRows(category("OA"), 2, [](qsizetype i) {
            return QVariantList{QString("OA%1").arg(i), 1.0, 2.0, 3.0, 4.0, 5.0, "", "a", " ", " ", " ", " ", " ", "a", " "};
        });
        t.commit();
    }
    QTRY_VERIFY_WITH_TIMEOUT(heard.size() >= 2, 2000);
    QVERIFY(clock.elapsed() < 2000);
    QMap<QString, int> counts;
    // A table's changes may arrive split over several signals, so the counts are added up by
    // category code before they are compared.
    for (const QList<QVariant> &signal : std::as_const(heard))
        counts[signal.at(0).toString()] += signal.at(1).toInt();
    QCOMPARE(counts, (QMap<QString, int>{{"BT", 1}, {"OA", 2}}));
}

// On PostgreSQL each statement of a recorded write is one exchange with the
// server, prepared once per connection and planned once: an add, a change, a
// delete and a rename are one statement each with their records (a refusal
// reads who is in the way), an undo and a restore a transaction of a few.
// Counted by a forwarder between the catalogue and the server.
void TestHistory::recordedWritesExchanges()
{
    TestCatalogue db;
    if (!db.isPostgreSQL())
        QSKIP("SQLite's writes exchange nothing with a server");
    db.addHistory();
    DatabaseTarget target = db.config().target(bt().alias());
    bench::DelayProxy proxy(target.host, target.port, std::chrono::microseconds(0));
    target.host = QStringLiteral("127.0.0.1");
    target.port = proxy.port();
    Catalogue catalogue(AliasConfig::allTo(target));
    catalogue.addPart(bt(), awkward("P1"));
    const PartRow p1 = awkward("P1");
    struct Step {
        const char *what;
        std::function<void()> act;
        qint64 exchanges;
    };
    const auto done = [](const Catalogue::WriteOutcome &o) {
        QCOMPARE(o.status, Catalogue::WriteOutcome::Status::Done);
    };
    const auto undone = [&] { QCOMPARE(catalogue.undo(bt()).status, Catalogue::UndoOutcome::Status::Done); };
    const QList<Step> steps{
        {"add", [&] { catalogue.addPart(bt(), awkward("Q")); }, 1},
        {"change", [&] { catalogue.changePart(bt(), "Q", withoutName(changed(awkward("Q"), 2))); }, 1},
        {"rename", [&] { done(catalogue.renamePart(bt(), "P1", "P2")); }, 1},
        {"rename refused: the name is taken", [&] {
             QCOMPARE(catalogue.renamePart(bt(), "P2", "Q").status, Catalogue::WriteOutcome::Status::NameTaken);
         }, 2},
        {"undo of the rename", undone, 7},
        {"delete", [&] { catalogue.removePart(bt(), "P1"); }, 1},
        {"deleted part restored", [&] { done(catalogue.restore(bt(), std::nullopt, p1)); }, 6},
        {"version restored", [&] { done(catalogue.restore(bt(), p1, changed(p1, 3))); }, 6},
        {"undo of the restore", undone, 6},
        {"undo of the restore before", undone, 6},
        {"undo of the delete", undone, 6},
    };
    QStringList wrong;
    for (const Step &step : steps) {
        const qint64 before = proxy.roundTrips();
        step.act();
        if (proxy.roundTrips() - before != step.exchanges)
            wrong.append(QString("%1: %2 exchanges").arg(step.what).arg(proxy.roundTrips() - before));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void TestHistory::upgradeAddsTheHistoryOnce()
{
    TestCatalogue db;
    db.addPart(bt(), "BC547", {"NPN"}, {45, 300}, "popis");
    {
        // The block closes this catalogue before the tool runs, and the one used after the upgrade
        // is opened anew.
        Catalogue before(db.config());
        QVERIFY(!before.hasHistory(bt()));
        before.changePart(bt(), "BC547", withoutName(awkward("BC547")));  // works, records nothing
    }
    const QList<QVariantMap> changedRows = db.rows(bt());

    const ToolOutput first = runCatalogueTool({"upgrade"}, db);
    QCOMPARE(first.code, 0);
    QVERIFY2(first.out.contains("doplněno: historie změn"), qPrintable(first.out));
    QCOMPARE(db.rows(bt()), changedRows);
    QCOMPARE(db.historyRecords().size(), 0);
    const ToolOutput again = runCatalogueTool({"upgrade"}, db);
    QCOMPARE(again.code, 0);
    QVERIFY2(again.out.contains("Katalog už byl aktuální."), qPrintable(again.out));

    Catalogue after(db.config());
    QVERIFY(after.hasHistory(bt()));
    after.removePart(bt(), "BC547");
    QCOMPARE(db.historyRecords().size(), 1);

    // A new catalogue in place of the old owes nothing to the old records.
    QCOMPARE(runCatalogueTool({"create", "--replace"}, db).code, 0);
    // create --replace empties the history, and the check below shows that the new catalogue can
    // record changes again.
    QCOMPARE(db.historyRecords().size(), 0);
    QVERIFY(Catalogue(db.config()).hasHistory(bt()));
}

void TestHistory::historyCommandPrintsCsv_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected");  // operation and name of each line, oldest first
    QTest::newRow("everything") << QStringList{}
                                << QStringList{"přidáno P1", "přidáno J1", "změněno P1", "smazáno J1"};
    // The option takes the category code in lower case here and the table name in the row with
    // three options.
    QTest::newRow("one table by code") << QStringList{"--table", "ut"} << QStringList{"přidáno J1", "smazáno J1"};
    QTest::newRow("one part") << QStringList{"--name", "P1"} << QStringList{"přidáno P1", "změněno P1"};
    // MIDDLE stands for a moment known only while the test runs and is replaced there.
    QTest::newRow("since a moment") << QStringList{"--since", "MIDDLE"} << QStringList{"změněno P1", "smazáno J1"};
    QTest::newRow("all three") << QStringList{"--table", "Bipolarni_tranzistory", "--name", "P1", "--since", "MIDDLE"}
                               << QStringList{"změněno P1"};
    QTest::newRow("nothing matches") << QStringList{"--name", "nikdo"} << QStringList{};
}

void TestHistory::historyCommandPrintsCsv()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    TestCatalogue db;
    QCOMPARE(runCatalogueTool({"history"}, db).code, 1);  // no history yet
    db.addHistory();
    Catalogue catalogue(db.config());
    catalogue.addPart(bt(), awkward("P1"));
    catalogue.addPart(category("UT"), {"J1", 1.0, 2.0, 3.0, "", "N-FET"});
    // The waits put the moment clearly between the two pairs of writes; stamps carry milliseconds,
    // and without a gap one could fall on the same value.
    QTest::qWait(30);
    const QString middle = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QTest::qWait(30);
    catalogue.changePart(bt(), "P1", withoutName(changed(awkward("P1"), 5)));
    catalogue.removePart(category("UT"), "J1");
    options.replaceInStrings("MIDDLE", middle);

    const ToolOutput r = runCatalogueTool(QStringList{"history"} + options, db);

    QCOMPARE(r.code, 0);
    const QList<csv::Record> lines = csvRecords(r.out);
    QVERIFY(!lines.isEmpty());
    // Pred and Po are the last two of twelve columns, at index 10 and 11; name and operation sit
    // at 7 and 8.
    QCOMPARE(lines.first().fields.size(), 12);
    QCOMPARE(lines.first().fields.at(10).text, QString("Pred"));
    QStringList seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<csv::Field> &f = lines[i].fields;
        QCOMPARE(f.size(), 12);
        seen << f.at(8).text + " " + f.at(7).text;
        if (f.at(7).text == "P1" && f.at(8).text == "změněno") {
            const Category &c = bt();
            QCOMPARE(history::normalizedRow(*history::decodeRow(c, f.at(10).text)),
                     history::normalizedRow(awkward("P1")));
            QCOMPARE(history::decodeRow(c, f.at(11).text)->value(1).toDouble(), 5.0);
        }
    }
    QCOMPARE(seen, expected);

    // A moment that cannot be read is an argument error, so the exit code is 2 and not 1.
    const ToolOutput wrong = runCatalogueTool({"history", "--since", "včera"}, db);
    QCOMPARE(wrong.code, 2);
}

void TestHistory::revertBatch()
{
    TestCatalogue db;
    db.addHistory();
    // KEEP is written past the history: after the import there are 3 + 2 = 5 records, and the
    // first one already belongs to the batch.
    db.addPart(bt(), "KEEP", {"NPN"});
    const QString folder = db.folder();
    writePartsCsv(folder + "/Bipolarni_tranzistory.csv", bt(), 3, "IB");
    writePartsCsv(folder + "/CFOA.csv", category("CFOA"), 2, "IC");
    const QMap<QString, QVariantMap> btBefore = db.rowsByName(bt());
    const ToolOutput imported = runCatalogueTool({"import-csv", folder}, db);
    QCOMPARE(imported.code, 0);
    const QString batch = db.historyRecords().first().value("Davka").toString();
    QVERIFY2(imported.out.contains(batch), qPrintable(imported.out));
    QCOMPARE(db.historyRecords().size(), 5);

    // A part of the batch changed since: the whole batch stays, and the
    // tool names the part.
    {
        const std::unique_ptr<Catalogue> other = colleague(db);
        // This is record 6, by another user, and it alone is enough to stop the revert of all five
        // parts.
        other->changePart(category("CFOA"), "IC1", {9.0, 9.0, 9.0, 9.0, 9.0, "jiný", "a", "a"});
    }
    const QMap<QString, QVariantMap> changedState = db.rowsByName(category("CFOA"));
    ToolOutput refused = runCatalogueTool({"revert-batch", batch}, db);
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("CFOA: „IC1“ – změněno kolega@"), qPrintable(refused.err));
    QVERIFY(!refused.err.contains("IB0"));
    QCOMPARE(db.count(bt()), 4);
    QCOMPARE(db.rowsByName(category("CFOA")), changedState);
    QCOMPARE(db.historyRecords().size(), 6);

    // Once the part is as the batch left it, the batch goes back whole.
    Catalogue desk(db.config());
    QCOMPARE(desk.undo(category("CFOA")).status, Catalogue::UndoOutcome::Status::Nothing);  // not this desk's
    const std::optional<PartRow> now = desk.partRow(category("CFOA"), "IC1");
    for (const QVariantMap &r : db.historyRecords()) {
        if (r.value("Nazev_soucastky") == "IC1" && r.value("Operace") == "importováno") {
            const PartRow imported1 = *history::decodeRow(category("CFOA"), r.value("Po").toString());
            // Putting IC1 back adds record 7, which makes a restore its newest record. The revert
            // below still goes through, so it depends on the part's values and not on which write
            // came last.
            QCOMPARE(desk.restore(category("CFOA"), now, imported1).status, Catalogue::WriteOutcome::Status::Done);
        }
    }
    const ToolOutput reverted = runCatalogueTool({"revert-batch", batch}, db);
    QCOMPARE(reverted.code, 0);
    QVERIFY2(reverted.out.contains("součástek 5"), qPrintable(reverted.out));
    QCOMPARE(db.rowsByName(bt()), btBefore);
    QCOMPARE(db.count(category("CFOA")), 0);
    const QList<QVariantMap> records = db.historyRecords();
    // The seven records so far plus one for each of the five reverted parts, which take the
    // indexes 7 to 11 and share a batch of their own.
    QCOMPARE(records.size(), 12);
    const QString revertBatch = records.last().value("Davka").toString();
    for (qsizetype i = 7; i < records.size(); ++i) {
        QCOMPARE(records[i].value("Operace").toString(), QString("vráceno"));
        QCOMPARE(records[i].value("Davka").toString(), revertBatch);
    }
    QCOMPARE(runCatalogueTool({"revert-batch", "neni-takova"}, db).code, 1);
}

void TestHistory::killedBetweenChangeAndRecord_data()
{
    QTest::addColumn<QStringList>("command");
    // CSV and BATCH are placeholders. The replacement is case-sensitive, so it leaves import-csv
    // and revert-batch alone.
    QTest::newRow("import") << QStringList{"import-csv", "--category", "BT", "CSV"};
    QTest::newRow("revert-batch") << QStringList{"revert-batch", "BATCH"};
}

void TestHistory::killedBetweenChangeAndRecord()
{
    // The tool is killed while it writes a record, its change already made
    // in the same transaction: after the kill there is neither.
    QFETCH(QStringList, command);
    TestCatalogue db;
    db.addHistory();
    Catalogue catalogue(db.config());
    QString batch;
    {
        // These two parts give revert-batch something to take back. They are written before
        // slowRecords(), as their own records would otherwise be slowed too.
        const Catalogue::Batch b(catalogue);
        batch = b.id();
        catalogue.insertRows(bt(), 2, [](qsizetype i) { return awkward(QString("B%1").arg(i)); });
    }
    const QString csvFile = db.folder() + "/bt.csv";
    writePartsCsv(csvFile, bt(), 3, "K");
    command.replaceInStrings("CSV", csvFile);
    command.replaceInStrings("BATCH", batch);
    const QMap<QString, QVariantMap> before = db.rowsByName(bt());
    const qsizetype records = db.historyRecords().size();
    slowRecords(db);

    ToolProcess tool(db.aliasFile(), command);
    QElapsedTimer clock;
    clock.start();
    // Inside its first record: the change of that part is written in the
    // transaction, the record is being made.
    const auto inRecord = [&] {
        if (db.isPostgreSQL())
            return !db.query("SELECT 1 FROM pg_stat_activity WHERE wait_event = 'PgSleep'").isEmpty();
        // SQLite keeps its rollback journal beside the database from the first write of a
        // transaction to its end, so the file tells that the tool has a change in hand.
        return QFile::exists(db.databaseFile() + "-journal");
    };
    while (!inRecord() && clock.elapsed() < 60000)
        QThread::msleep(20);
    QVERIFY2(inRecord(), "the tool never wrote");
    // On SQLite the journal appears with the part's change, before the record is begun; the pause
    // gives the tool time to get into the slow trigger.
    QThread::msleep(300);
    tool.kill();
    // The server notices the client gone once its statement ends; wait for
    // that session to be over.
    while (db.isPostgreSQL() && clock.elapsed() < 60000
           && !db.query("SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                        "pg_backend_pid() AND state <> 'idle'")
                   .isEmpty())
        QThread::msleep(50);

    // On SQLite this access is the first to find the journal the killed tool left, and it rolls
    // the unfinished change back.
    db.exec("DROP TRIGGER slow" + QString(db.isPostgreSQL() ? " ON Historie" : ""));
    QCOMPARE(db.rowsByName(bt()), before);
    QCOMPARE(db.historyRecords().size(), records);
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
