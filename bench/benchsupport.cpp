/*
 * Times pieces of work in the started program against the same work through the engine's C API,
 * and sets up the databases both run on. Timings collects each run's figures under the case's
 * name, and results() reduces them to medians, spreads and stall figures once the runs are over.
 * Program holds a catalogue with its windows, and the helpers below it drive its widgets as clicks
 * and selections would. Failures such as an unlisted name or a failed memory probe are thrown as
 * exceptions, so a case cannot go on with a figure that means nothing.
 */
#include "benchsupport.h"

#include "baseline.h"
#include "categorytab.h"
#include "fillcommand.h"
#include "mainwindow.h"
#include "namelist.h"
#include "windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

namespace partanex::bench {

namespace {

double msSince(const QElapsedTimer &t)
{
    // Nanoseconds divided by 1e6 keep the fraction: 1,250,000 ns gives 1.25 ms, where elapsed()
    // would give whole milliseconds.
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

void settle()
{
    // One pass can queue events for the next, as a layout change does when it asks for a repaint,
    // so a single pass could leave the result undrawn.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return msSince(t);
}

double median(QList<double> values)
{
    // No values give 0, which the results use for "no figure".
    if (values.isEmpty())
        return 0;
    // Sorts the function's own copy, so the caller's values stay in run order. An even count takes
    // the mean of the middle two: 3, 1, 2, 10 sorts to 1, 2, 3, 10 and gives 2.5.
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The catalogue is built first because the windows are created from it. Members are destroyed in
// reverse order of declaration, so the windows also go before the catalogue.
Program::Program(const DatabaseTarget &target) : catalogue(AliasConfig::allTo(target))
{
    windows = Windows::create(catalogue);
    windows->form1->show();
    settle();
}

// Defined here, where Windows is a complete type; the header only declares it, and the
// unique_ptr's deleter needs the definition.
Program::~Program() = default;

CategoryTab *Program::tab(const Category &c) const
{
    return windows->form1->tab(c.code);
}

void Program::showTab(const Category &c) const
{
    child<QTabWidget>(windows->form1.get(), QStringLiteral("PageControl1"))->setCurrentWidget(tab(c));
    settle();
}

qsizetype Program::listed() const
{
    qsizetype n = 0;
    for (const Category &c : categories())
        n += tab(c)->names().count();
    return n;
}

// Arms a zero timer that re-arms itself on each turn of the event loop until a message box is the
// active modal widget. Call it before the click that opens the box, since that click may not
// return until the box is answered.
void confirmWhenAsked()
{
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
        else
            confirmWhenAsked();
    });
}

void selectRow(QListView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    settle();
}

// Gives the first row with exactly this name. A name that is not listed throws rather than
// returning -1, so no caller selects a wrong row by accident.
int rowOf(const NameList &names, const QString &name)
{
    for (qsizetype i = 0; i < names.count(); ++i) {
        if (names.name(i) == name)
            return int(i);
    }
    throw std::runtime_error("not listed: " + name.toStdString());
}

// Program and baseline take turns, and swap who goes first each run, so a

void Timings::add(const QString &name, double program, double baseline)
{
    if (m_verbose)
        std::fprintf(stderr, "  %-40s %10.2f ms %10.2f ms\n", qPrintable(name), program, baseline);
    // The maps sort by key, so this list alone keeps the order in which cases were first added,
    // which is the order of the results.
    if (!m_order.contains(name))
        m_order.append(name);
    m_program[name].append(program);
    m_baseline[name].append(baseline);
}

void Timings::add(const QString &name, const Measured &program, const Measured &baseline)
{
    add(name, program.ms, baseline.ms);
    // Each run's round trips, as the median hides the run a connection of
    // the program's own (the change watcher's, say) was opened in.
    if (m_verbose && program.trips >= 0)
        std::fprintf(stderr, "  %-40s %7.0f trips %7.0f trips\n", "", program.trips, baseline.trips);
    // Negative figures mean "not measured" and are not stored. The case then has no entry in the
    // map, and results() leaves its field at -1 instead of averaging the marker in.
    if (program.stall >= 0 && !m_unwatched.contains(name))
        m_stall[name].append(program.stall);
    if (program.trips >= 0)
        m_programTrips[name].append(program.trips);
    if (baseline.trips >= 0)
        m_baselineTrips[name].append(baseline.trips);
}

Measured Timings::program(const std::function<void()> &work)
{
    // The counter runs on from case to case, so a turn's round trips are the difference between
    // two readings: 40 before and 43 after make 3.
    const qint64 before = m_roundTrips ? m_roundTrips() : 0;
    m_watch.start();
    Measured m;
    m.ms = timed(work);
    m.stall = m_watch.stop();
    if (m_roundTrips)
        m.trips = double(m_roundTrips() - before);
    return m;
}

// Counts round trips as program() does but starts no stall watch, so the stall stays at -1.
Measured Timings::baseline(const std::function<void()> &work)
{
    const qint64 before = m_roundTrips ? m_roundTrips() : 0;
    Measured m;
    m.ms = timed(work);
    if (m_roundTrips)
        m.trips = double(m_roundTrips() - before);
    return m;
}

void Timings::pair(int run, const QString &name, const std::function<void()> &program,
                   const std::function<void()> &baseline)
{
    Measured p;
    Measured b;
    // Even runs start with the program, odd ones with the baseline: run 0 goes program, baseline;
    // run 1 goes baseline, program.
    if (run % 2) {
        b = this->baseline(baseline);
        p = this->program(program);
    } else {
        p = this->program(program);
        b = this->baseline(baseline);
    }
    add(name, p, b);
}

QList<Result> Timings::results(const QString &engine, qsizetype parts, const QMap<QString, QString> &targets) const
{
    QList<Result> out;
    const auto spread = [](const QList<double> &values) {
        // minmax_element on an empty list returns end iterators, which must not be dereferenced.
        if (values.isEmpty())
            return std::pair{0.0, 0.0};
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        return std::pair{*low, *high};
    };
    for (const QString &name : m_order) {
        Result r{engine, parts, name, m_listed.value(name, -1), median(m_program.value(name)),
                 median(m_baseline.value(name)), targets.value(name)};
        std::tie(r.programMin, r.programMax) = spread(m_program.value(name));
        std::tie(r.baselineMin, r.baselineMax) = spread(m_baseline.value(name));
        if (m_stall.contains(name)) {
            // On a const QMap the operator returns a copy, and the const reference keeps that one
            // copy alive, so both iterators passed to max_element belong to the same list. An
            // entry exists only once a stall was appended, so the list is not empty.
            const QList<double> &stalls = m_stall[name];
            r.stall = median(stalls);
            r.stallMax = *std::max_element(stalls.begin(), stalls.end());
            r.stallTarget = m_stallTargets.value(name, QStringLiteral("≤ 100"));
        }
        if (m_programTrips.contains(name))
            r.trips = median(m_programTrips[name]);
        if (m_baselineTrips.contains(name))
            r.baselineTrips = median(m_baselineTrips[name]);
        out.append(r);
    }
    return out;
}

void prepare(const DatabaseTarget &target, const DatabaseTarget &empty, qsizetype parts)
{
    using cataloguetool::fillCatalogue;
    if (target.driver == DatabaseTarget::Driver::PostgreSQL) {
        // Databases of the bench's own, beside the server's first one.
        DatabaseTarget first = target;
        // PostgreSQL refuses to drop the database a session is connected to, so the administration
        // runs from another one, named by the environment.
        first.database = qEnvironmentVariable("PARTANEX_TEST_PG_DATABASE");
        std::unique_ptr<Baseline> admin = Baseline::open(first);
        for (const DatabaseTarget *t : {&target, &empty}) {
            // DROP DATABASE and CREATE DATABASE are refused inside a transaction block, so each
            // goes to the server as a statement of its own.
            admin->run(QStringLiteral("DROP DATABASE IF EXISTS ") + t->database);
            admin->run(QStringLiteral("CREATE DATABASE ") + t->database);
        }
    }
    QElapsedTimer t;
    t.start();
    fillCatalogue(AliasConfig::allTo(target), parts, true);
    fillCatalogue(AliasConfig::allTo(empty), 0, true);
    std::fprintf(stderr, "  filled in %.1f s\n", msSince(t) / 1000);
    // A fill leaves dead rows, unset visibility bits and no statistics; the
    // first reads after it would pay for them, and PostgreSQL's autovacuum
    // would do the work in the middle of some later run. Both engines settle
    // outside any transaction (VACUUM refuses to run inside one).
    t.restart();
    std::unique_ptr<Baseline> base = Baseline::open(target);
    if (target.driver == DatabaseTarget::Driver::SQLite) {
        base->run(QStringLiteral("VACUUM; ANALYZE;"));
    } else {
        for (const Category &c : categories())
            base->run(QStringLiteral("VACUUM ANALYZE ") + c.table);
    }
    std::fprintf(stderr, "  settled (VACUUM, ANALYZE) in %.1f s\n", msSince(t) / 1000);
}

DatabaseTarget postgresCopy(const DatabaseTarget &target, const QString &suffix)
{
    DatabaseTarget first = target;
    // The session must be in neither database: the copy is dropped from it and the template must
    // have no sessions.
    first.database = qEnvironmentVariable("PARTANEX_TEST_PG_DATABASE");
    DatabaseTarget copy = target;
    copy.database = target.database + suffix;
    std::unique_ptr<Baseline> admin = Baseline::open(first);
    admin->run(QStringLiteral("DROP DATABASE IF EXISTS ") + copy.database);
    // A template must have no session; autovacuum may hold one a moment.
    for (int attempt = 0;; ++attempt) {
        try {
            admin->run(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                           .arg(copy.database, target.database));
            return copy;
        } catch (const std::exception &) {
            // Attempts 0 to 20 make 21 tries with 20 pauses of 500 ms, so a failure that does not
            // pass is thrown on after about 10 seconds.
            if (attempt >= 20)
                throw;
            QThread::msleep(500);
        }
    }
}

void dropPostgresDatabase(const DatabaseTarget &target)
{
    DatabaseTarget first = target;
    first.database = qEnvironmentVariable("PARTANEX_TEST_PG_DATABASE");
    Baseline::open(first)->run(QStringLiteral("DROP DATABASE IF EXISTS ") + target.database);
}

void createEmpty(const DatabaseTarget &target)
{
    if (target.driver == DatabaseTarget::Driver::PostgreSQL) {
        DatabaseTarget first = target;
        first.database = qEnvironmentVariable("PARTANEX_TEST_PG_DATABASE");
        std::unique_ptr<Baseline> admin = Baseline::open(first);
        admin->run(QStringLiteral("DROP DATABASE IF EXISTS ") + target.database);
        admin->run(QStringLiteral("CREATE DATABASE ") + target.database);
    } else {
        // The result is ignored, as there may be no file yet from an earlier run.
        QFile::remove(target.path);
    }
    cataloguetool::fillCatalogue(AliasConfig::allTo(target), 0, true);
}

Memory probe(const DatabaseTarget &target)
{
    // A process's peak memory never falls again, so the start-up is measured in a new process in
    // which no other case has run.
    QProcess child;
    const QString where = target.driver == DatabaseTarget::Driver::SQLite
                              ? QStringLiteral("sqlite:") + target.path
                              : QStringLiteral("postgresql:") + target.database;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), where});
    // Waits at most ten minutes; a time-out and a non-zero exit code both throw, with what the
    // child wrote to stderr.
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        throw std::runtime_error("memory probe failed: " + child.readAllStandardError().toStdString());
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    // The child must print exactly three fields separated by single spaces: the names listed, the
    // peak and the resident size.
    if (fields.size() != 3)
        throw std::runtime_error("memory probe said nothing");
    return {fields[0].toLongLong(), fields[1].toDouble(), fields[2].toDouble()};
}

// `field` must include the colon: "VmHWM:" on the line "VmHWM:   153600 kB" leaves "153600 kB", of
// which the first word gives 153600. The result is 0 where the file cannot be opened or has no
// such line.
double statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

} // namespace partanex::bench
