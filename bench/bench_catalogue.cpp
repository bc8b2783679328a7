// The program against the engine's own limit, at catalogue scale.
//
//   bench_catalogue [--engine sqlite|postgresql|both] [--million] [--runs N] [--keep DIR] [--verbose]
//                   [--search-only] [--plot-only] [--delayed]
//   bench_catalogue --history [the same options]   the change history's cases alone
//   bench_catalogue --soak [SECONDS] [--engine ...] 16 desks on PostgreSQL, 4 on SQLite, for SECONDS (60)
//
// For 10,000 and 100,000 synthetic parts per table (and 1,000,000 with
// --million) it fills a catalogue with the catalogue tool's `fill`, then times
// the program's own handlers on its real windows (offscreen) against the same
// rows read through the engine's C API in the same process: sqlite3 on the Qt
// driver's native handle, libpq for PostgreSQL. Program and baseline take
// turns, run after run, and the medians are compared. PostgreSQL uses the
// server that scripts/pg-test-server.sh starts (its PARTANEX_TEST_PG_*
// variables), durable as a lab's server is with `start --durable`, and the
// table says which settings the writes were timed under. bench/run.sh does
// all of it in one command.
//
// Every case the program runs on the GUI thread is watched for the longest
// time the event loop did not turn. With --delayed, PostgreSQL's cases run
// with program and baseline behind a forwarder on 127.0.0.1 that holds each
// chunk 2.5 ms in each direction (a lab's network, 5 ms a round trip), and
// each case's round trips are counted; the catalogue is filled directly.

#include "baseline.h"
#include "benchcases.h"
#include "benchsupport.h"
#include "delayproxy.h"
#include "historybench.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace partanex;
using namespace partanex::bench;

