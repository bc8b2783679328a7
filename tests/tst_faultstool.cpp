// The catalogue tool, the real executable in a process of its own, meets
// faults in the middle of a large import: killed, or the disk full. Each
// table must afterwards be as it was or wholly imported, the catalogue sound
// (SQLite's integrity check), and the next import must work.

#include "catalogue.h"
#include "storeerror.h"
#include "testcatalogue.h"
#include "tinydisk.h"
#include "toolprocess.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>

using namespace partanex;
using namespace partanex::test;

namespace {

constexpr int LargeImport = 200000;

QString integrity(TestCatalogue &db)
{
    if (db.isPostgreSQL())
        return QStringLiteral("ok");
    return db.query("PRAGMA integrity_check").value(0).value(0).toString();
}

// The same catalogue through a copy of its alias file with readonly=true:
// another desk that only reads it.
AliasConfig readOnlyConfig(const TestCatalogue &db, QTemporaryDir &folder)
{
    QFile in(db.aliasFile());
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the alias file");
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QRegularExpression(QStringLiteral("^(\\[[^\\]]+\\]\n)"), QRegularExpression::MultilineOption),
                 QStringLiteral("\\1readonly=true\n"));
    const QString path = folder.filePath(QStringLiteral("readonly.ini"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the alias file");
    out.close();
    return AliasConfig::fromFile(path);
}

QStringList sortedNames(TestCatalogue &db, const Category &c)
{
    QStringList names;
    for (const QVariantList &row : db.query("SELECT Nazev_soucastky FROM " + c.table))
        names << row.value(0).toString();
    names.sort();
    return names;
}

} // namespace

class TestFaultsTool : public QObject
{
    Q_OBJECT

private slots:
    void killedInTheMiddleOfAnImport();
    void diskFullDuringAnImport_data();
    void diskFullDuringAnImport();
};

void TestFaultsTool::killedInTheMiddleOfAnImport()
{
    // Two tables from a folder: the small one is written and committed
    // first, the large one is being written when the tool is killed.
    TestCatalogue db;
    const Category &bt = category("BT");
    const Category &ut = category("UT");
    db.addPart(bt, "BC547", {"NPN"});
    db.addPart(ut, "J310", {"N-FET"});
    const QString folder = db.folder() + "/csv";
    QVERIFY(QDir().mkpath(folder));
    writePartsCsv(folder + "/" + bt.table + ".csv", bt, 3, "B");
    writePartsCsv(folder + "/" + ut.table + ".csv", ut, LargeImport, "U");

    {
        ToolProcess tool(db.aliasFile(), {"import-csv", folder});
        // Late, so that the engine has already spilled part of the table into
        // the database file and must roll it back.
        QVERIFY2(tool.waitForLine(ut.table + ": zapsáno 150000 "), qPrintable(tool.said()));
        tool.kill();
        QCOMPARE(tool.finish().code, -1);
    }

    // A desk that only reads comes first, before any writer has cleaned up
    // after the killed tool. On SQLite it cannot: the file holds part of the
    // unfinished write, which only a writer can roll back. The message must
    // say so, not call a plain read a refused write.
    QTemporaryDir readerFolder;
    Catalogue reader(readOnlyConfig(db, readerFolder));
    QString readerFailure;
    try {
        reader.allNames(ut);
    } catch (const StoreError &e) {
        readerFailure = e.message();
    }
    QCOMPARE(integrity(db), QStringLiteral("ok"));
    QCOMPARE(sortedNames(db, bt), (QStringList{"B0", "B1", "B2", "BC547"}));
    const int utRows = db.count(ut);
    // Killed after its commit, the table would be whole; otherwise it is as before.
    QVERIFY2(utRows == 1 || utRows == LargeImport + 1, qPrintable(QString::number(utRows)));
    if (utRows == 1 && !db.isPostgreSQL()) {
        QVERIFY2(readerFailure.startsWith(QStringLiteral("Katalog u aliasu „Unipolarni_tranzistory“ (tabulka "
                                                         "Unipolarni_tranzistory, SQLite „"))
                     && readerFailure.contains(QStringLiteral("skončil uprostřed zápisu")),
                 qPrintable(readerFailure));
    } else {
        QCOMPARE(readerFailure, QString());
    }
    // Once a writer has opened the catalogue, the reading desk reads it.
    QCOMPARE(reader.allNames(ut).size(), utRows);
    if (utRows == 1) {
        QCOMPARE(sortedNames(db, ut), QStringList{"J310"});
        // Nothing of the killed run is left in the way: the same import goes in.
        const ToolOutput again = runToolProcess(
            db.aliasFile(), {"import-csv", "--category", "UT", folder + "/" + ut.table + ".csv"});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(db.count(ut), LargeImport + 1);
        QCOMPARE(integrity(db), QStringLiteral("ok"));
    } else {
        qWarning("the tool was killed after its commit; the table is whole");
    }
}

void TestFaultsTool::diskFullDuringAnImport_data()
{
    QTest::addColumn<bool>("fileSizeLimit");
    QTest::addColumn<QString>("expected");
    // The server writes its own files, so a limit on the tool changes nothing there.
    if (TestCatalogue::engineOfThisRun() == TestCatalogue::Engine::SQLite)
        QTest::newRow("the tool's file size limit") << true << "nelze číst nebo zapsat";
    QTest::newRow("the catalogue's disk full") << false << "došlo místo na disku";
}

void TestFaultsTool::diskFullDuringAnImport()
{
    QFETCH(bool, fileSizeLimit);
    QFETCH(QString, expected);
    const Category &ut = category("UT");
    std::unique_ptr<TinyDiskCatalogue> tiny;
    std::unique_ptr<TestCatalogue> plain;
    if (fileSizeLimit)
        plain = std::make_unique<TestCatalogue>();
    else
        tiny = std::make_unique<TinyDiskCatalogue>(ut, 1024 * 1024);
    TestCatalogue &db = plain ? *plain : tiny->db();
    db.addPart(ut, "J310", {"N-FET"}, {25, 0.06, 0.35}, "JFET");
    // The files to import are not on the tiny disk.
    QTemporaryDir files;
    writePartsCsv(files.filePath("large.csv"), ut, LargeImport, "U");
    writePartsCsv(files.filePath("small.csv"), ut, 10, "S");

    std::function<void()> limit;
    if (fileSizeLimit) {
        // An odd limit: the write that crosses it is cut short half way.
        const rlim_t bytes = rlim_t(QFileInfo(db.databaseFile()).size() + 256 * 1024 + 100);
        limit = [bytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit l{bytes, bytes};
            setrlimit(RLIMIT_FSIZE, &l);
        };
    }
    const ToolOutput r =
        runToolProcess(db.aliasFile(), {"import-csv", "--category", "UT", files.filePath("large.csv")}, limit);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Tabulka Unipolarni_tranzistory ze souboru")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("nebyla zapsána, katalog zůstal beze změny")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("u aliasu „Unipolarni_tranzistory“")), qPrintable(r.err));
    QVERIFY2(r.err.contains(expected), qPrintable(r.err));
    QCOMPARE(sortedNames(db, ut), QStringList{"J310"});
    QCOMPARE(integrity(db), QStringLiteral("ok"));

    // The space is back: the catalogue takes an import again. (The server
    // keeps the rolled-back rows' pages until a vacuum, which itself needs
    // room, so the disk grows instead of emptying.)
    if (tiny)
        tiny->disk().grow(8 * 1024 * 1024);
    const ToolOutput again =
        runToolProcess(db.aliasFile(), {"import-csv", "--category", "UT", files.filePath("small.csv")});
    QVERIFY2(again.code == 0, qPrintable(again.err));
    QCOMPARE(db.count(ut), 11);
    QCOMPARE(integrity(db), QStringLiteral("ok"));
}

QTEST_MAIN(TestFaultsTool)
#include "tst_faultstool.moc"
