/*
 * Runs whole imports against a test catalogue and checks both the returned ImportOutcome and the
 * rows stored afterwards. The usual path is a file from write() or tableFixture(), a job from
 * guessedJob(), changes to that job by the test, and importFile(), which opens a Catalogue and
 * calls tableimport::run. Trouble with single rows, a stop and a cancel come back in the outcome,
 * while a broken file or a read-only catalogue ends in an exception. Each test function makes its
 * own TestCatalogue, so stored parts don't carry over; the directory for written files is shared.
 */
#include "catalogue.h"
#include "storeerror.h"
#include "tablefixtures.h"
#include "tableguess.h"
#include "tableimport.h"
#include "testcatalogue.h"
#include "transfererror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

// Lets QTest::addColumn and QFETCH carry the enum in namesAlreadyThere(). The macro has to stand
// outside any namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(partanex::tableimport::Duplicates)

// Any table into the catalogue, on the run's engine: what is stored for
// each fixture, names already there, rows that cannot go in, how a value
// not given is marked, and that a broken or stopped import writes nothing.
class TestTableImport : public QObject
{
    Q_OBJECT

private slots:
    void importsFixtures_data();
    void importsFixtures();
    void namesAlreadyThere_data();
    void namesAlreadyThere();
    void badRowsAreListedAndLeftOut();
    void notGivenFollowsTheColumn();
    void allOrNothing_data();
    void allOrNothing();
    void cancelledAndDryRunWriteNothing();
    void readOnlyCatalogueIsRefused();
    void recordedAsOneBatch();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Lives as long as the test object and removes its files when destroyed. The test functions
    // share it, so a file name used twice is overwritten.
    QTemporaryDir m_dir;
};

namespace {

// The job the tool and the window make for a file: its format detected,
// its columns guessed for the category.
tableimport::Job guessedJob(const QString &path, const Category &c)
{
    tableimport::Job job;
    job.path = path;
    job.format = tablefile::sniff(path);
    // This reader serves the sample alone. The job takes away just the path, format and mapping,
    // and the import reads the file by itself.
    tablefile::Table table(path, job.format);
    QList<QStringList> rows;
    tablefile::Record r;
    // At most 50 records are looked at, so a fault further down can't show up while the job is
    // made. allOrNothing() depends on that.
    while (rows.size() < 50 && table.next(r)) {
        QStringList fields;
        for (const tablefile::Field &f : r.fields)
            fields << f.text;
        rows << fields;
    }
    job.mapping = tableguess::guessMapping(c, tableguess::sampleOf(table.headers(), table.units(), rows));
    return job;
}

ImportOutcome importFile(TestCatalogue &db, const tableimport::Job &job, const tableimport::StepCallback &step = {})
{
    // The catalogue is open for this one call and closed on return, before the tests look at the
    // stored rows. Exceptions from the run pass through to the caller.
    Catalogue catalogue(db.config());
    return tableimport::run(catalogue, job, step);
}

// "row|column|reason start" of every problem, in the file's order.
QStringList problems(const ImportOutcome &o)
{
    QStringList lines;
    // Column and reason go in with a single arg() call, so a "%1" within either text isn't taken
    // for a place to fill.
    for (const RowProblem &p : o.problems)
        lines << QStringLiteral("%1|%2|%3").arg(p.row).arg(p.column, p.reason);
    return lines;
}

// Stored lines have another order than this header: name, Vce, ft, Ic, Power, hFE, note, type. So
// "BC547,NPN,45,0.1,0.5,110,300" is expected back as "BC547|45|300|0,1|0,5|110||NPN".
const QByteArray BtHeader = "Part,Polarity,Vce,Ic,Power,hFE,ft\n";

} // namespace

QString TestTableImport::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    // A short write counts as a failure too, and qFatal ends the whole run, since results from a
    // partial file would mean nothing. The file is closed and flushed when f goes out of scope,
    // before the caller reads it.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestTableImport::importsFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("notes");
    for (const TableFixture &f : tableFixtures())
        QTest::newRow(qPrintable(f.file)) << f.file << f.code << f.rows << f.notes;
}

