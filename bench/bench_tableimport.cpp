// "Importovat tabulku" against the existing CSV import of the same rows.
//
//   bench_tableimport [--engine sqlite|postgresql|both] [--rows 100000,1000000] [--runs N]
//
// For each row count it writes one BT file in the catalogue tool's CSV
// export form (the existing import's own layout, which the table import
// guesses column for column), then imports it into an empty table, in turns:
// the existing `import-csv` run and the table import with its guessed
// mapping, each into a table created afresh. Then, in fresh processes, the
// peak memory of each import beyond the process's start. PostgreSQL uses
// the server that scripts/pg-test-server.sh starts.

#include "baseline.h"
#include "catalogue.h"
#include "csv.h"
#include "fillcommand.h"
#include "tableguess.h"
#include "tableimport.h"
#include "transferruns.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace partanex;

namespace {

// The server comes from the environment and the caller chooses just the database. A child process
// inherits the same variables and so reaches the same server.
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

// Takes the list by value because sorting reorders it. An odd count gives the middle value, an
// even one the mean of the middle two: 4, 1, 3, 2 gives 2.5. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Reads one figure from the process's status, such as VmRSS (resident now) or VmHWM (the highest
// so far). The name is matched together with its colon, so a longer field with the same beginning
// is not picked up. A missing field or unreadable file gives 0.
double statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// The rows `fill` makes, as `export-csv` writes them.
void writeFile(const QString &path, qsizetype rows)
{
    const Category &bt = category(QStringLiteral("BT"));
    const csv::Dialect dialect = csv::Dialect::standard();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bt.columnNames().join(QLatin1Char(',')).toUtf8() + "\r\n");
    QByteArray chunk;
    for (qsizetype i = 0; i < rows; ++i) {
        // One value per column, in the category's column order, which is also the order of the
        // header written above.
        const QVariantList values = cataloguetool::syntheticPart(bt, i, rows);
        QStringList fields;
        for (int c = 0; c < bt.columns.size(); ++c) {
            const QVariant &v = values[c];
            // A missing number takes the other branch, where the field writer is told that it is
            // null; converting it here would write a zero.
            if (bt.columns[c].kind == ColumnKind::Number && !v.isNull())
                fields << csv::number(v.toDouble(), dialect);
            else
                fields << csv::field(v.toString(), v.isNull(), dialect.separator);
        }
        chunk += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
        // Rows are gathered into pieces of about 1 MiB, so memory stays level however long the
        // file is. What remains after the loop is written at the end.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

// An empty BT table, as a fresh catalogue has it.
void emptyTable(const DatabaseTarget &target)
{
    // Dropping and recreating the table, rather than deleting its rows, lets each import start
    // from the same state.
    Catalogue catalogue(AliasConfig::allTo(target));
    const Category &bt = category(QStringLiteral("BT"));
    if (catalogue.tableExists(bt))
        catalogue.dropTable(bt);
    catalogue.createTable(bt);
}

// Runs the CSV import for one BT file and returns the written count of its first summary, which
// the caller checks against the file's row count. value(0) yields a default summary if the list is
// empty, instead of reading out of range.
qsizetype runExisting(const DatabaseTarget &target, const QString &path)
{
    Catalogue catalogue(AliasConfig::allTo(target));
    cataloguetool::ImportJob job;
    job.format = cataloguetool::ImportJob::Format::Csv;
    job.files.append({&category(QStringLiteral("BT")), path});
    const ImportOutcome o = cataloguetool::runImport(catalogue, job);
    return o.summaries.value(0).written;
}

// Prepares the table import: detects the format, guesses the mapping from a sample, and aborts if
// the guess is not column for column. The job does not depend on a target, so one can serve
// several runs and engines.
tableimport::Job tableJob(const QString &path)
{
    const Category &bt = category(QStringLiteral("BT"));
    tableimport::Job job;
    job.path = path;
    job.format = tablefile::sniff(path);
    tablefile::Table table(path, job.format);
    QList<QStringList> rows;
    tablefile::Record r;
    // The size is tested first, so reading stops after 50 records without fetching another. A
    // shorter file simply gives a smaller sample.
    while (rows.size() < 50 && table.next(r)) {
        QStringList fields;
        for (const tablefile::Field &f : r.fields)
            fields << f.text;
        rows << fields;
    }
    job.mapping = tableguess::guessMapping(bt, tableguess::sampleOf(table.headers(), table.units(), rows));
    // With any other mapping the two imports would not store the same data, and comparing their
    // times would mean nothing.
    for (int i = 0; i < bt.columns.size(); ++i) {
        if (job.mapping.source(i) != i)
            qFatal("the export's column %s is not guessed as itself", qPrintable(bt.columns[i].name));
    }
    return job;
}

qsizetype runTable(const DatabaseTarget &target, const tableimport::Job &job)
{
    Catalogue catalogue(AliasConfig::allTo(target));
    return tableimport::run(catalogue, job).summaries.value(0).written;
}

// Packs a target into one command-line argument for the child process; targetOf is its inverse.
// Host, port and user are left out because the child reads them from its environment.
QString where(const DatabaseTarget &t)
{
    return t.driver == DatabaseTarget::Driver::SQLite ? QStringLiteral("sqlite:") + t.path
                                                      : QStringLiteral("postgresql:") + t.database;
}

DatabaseTarget targetOf(const QString &where)
{
    // Everything after the first colon is kept, so a path that itself contains colons survives the
    // round trip.
    const QString rest = where.section(QLatin1Char(':'), 1);
    return where.startsWith(QStringLiteral("sqlite")) ? sqliteTarget(rest) : postgresTarget(rest);
}

// The peak memory of one import in a fresh process, beyond what the process
// held before it began, in MiB.
double peakMiB(const QString &mode, const DatabaseTarget &target, const QString &file)
{
    // Emptied here in the parent, so that dropping and creating the table adds nothing to the
    // child's memory.
    emptyTable(target);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), mode, where(target), file});
    // Waits without a time limit, as a large import may far exceed the default timeout.
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("probe failed: %s", child.readAllStandardError().constData());
    // The child prints peak, start and rows written. An output of "51200 30720 100000" gives
    // (51200 - 30720) / 1024 = 20 MiB; the third figure is not used here.
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return (figures.value(0).toDouble() - figures.value(1).toDouble()) / 1024;
}

