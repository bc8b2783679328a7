#include "csvtransfer.h"
#include "paradoximport.h"
#include "transfererror.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace partanex;

// Replays the fuzzing corpus through the readers the way the fuzz targets
// feed them: every input ends in rows or in a TransferError, never in a crash
// or another exception.
class TestFuzzCorpus : public QObject
{
    Q_OBJECT

private slots:
    void paradoxInputs();
    void csvInputs();
};

namespace {

QList<std::pair<QString, QByteArray>> corpus(const QString &folder)
{
    const QString dir = QFINDTESTDATA(QStringLiteral("fuzz/corpus/") + folder);
    QList<std::pair<QString, QByteArray>> files;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(info.filePath());
        if (f.open(QIODevice::ReadOnly))
            files.append({info.fileName(), f.readAll()});
    }
    return files;
}

} // namespace

void TestFuzzCorpus::paradoxInputs()
{
    const auto files = corpus(QStringLiteral("paradox"));
    QVERIFY(files.size() >= 5);
    int readable = 0;
    for (const auto &[name, bytes] : files) {
        for (const Category &c : categories()) {
            try {
                const IncomingTable t = paradoximport::parseCategory(c, bytes, name);
                QCOMPARE(t.rowsRead, int(t.rows.size() + t.problems.size()));
                ++readable;
            } catch (const TransferError &e) {
                QVERIFY2(e.message().contains(name), qPrintable(e.message()));
            }
        }
    }
    // The seeds written by pxlib stay readable by their own category.
    QVERIFY(readable >= 4);
}

void TestFuzzCorpus::csvInputs()
{
    const auto files = corpus(QStringLiteral("csv"));
    QVERIFY(files.size() >= 3);
    for (const auto &[name, bytes] : files) {
        QVERIFY(!bytes.isEmpty());
        const auto first = uchar(bytes[0]);
        const Category &c = categories().at(first % 5);
        const csv::Dialect dialect = (first & 0x80) ? csv::Dialect::czech() : csv::Dialect::standard();
        try {
            csvtransfer::parseCategory(c, bytes.mid(1), name, dialect);
        } catch (const TransferError &e) {
            QVERIFY2(e.message().contains(name), qPrintable(e.message()));
        }
    }
}

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