void TestTableImport::importsFixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, code);
    QFETCH(QStringList, rows);
    QFETCH(int, notes);
    TestCatalogue db;
    const Category &c = category(code);
    const ImportOutcome o = importFile(db, guessedJob(tableFixture(file), c));
    // Comes first so that a failing fixture prints which rows were refused and why, instead of a
    // bare difference in counts.
    QVERIFY2(o.problems.isEmpty(), qPrintable(problems(o).join('\n')));
    QCOMPARE(o.summaries.size(), 1);
    // Read and written must both equal the expected number of rows: a fixture may cause notes, but
    // it loses no row.
    QCOMPARE(o.summaries[0].read, rows.size());
    QCOMPARE(o.summaries[0].written, rows.size());
    QCOMPARE(o.notes.size(), notes);
    QCOMPARE(storedLines(db, c), rows);
}

void TestTableImport::namesAlreadyThere_data()
{
    QTest::addColumn<tableimport::Duplicates>("duplicates");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("replaced");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<bool>("stopped");
    const QString old = "BC547|1|1|1|1|1|stará|PNP";
    const QString fresh = "BC547|45|300|0,1|0,5|110||NPN";
    const QString other = "BC557|45|150|0,1|0,5|110||PNP";
    // Row numbers count the header as row 1, so the file's parts are rows 2 to 4. BC557 goes in
    // from row 2, BC547 in row 3 is left as it was, and the repeat in row 4 is reported.
    QTest::newRow("skip") << tableimport::Duplicates::Skip << QStringList{old, other} << 1 << 0
                          << QStringList{"3|Nazev_soucastky|součástka „BC547“ už v katalogu je, ponechána beze změny",
                                         "4|Nazev_soucastky|název „BC557“ se v souboru opakuje; platí jeho první řádek"}
                          << false;
    // The written count includes replaced parts: one new and one replaced make 2 and 1. The
    // replacement covers the whole part, so the old note "stará" is gone too.
    QTest::newRow("replace") << tableimport::Duplicates::Replace << QStringList{fresh, other} << 2 << 1
                             << QStringList{"4|Nazev_soucastky|název „BC557“ se v souboru opakuje; platí jeho první "
                                            "řádek"}
                             << false;
    // Stopping at row 3 also takes back BC557 from row 2, hence 0 written and only the old part
    // stored. Row 4 is never reached, so its repeat isn't reported.
    QTest::newRow("stop") << tableimport::Duplicates::Stop << QStringList{old} << 0 << 0
                          << QStringList{"3|Nazev_soucastky|součástka „BC547“ už v katalogu je"} << true;
}

void TestTableImport::namesAlreadyThere()
{
    QFETCH(tableimport::Duplicates, duplicates);
    QFETCH(QStringList, stored);
    QFETCH(int, written);
    QFETCH(int, replaced);
    QFETCH(QStringList, problems);
    QFETCH(bool, stopped);
    TestCatalogue db;
    const Category &bt = category("BT");
    db.addPart(bt, "BC547", {"PNP"}, {1, 1, 1, 1, 1}, "stará");
    // BC557 comes twice: the second is the file's repeat, whatever the choice.
    const QString path = write("dup.csv", BtHeader + "BC557,PNP,45,0.1,0.5,110,150\n"
                                                     "BC547,NPN,45,0.1,0.5,110,300\n"
                                                     "BC557,PNP,50,0.2,0.5,110,150\n");
    tableimport::Job job = guessedJob(path, bt);
    job.duplicates = duplicates;
    const ImportOutcome o = importFile(db, job);
    // QFETCH has declared a local variable named problems, which hides the helper function; the
    // leading :: reaches the function.
    QCOMPARE(::problems(o), problems);
    QCOMPARE(o.stopped, stopped);
    QCOMPARE(o.summaries[0].written, written);
    QCOMPARE(o.summaries[0].replaced, replaced);
    QCOMPARE(o.stopReason.isEmpty(), !stopped);
    QCOMPARE(storedLines(db, bt), stored);
}

