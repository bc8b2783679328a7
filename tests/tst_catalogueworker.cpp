/*
 * Checks which posted reads deliver an outcome, and what that outcome holds, against a temporary
 * catalogue. Each test posts a job callable that receives a Catalogue and a JobControl, and a
 * delivery callable that records into locals of the test. Semaphores and atomics fix the order
 * between the job and the test, so a job can be overtaken, cancelled or orphaned while it is known
 * to be running. Outcomes are awaited with the QTRY_ macros, which keep the event loop turning
 * while they wait.
 */
#include "catalogue.h"
#include "catalogueworker.h"
#include "statements.h"
#include "testcatalogue.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <semaphore>

using namespace partanex;
using partanex::test::TestCatalogue;

// The worker behind every read that must not freeze a window: the newest
// request wins, an outdated or cancelled one delivers nothing, an error comes
// back as its message, and nothing reaches a window that is gone.
class TestCatalogueWorker : public QObject
{
    Q_OBJECT
private slots:
    void readsOnItsOwnConnection();
    void newestJobOfAChannelWins();
    void errorsComeBackAsMessages();
    void cancelledJobDeliversNothing();
    void goneContextGetsNothing();
};

void TestCatalogueWorker::readsOnItsOwnConnection()
{
    TestCatalogue db;
    const Category &bt = category("BT");
    db.addPart(bt, "BC547", {"NPN"}, {45, 300, 0.1, 0.5, 110});
    CatalogueWorker worker(db.config());
    QObject context;
    std::optional<QStringList> names;
    QThread *jobThread = nullptr;
    worker.post<QStringList>(
        "names", &context,
        [&](Catalogue &catalogue, const JobControl &) {
            // Set before the job returns its names, so it is filled in by the time the outcome has
            // arrived and the check below reads it.
            jobThread = QThread::currentThread();
            return catalogue.allNames(bt);
        },
        [&](CatalogueWorker::Outcome<QStringList> outcome) { names = outcome.value; });
    QTRY_VERIFY(names.has_value());
    QCOMPARE(*names, QStringList{"BC547"});
    QVERIFY(jobThread && jobThread != QThread::currentThread());
}

void TestCatalogueWorker::newestJobOfAChannelWins()
{
    TestCatalogue db;
    CatalogueWorker worker(db.config());
    QObject context;
    // The first job holds the thread until the second has been posted, so
    // the first is outdated while it runs.
    std::binary_semaphore started(0), release(0);
    // Written inside the job and read by the test, hence atomic.
    std::atomic<bool> firstSawCancel = false;
    QList<int> delivered;
    QList<bool> busy;
    connect(&worker, &CatalogueWorker::busyChanged, &context,
            [&](const QString &, bool b) { busy.append(b); });
    worker.post<int>(
        "plot", &context,
        [&](Catalogue &, const JobControl &control) {
            started.release();
            release.acquire();
            firstSawCancel = control.cancelled();
            return 1;
        },
        [&](CatalogueWorker::Outcome<int> o) { delivered.append(*o.value); });
    // Until this returns the first job might still be queued. The test is about overtaking a job
    // that is already running.
    started.acquire();
    worker.post<int>(
        "plot", &context, [](Catalogue &, const JobControl &) { return 2; },
        [&](CatalogueWorker::Outcome<int> o) { delivered.append(*o.value); });
    QVERIFY(worker.busy("plot"));
    release.release();
    QTRY_COMPARE(delivered, QList<int>{2});
    QVERIFY(firstSawCancel);
    QVERIFY(!worker.busy("plot"));
    // Two posts give one true and one false: replacing a job on a busy channel does not signal
    // again, and the outdated job's end does not report the channel idle.
    QCOMPARE(busy, (QList<bool>{true, false}));

    // Channels do not outdate each other.
    QList<QString> both;
    worker.post<QString>(
        "a", &context, [](Catalogue &, const JobControl &) { return QString("a"); },
        [&](CatalogueWorker::Outcome<QString> o) { both.append(*o.value); });
    worker.post<QString>(
        "b", &context, [](Catalogue &, const JobControl &) { return QString("b"); },
        [&](CatalogueWorker::Outcome<QString> o) { both.append(*o.value); });
    QTRY_COMPARE(both, (QList<QString>{"a", "b"}));
}