namespace {

DatabaseTarget postgresTarget(const QString &database)
{
    DatabaseTarget t;
    t.driver = DatabaseTarget::Driver::PostgreSQL;
    t.host = qEnvironmentVariable("PARTANEX_TEST_PG_HOST");
    t.port = qEnvironmentVariableIntValue("PARTANEX_TEST_PG_PORT");
    t.user = qEnvironmentVariable("PARTANEX_TEST_PG_USER");
    t.database = database;
    return t;
}

DatabaseTarget sqliteTarget(const QString &path)
{
    DatabaseTarget t;
    t.path = path;
    return t;
}

// The offscreen platform warns about every window feature it lacks; the
// table is what matters.
void quietWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtWarningMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// What a PostgreSQL write waits for at its commit: with these off, the
// server writes less and waits for no disk, so a write's extra work is a
// larger share of a smaller time than on a server as PostgreSQL ships.
QString durability(Baseline &server)
{
    QStringList settings;
    bool durable = true;
    for (const char *name : {"fsync", "synchronous_commit", "full_page_writes"}) {
        const QString value = server.lookup({QStringLiteral("SELECT current_setting(?)"), {QString::fromLatin1(name)}});
        durable = durable && value != QStringLiteral("off");
        settings.append(QStringLiteral("%1 = %2").arg(QString::fromLatin1(name), value));
    }
    return QStringLiteral("PostgreSQL server: %1%2.\n")
        .arg(settings.join(QStringLiteral(", ")),
             durable ? QStringLiteral(" (every commit on the disk, as PostgreSQL ships)")
                     : QStringLiteral(" (writes timed without durability: start the server with "
                                      "`scripts/pg-test-server.sh start --durable` for a lab server's figures)"));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietWarnings);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("engine"), QStringLiteral("sqlite, postgresql or both"), QStringLiteral("engine"),
                        QStringLiteral("both")},
                       {QStringLiteral("million"), QStringLiteral("also 1,000,000 parts per table")},
                       {QStringLiteral("runs"), QStringLiteral("runs per case (medians)"), QStringLiteral("n"),
                        QStringLiteral("5")},
                       {QStringLiteral("sizes"), QStringLiteral("parts per table, comma-separated"),
                        QStringLiteral("list")},
                       {QStringLiteral("keep"),
                        QStringLiteral("keep the catalogues in this folder and reuse those an earlier run filled "
                                       "(PostgreSQL: per size on the server, marked in the folder)"),
                        QStringLiteral("folder")},
                       {QStringLiteral("verbose"), QStringLiteral("every run's figures on stderr")},
                       {QStringLiteral("search-only"), QStringLiteral("only the search box's cases")},
                       {QStringLiteral("plot-only"), QStringLiteral("only the plot's case")},
                       {QStringLiteral("history"), QStringLiteral("the change history's cases alone")},
                       {QStringLiteral("soak"), QStringLiteral("the soak of many desks, for SECONDS"),
                        QStringLiteral("seconds")},
                       {QStringLiteral("delayed"),
                        QStringLiteral("PostgreSQL behind a 5 ms round trip (a forwarder on 127.0.0.1)")},
                       {QStringLiteral("probe"), QStringLiteral("internal: memory of one start-up"),
                        QStringLiteral("engine:where")},
                       {QStringLiteral("transfer-probe"),
                        QStringLiteral("internal: memory of one CSV export or import (engine:where, file follow)"),
                        QStringLiteral("export|import")}});
    parser.addHelpOption();
    parser.process(app);

    if (parser.isSet(QStringLiteral("probe"))) {
        const QString probe = parser.value(QStringLiteral("probe"));
        const QString where = probe.section(QLatin1Char(':'), 1);
        return probeStartUp(probe.startsWith(QStringLiteral("sqlite")) ? sqliteTarget(where) : postgresTarget(where));
    }
    if (parser.isSet(QStringLiteral("transfer-probe"))) {
        const QStringList rest = parser.positionalArguments();
        if (rest.size() != 2)
            return 2;
        const QString where = rest[0].section(QLatin1Char(':'), 1);
        const DatabaseTarget target =
            rest[0].startsWith(QStringLiteral("sqlite")) ? sqliteTarget(where) : postgresTarget(where);
        try {
            return probeTransfer(parser.value(QStringLiteral("transfer-probe")), target, rest[1]);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }

    QList<qsizetype> sizes{10000, 100000};
    if (parser.isSet(QStringLiteral("million")))
        sizes.append(1000000);
    if (parser.isSet(QStringLiteral("sizes"))) {
        sizes.clear();
        for (const QString &n : parser.value(QStringLiteral("sizes")).split(QLatin1Char(',')))
            sizes.append(n.toLongLong());
    }
    Options options;
    options.runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    options.searchOnly = parser.isSet(QStringLiteral("search-only"));
    options.plotOnly = parser.isSet(QStringLiteral("plot-only"));
    const QString engine = parser.value(QStringLiteral("engine"));
    const bool sqlite = engine == QStringLiteral("sqlite") || engine == QStringLiteral("both");
    const bool postgres = engine == QStringLiteral("postgresql") || engine == QStringLiteral("both");
    if (postgres && qEnvironmentVariable("PARTANEX_TEST_PG_HOST").isEmpty()) {
        std::fprintf(stderr, "PostgreSQL: no server; start one with scripts/pg-test-server.sh (bench/run.sh does)\n");
        return 2;
    }

    QTemporaryDir temporary;
    if (parser.isSet(QStringLiteral("soak"))) {
        const int seconds = std::max(1, parser.value(QStringLiteral("soak")).toInt());
        bool held = true;
        if (sqlite)
            held = soak(QStringLiteral("SQLite"), sqliteTarget(temporary.filePath(QStringLiteral("soak.sqlite"))), 4,
                        seconds)
                   && held;
        if (postgres) {
            const DatabaseTarget target = postgresTarget(QStringLiteral("partanex_soak"));
            std::unique_ptr<Baseline> admin =
                Baseline::open(postgresTarget(qEnvironmentVariable("PARTANEX_TEST_PG_DATABASE")));
            admin->run(QStringLiteral("DROP DATABASE IF EXISTS partanex_soak"));
            admin->run(QStringLiteral("CREATE DATABASE partanex_soak"));
            admin.reset();
            held = soak(QStringLiteral("PostgreSQL"), target, 16, seconds) && held;
        }
        return held ? 0 : 1;
    }
    const bool history = parser.isSet(QStringLiteral("history"));
    const bool keep = parser.isSet(QStringLiteral("keep"));
    const QDir dir(keep ? parser.value(QStringLiteral("keep")) : temporary.path());
    if (keep && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
        return 2;
    }
    const bool delayed = parser.isSet(QStringLiteral("delayed"));
    // The forwarder stops, its connections closed, when main returns.
    std::unique_ptr<DelayProxy> proxy;
    if (postgres && delayed) {
        using namespace std::chrono_literals;
        proxy = std::make_unique<DelayProxy>(qEnvironmentVariable("PARTANEX_TEST_PG_HOST"),
                                             qEnvironmentVariableIntValue("PARTANEX_TEST_PG_PORT"), 2500us);
        std::fprintf(stderr, "PostgreSQL behind a forwarder on 127.0.0.1:%d, 2.5 ms each way\n", proxy->port());
    }

    // A marker says a fill of that size finished; without --keep nothing is reused.
    const auto run = [&](const QString &engine, DatabaseTarget target, DatabaseTarget empty, qsizetype n) {
        const QString marker = dir.filePath(QStringLiteral("%1-%2.filled").arg(engine).arg(n));
        bool filled = keep && QFile::exists(marker);
        QFile::remove(marker);
        Options sized = options;
        // The largest size only: at the smaller ones the process's own
        // noise would be most of the figure.
        sized.transferMemory = n == sizes.last() && !history;
        QString shown = engine;
        const bool behindProxy = proxy && target.driver == DatabaseTarget::Driver::PostgreSQL;
        if (behindProxy) {
            // Filled straight on the server: the fill is not what is measured.
            if (!filled)
                prepare(target, empty, n);
            filled = true;
            for (DatabaseTarget *t : {&target, &empty}) {
                t->host = QStringLiteral("127.0.0.1");
                t->port = proxy->port();
            }
            sized.roundTrips = [p = proxy.get()] { return p->roundTrips(); };
            sized.transferMemory = false;
            shown = engine + QStringLiteral(", 5 ms round trip");
        }
        QList<Result> results;
        if (history) {
            if (!filled)
                prepare(target, empty, n);
            results = measureHistory(shown, target, n, sized);
        } else {
            results = measure(shown, target, empty, n, filled, sized);
        }
        QFile done(marker);
        done.open(QIODevice::WriteOnly);
        return results;
    };
    QList<Result> results;
    for (const qsizetype n : std::as_const(sizes)) {
        if (sqlite) {
            results += run(QStringLiteral("SQLite"), sqliteTarget(dir.filePath(QStringLiteral("bench-%1.sqlite").arg(n))),
                           sqliteTarget(dir.filePath(QStringLiteral("empty-%1.sqlite").arg(n))), n);
        }
        if (postgres) {
            results += run(QStringLiteral("PostgreSQL"), postgresTarget(QStringLiteral("partanex_bench_%1").arg(n)),
                           postgresTarget(QStringLiteral("partanex_bench_%1_empty").arg(n)), n);
        }
    }
    if (postgres)
        std::printf("\n%s", qPrintable(durability(
                                 *Baseline::open(postgresTarget(qEnvironmentVariable("PARTANEX_TEST_PG_DATABASE"))))));
    printTable(results, options.runs);
    return 0;
}