void TestTableImport::badRowsAreListedAndLeftOut()
{
    // Each bad cell with its row and column; the good rows go in, a value
    // the user mapped goes in as chosen.
    TestCatalogue db;
    const Category &bt = category("BT");
    // The good rows cover the allowed variety: values with units ("100 mA" is stored as 0,1), a
    // type with an extra word, a type that needs the mapping, and a row with dashes for its
    // values.
    const QString path = write("bad.csv", BtHeader + "OK1,NPN,45 V,100 mA,0.5,110,300\n"
                                                     "BAD1,NPN,abc,100 mA,0.5,110,300\n"
                                                     ",PNP,45,0.1,0.5,110,300\n"
                                                     "ODD1,NPN Dual,45,0.1,0.5,110,300\n"
                                                     "ODD2,Si,45,0.1,0.5,110,300\n"
                                                     "BAD2,LED,45 mA,0.1,7 V,110,300\n"
                                                     "OK2,PNP,-,-,-,-,-\n");
    tableimport::Job job = guessedJob(path, bt);
    // Must come after guessedJob(), which fills the mapping. "Si" names no type by itself, so this
    // entry is what makes ODD2 a PNP.
    job.mapping.subTypeValues.insert("Si", "PNP");
    const ImportOutcome o = importFile(db, job);
    // Within row 7 the problems follow the category's columns, voltage, power, type, although
    // Polarity stands second in the file.
    QCOMPARE(problems(o),
             (QStringList{"3|Max_napeti_CE|„abc“: Hodnota musí začínat číslem.",
                          "4|Nazev_soucastky|chybí název součástky",
                          "7|Max_napeti_CE|„45 mA“: „mA“ není jednotka tohoto pole: zadejte hodnotu v jednotkách V nebo jen číslo.",
                          "7|Max_vykonova_ztrata|„7 V“: „V“ není jednotka tohoto pole: zadejte hodnotu v jednotkách W nebo jen číslo.",
                          "7|Polarita|typ „LED“ není žádný z typů NPN, PNP; přiřaďte ho v mapování"}));
    QCOMPARE(o.summaries[0].read, 7);
    // Counts are of rows, not of cells: the seven rows split into 4 written and 3 skipped, though
    // the list above has five problems, three of them from row 7.
    QCOMPARE(o.summaries[0].written, 4);
    QCOMPARE(o.summaries[0].skipped, 3);
    QCOMPARE(db.allNames(bt).size(), 4);
    QCOMPARE(storedLines(db, bt).filter("ODD").join('\n'),
             QString("ODD1|45|300|0,1|0,5|110||NPN\nODD2|45|300|0,1|0,5|110||PNP"));
}

void TestTableImport::notGivenFollowsTheColumn()
{
    // Uce already holds more empty values than -10, so an empty cell stays
    // empty there; the other columns keep the dialogs' -10.
    TestCatalogue db;
    const Category &bt = category("BT");
    // Neither part is given a Max_napeti_CE, so that column holds two empty values and no -10.
    // They have to be stored before the import, which goes by what each column already holds.
    for (const auto &[name, ft] : {std::pair("OLD1", 100.0), std::pair("OLD2", -10.0)})
        db.add(bt, {{"Nazev_soucastky", name}, {"Polarita", "NPN"}, {"Tranzitni_kmitocet", ft},
                    {"Max_proud_kolektorem", -10.0}, {"Max_vykonova_ztrata", -10.0}, {"Proudovy_zes_cinitel", -10.0}});
    // Five ways to write "not given", one for each numeric column: a dash, N/A, an empty cell, a
    // long dash and a question mark. What is stored depends on the column, not on the spelling:
    // null for Vce and -10 for the other four.
    const QString path = write("ng.csv", BtHeader + "NEW,NPN,-,N/A,,—,?\n");
    importFile(db, guessedJob(path, bt));
    QCOMPARE(storedLines(db, bt).filter("NEW"), QStringList{"NEW|null|-10|-10|-10|-10||NPN"});
}

void TestTableImport::allOrNothing_data()
{
    // Each breaks after batches of rows went into the transaction, and
    // beyond the part of the file its format is told from.
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ragged row") << QByteArray("LATE,NPN,45\n") << "má 3 polí, ale záhlaví 7";
    QTest::newRow("unterminated quote") << QByteArray("\"LATE,NPN,45,1,1,1,1\n") << "nejsou do konce souboru uzavřeny";
    QTest::newRow("binary junk") << QByteArray("\x01\x02\x03\x04\x05,NPN,1,1,1,1,1\n") << "binární data";
    // 2 << 20 is 2,097,152 bytes without a line break, twice the limit of 1 MB that the message
    // names.
    QTest::newRow("a line of 2 MB") << QByteArray("LATE,") + QByteArray(2 << 20, 'x') + "\n" << "delší než 1 MB";
}