// The child's side of peakMiB. Standard output must carry nothing but the one line of figures,
// since the parent splits it by position.
int probe(const QString &mode, const QString &where, const QString &file)
{
    const DatabaseTarget target = targetOf(where);
    // Built before the starting figure is taken, so what the job still holds counts as start-up
    // and not as part of the import.
    const tableimport::Job job = mode == QStringLiteral("table") ? tableJob(file) : tableimport::Job{};
    const double start = statusKiB("VmRSS");
    const qsizetype written = mode == QStringLiteral("table") ? runTable(target, job) : runExisting(target, file);
    std::printf("%.0f %.0f %lld\n", statusKiB("VmHWM"), start, qlonglong(written));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("engine"), QStringLiteral("sqlite, postgresql or both"), QStringLiteral("engine"),
                        QStringLiteral("both")},
                       {QStringLiteral("rows"), QStringLiteral("rows per file, comma-separated"), QStringLiteral("list"),
                        QStringLiteral("100000,1000000")},
                       {QStringLiteral("runs"), QStringLiteral("runs per case (medians)"), QStringLiteral("n"),
                        QStringLiteral("3")},
                       {QStringLiteral("probe"), QStringLiteral("internal: one import's memory"),
                        QStringLiteral("mode")}});
    parser.addHelpOption();
    parser.process(app);
    // A child started by peakMiB leaves here, before the targets are set up; going further would
    // drop and recreate the database it is meant to import into.
    if (parser.isSet(QStringLiteral("probe")))
        return probe(parser.value(QStringLiteral("probe")), parser.positionalArguments().value(0),
                     parser.positionalArguments().value(1));

    const QString engine = parser.value(QStringLiteral("engine"));
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    QList<DatabaseTarget> targets;
    QTemporaryDir dir(QStringLiteral("/var/tmp/partanex-tableimport-XXXXXX"));
    // Each engine is left out only when the other is named, so any other word measures both.
    if (engine != QStringLiteral("postgresql"))
        targets.append(sqliteTarget(dir.filePath(QStringLiteral("bench.sqlite"))));
    if (engine != QStringLiteral("sqlite")) {
        if (qEnvironmentVariable("PARTANEX_TEST_PG_HOST").isEmpty()) {
            std::fprintf(stderr, "PostgreSQL: no server; start one with scripts/pg-test-server.sh\n");
            return 2;
        }
        // PostgreSQL refuses to drop the database a session is connected to, so the work is done
        // from another one.
        DatabaseTarget first = postgresTarget(qEnvironmentVariable("PARTANEX_TEST_PG_DATABASE"));
        const DatabaseTarget bench = postgresTarget(QStringLiteral("partanex_bench_tableimport"));
        std::unique_ptr<bench::Baseline> admin = bench::Baseline::open(first);
        // Drop and create go as separate calls: several statements in one string run as a single
        // transaction, in which PostgreSQL allows neither.
        admin->run(QStringLiteral("DROP DATABASE IF EXISTS ") + bench.database);
        admin->run(QStringLiteral("CREATE DATABASE ") + bench.database);
        targets.append(bench);
    }
    for (const DatabaseTarget &t : std::as_const(targets))
        cataloguetool::fillCatalogue(AliasConfig::allTo(t), 0, true);

    QStringList lines;
    for (const QString &count : parser.value(QStringLiteral("rows")).split(QLatin1Char(','))) {
        const qsizetype rows = count.toLongLong();
        const QString file = dir.filePath(QStringLiteral("bt-%1.csv").arg(rows));
        writeFile(file, rows);
        const double fileMiB = double(QFile(file).size()) / (1 << 20);
        // Guessed once per file and outside the timer, so the table import's times cover the
        // import alone.
        const tableimport::Job job = tableJob(file);
        for (const DatabaseTarget &t : std::as_const(targets)) {
            const QString name = t.driver == DatabaseTarget::Driver::SQLite ? QStringLiteral("SQLite")
                                                                              : QStringLiteral("PostgreSQL");
            QList<double> existing;
            QList<double> table;
            for (int run = 0; run < runs; ++run) {
                // Who goes first changes each run, so neither gets a warmer cache.
                for (int turn = 0; turn < 2; ++turn) {
                    // Run 0 starts with the CSV import, since (0 + 0) % 2 is 0, and run 1 with the
                    // table import.
                    const bool ours = (run + turn) % 2 == 1;
                    // Done before the timer starts, to keep the cost of recreating the table out
                    // of both figures.
                    emptyTable(t);
                    QElapsedTimer timer;
                    timer.start();
                    const qsizetype written = ours ? runTable(t, job) : runExisting(t, file);
                    const double ms = double(timer.nsecsElapsed()) / 1e6;
                    // An import that skipped rows would look faster than it is, so a wrong count
                    // aborts the benchmark.
                    if (written != rows)
                        qFatal("%lld rows of %lld written", qlonglong(written), qlonglong(rows));
                    (ours ? table : existing).append(ms);
                    std::fprintf(stderr, "%s %lld %s: %.0f ms\n", qPrintable(name), qlonglong(rows),
                                 ours ? "table import" : "CSV import", ms);
                }
            }
            const double ours = median(table);
            const double theirs = median(existing);
            // The ratio is table import over CSV import, so 3 s against 2 s shows 1.50× and a
            // figure below 1 means the table import was faster.
            lines << QStringLiteral("| %1 | %2 | %3 MiB | %4 s | %5 s | %6× | ≤ 1.5× |")
                         .arg(name, QLocale::c().toString(qlonglong(rows)), QString::number(fileMiB, 'f', 0),
                              QString::number(theirs / 1000, 'f', 2), QString::number(ours / 1000, 'f', 2),
                              QString::number(ours / theirs, 'f', 2));
            // The two probes run while these arguments are built, after this target's timed runs
            // have ended. Each figure comes from a single child process, not from a median.
            lines << QStringLiteral("| %1 | %2 | peak memory beyond start-up | %3 MiB | %4 MiB | | the same at any size |")
                         .arg(name, QLocale::c().toString(qlonglong(rows)),
                              QString::number(peakMiB(QStringLiteral("csv"), t, file), 'f', 1),
                              QString::number(peakMiB(QStringLiteral("table"), t, file), 'f', 1));
        }
    }
    // The table goes to standard output in one piece after all measuring, while progress went to
    // standard error, so redirecting the output captures the table alone.
    std::printf("\nMedians of %d runs, in turns, each into an empty table.\n\n", runs);
    std::printf("| engine | rows | file | existing CSV import | table import | ratio | target |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---|\n");
    for (const QString &line : std::as_const(lines))
        std::printf("%s\n", qPrintable(line));
    return 0;
}
