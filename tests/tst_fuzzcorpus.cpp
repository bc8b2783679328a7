/*
 * Runs each corpus file through the check registered for its target and fails with the properties
 * that the check reports as broken. The targets() table ties a directory name to a check;
 * inputs_data() makes one row per file from it, so a new file in a corpus directory is tested
 * without a code change. Two more tests guard the corpus itself, because a directory that lost its
 * files would otherwise just yield fewer rows.
 */
#include "category.h"
#include "fuzzchecks.h"
#include "paradoximport.h"
#include "transfererror.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

using namespace partanex;

// Replays the fuzzing corpus through the same property checks the fuzz
// targets run: every seed and every input a fuzzer once broke a property
// with stays a test.
class TestFuzzCorpus : public QObject
{
    Q_OBJECT

private slots:
    void everyTargetHasSeeds_data();
    void everyTargetHasSeeds();
    void inputs_data();
    void inputs();
    void paradoxSeedsStayReadable();
};

namespace {

using Check = std::function<QStringList(QByteArrayView)>;

// Test rows carry an index into this list, so inputs_data() and inputs() have to see the same
// order.
const QList<std::pair<QString, Check>> &targets()
{
    static const QList<std::pair<QString, Check>> all{
        {"csv", fuzzcheck::csvFile},
        {"paradox", fuzzcheck::paradoxFile},
        {"numberreader", fuzzcheck::numberReader},
        {"aliases", fuzzcheck::aliasFile},
        {"tableimport", fuzzcheck::tableImport},
    };
    return all;
}

QFileInfoList corpusFiles(const QString &target)
{
    const QString dir = QFINDTESTDATA(QStringLiteral("fuzz/corpus/") + target);
    return QDir(dir).entryInfoList(QDir::Files, QDir::Name);
}

QByteArray contents(const QFileInfo &info)
{
    QFile f(info.filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestFuzzCorpus::everyTargetHasSeeds_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("atLeast");
    // The numbers are lower limits, so adding seeds needs no change here.
    QTest::newRow("csv") << "csv" << 3;
    QTest::newRow("paradox") << "paradox" << 5;
    QTest::newRow("numberreader") << "numberreader" << 5;
    QTest::newRow("aliases") << "aliases" << 5;
    QTest::newRow("tableimport") << "tableimport" << 7;
}

void TestFuzzCorpus::everyTargetHasSeeds()
{
    QFETCH(QString, target);
    QFETCH(int, atLeast);
    QVERIFY2(corpusFiles(target).size() >= atLeast, qPrintable(target));
}

void TestFuzzCorpus::inputs_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QByteArray>("input");
    for (int t = 0; t < targets().size(); ++t) {
        for (const QFileInfo &info : corpusFiles(targets()[t].first))
            QTest::newRow(qPrintable(targets()[t].first + "/" + info.fileName())) << t << contents(info);
    }
}

void TestFuzzCorpus::inputs()
{
    QFETCH(int, target);
    QFETCH(QByteArray, input);
    // The check returns the broken properties as texts; an empty list means that they held.
    const QStringList broken = targets()[target].second(input);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join("\n")));
}

void TestFuzzCorpus::paradoxSeedsStayReadable()
{
    // The seeds written by pxlib stay readable by their own category, so the
    // fuzzer starts from tables that get past the layout checks.
    int readable = 0;
    for (const QFileInfo &info : corpusFiles("paradox")) {
        const QByteArray bytes = contents(info);
        for (const Category &c : categories()) {
            try {
                // The count goes up per accepted pair of file and category, so a file that two
                // categories accept counts twice. An exception other than the two caught here
                // fails the test.
                paradoximport::parseCategory(c, bytes, info.fileName());
                ++readable;
            } catch (const TransferError &) {
            } catch (const CodePageError &) {
            }
        }
    }
    QVERIFY(readable >= 4);
}

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