void TestTableImport::allOrNothing()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, reason);
    TestCatalogue db;
    const Category &bt = category("BT");
    QByteArray bytes = BtHeader;
    for (int i = 0; i < 3000; ++i)
        bytes += QStringLiteral("P%1,NPN,45,0.1,0.5,110,300\n").arg(i).toUtf8();
    const QString path = write("late.csv", bytes + tail);
    // Made outside the try block, so an error while sniffing or sampling fails the test instead of
    // passing for the import's refusal.
    const tableimport::Job job = guessedJob(path, bt);
    try {
        importFile(db, job);
        QFAIL("imported");
    } catch (const TransferError &e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    // The 3000 valid rows ahead of the broken tail must be gone as well.
    QCOMPARE(db.count(bt), 0);
}

void TestTableImport::cancelledAndDryRunWriteNothing()
{
    TestCatalogue db;
    const Category &bt = category("BT");
    QByteArray bytes = BtHeader;
    for (int i = 0; i < 1500; ++i)
        bytes += QStringLiteral("P%1,NPN,45,0.1,0.5,110,300\n").arg(i).toUtf8();
    const QString path = write("many.csv", bytes);
    tableimport::Job job = guessedJob(path, bt);

    // The callback cancels by throwing. The run catches that and returns an outcome with cancelled
    // set, so no try block is needed here.
    const ImportOutcome cancelled = importFile(db, job, [](const tableimport::Step &s) {
        // Compared with >= because progress may come in batches that don't land on exactly 1000.
        // The 1500 rows leave room for a step beyond that mark.
        if (s.rows >= 1000)
            throw ImportCancelled();
    });
    QVERIFY(cancelled.cancelled);
    QCOMPARE(cancelled.summaries[0].written, 0);
    QCOMPARE(db.count(bt), 0);

    job.dryRun = true;
    const ImportOutcome dry = importFile(db, job);
    QVERIFY(!dry.cancelled && !dry.stopped);
    // A dry run reports what would have been written, 1500, while the catalogue stays empty.
    QCOMPARE(dry.summaries[0].written, 1500);
    QCOMPARE(db.count(bt), 0);

    job.dryRun = false;
    // The same job on the same catalogue now stores the full 1500, which shows that the two
    // earlier runs left no names behind to count as duplicates.
    QCOMPARE(importFile(db, job).summaries[0].written, 1500);
    QCOMPARE(db.count(bt), 1500);
}

void TestTableImport::readOnlyCatalogueIsRefused()
{
    TestCatalogue db;
    db.setReadOnly();
    const Category &bt = category("BT");
    try {
        importFile(db, guessedJob(tableFixture("digikey-bt.csv"), bt));
        QFAIL("imported");
    } catch (const StoreError &e) {
        // The kind is compared because a StoreError for another cause would also land in this
        // catch.
        QCOMPARE(e.kind(), StoreError::Kind::ReadOnly);
    }
    QCOMPARE(db.count(bt), 0);
}

void TestTableImport::recordedAsOneBatch()
{
    // Where the catalogue keeps a history, the new rows and the replaced
    // part are one batch, and revert-batch takes the import back whole.
    TestCatalogue db;
    db.addHistory();
    const Category &bt = category("BT");
    db.addPart(bt, "BC547", {"PNP"}, {1, 1, 1, 1, 1}, "stará");
    // Taken after the old part is stored and before the import, as the state that the revert must
    // restore.
    const QStringList before = storedLines(db, bt);
    const QString path = write("batch.csv", BtHeader + "BC557,PNP,45,0.1,0.5,110,150\n"
                                                       "BC547,NPN,45,0.1,0.5,110,300\n");
    tableimport::Job job = guessedJob(path, bt);
    // Replace makes the batch hold two sorts of change, a new part (BC557) and an overwritten one
    // (BC547), which have to be undone in different ways.
    job.duplicates = tableimport::Duplicates::Replace;
    const ImportOutcome o = importFile(db, job);
    QCOMPARE(o.summaries[0].written, 2);
    QVERIFY(!o.batch.isEmpty());
    QCOMPARE(storedLines(db, bt).size(), 2);

    Catalogue catalogue(db.config());
    const Catalogue::RevertOutcome reverted = catalogue.revertBatch(o.batch);
    // One record for each part touched, and both must be reverted without conflict, as nothing has
    // changed them since the import.
    QCOMPARE(reverted.records, 2);
    QCOMPARE(reverted.reverted, 2);
    QVERIFY(reverted.conflicts.isEmpty());
    // Equal lines mean that BC557 is gone and BC547 has its old values, type and note again.
    QCOMPARE(storedLines(db, bt), before);
}

QTEST_GUILESS_MAIN(TestTableImport)
#include "tst_tableimport.moc"