void TestCatalogueWorker::errorsComeBackAsMessages()
{
    TestCatalogue db;
    // With its table gone, the read fails inside the job, so the error has to travel back through
    // the outcome.
    db.dropTable(category("UT"));
    CatalogueWorker worker(db.config());
    QObject context;
    std::optional<CatalogueWorker::Outcome<QStringList>> outcome;
    worker.post<QStringList>(
        "names", &context, [](Catalogue &catalogue, const JobControl &) { return catalogue.allNames(category("UT")); },
        [&](CatalogueWorker::Outcome<QStringList> o) { outcome = std::move(o); });
    QTRY_VERIFY(outcome.has_value());
    // A failed job leaves the value unset and fills the error, whose text must still name the
    // table.
    QVERIFY(!outcome->value);
    QVERIFY2(outcome->error.contains("Unipolarni_tranzistory"), qPrintable(outcome->error));
}

void TestCatalogueWorker::cancelledJobDeliversNothing()
{
    TestCatalogue db;
    CatalogueWorker worker(db.config());
    QObject context;
    std::binary_semaphore started(0);
    std::atomic<bool> stopped = false;
    bool delivered = false;
    QList<std::pair<qint64, qint64>> progress;
    worker.post<int>(
        "export", &context,
        [&](Catalogue &, const JobControl &control) {
            started.release();
            // The loop has no end of its own; only cancellation leaves it, by the exception from
            // throwIfCancelled(). The return below merely satisfies the job's result type.
            for (qint64 i = 0;; ++i) {
                control.progress(i, 0);
                if (control.cancelled()) {
                    stopped = true;
                    control.throwIfCancelled();
                }
                QThread::msleep(1);
            }
            return 0;
        },
        [&](CatalogueWorker::Outcome<int>) { delivered = true; },
        [&](qint64 done, qint64 total, const QString &) { progress.append({done, total}); });
    started.acquire();
    // Progress must arrive while the job still runs, since its outcome never comes.
    QTRY_VERIFY(!progress.isEmpty());
    worker.cancel("export");
    // The channel counts as idle as soon as cancel() returns, even if the job has not yet noticed;
    // the next line waits for that.
    QVERIFY(!worker.busy("export"));
    QTRY_VERIFY(stopped);
    // A job posted after the cancelled one still runs: the thread is free.
    bool next = false;
    worker.post<int>(
        "export", &context, [](Catalogue &, const JobControl &) { return 0; },
        [&](CatalogueWorker::Outcome<int>) { next = true; });
    QTRY_VERIFY(next);
    QVERIFY(!delivered);
}

void TestCatalogueWorker::goneContextGetsNothing()
{
    TestCatalogue db;
    auto worker = std::make_unique<CatalogueWorker>(db.config());
    auto context = std::make_unique<QObject>();
    std::binary_semaphore release(0);
    bool delivered = false;
    worker->post<int>(
        "table", context.get(),
        [&](Catalogue &, const JobControl &) {
            release.acquire();
            return 1;
        },
        [&](CatalogueWorker::Outcome<int>) { delivered = true; });
    // The job is still held at its semaphore here, so its result can only come after the receiver
    // has been destroyed.
    context.reset();
    release.release();
    // The worker ends after its running job, and nothing is delivered.
    worker.reset();
    // Lets the event loop run, so that a delivery still queued would show up before the check.
    QTest::qWait(20);
    QVERIFY(!delivered);
}

QTEST_GUILESS_MAIN(TestCatalogueWorker)
#include "tst_catalogueworker.moc"
