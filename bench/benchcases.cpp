#include "benchcases.h"

#include "benchsupport.h"

#include "adddialog.h"
#include "baseline.h"
#include "catalogue.h"
#include "categorytab.h"
#include "changedialog.h"
#include "fillcommand.h"
#include "mainwindow.h"
#include "namelist.h"
#include "parttablemodel.h"
#include "plotbench.h"
#include "searchbench.h"
#include "statements.h"
#include "tablewindow.h"
#include "transferruns.h"
#include "windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace partanex::bench {

namespace {

// One range filter in both of its forms: the text typed into the tab, with a decimal comma, and
// the number given to the baseline's statement. The two must stay equal ("0,05" and 0.05), or
// program and baseline would filter differently.
struct Ticked {
    int row;
    QString from;
    QString to;
    double fromValue;
    double toValue;
};

// Bounds that keep most of each column's realistic range, so each ticked row
// narrows the list as a user's search does.
const QList<Ticked> btBounds{{0, QStringLiteral("20"), QStringLiteral("600"), 20, 600},
                             {1, QStringLiteral("5"), QStringLiteral("3000"), 5, 3000},
                             {2, QStringLiteral("0,05"), QStringLiteral("20"), 0.05, 20},
                             {3, QStringLiteral("0,3"), QStringLiteral("100"), 0.3, 100},
                             {4, QStringLiteral("20"), QStringLiteral("500"), 20, 500}};

// Fills in the bounds of all the rows but ticks just the first `rows` of them, so 0 unticks
// everything and leaves the texts standing. The same leading rows come from ranges(rows), which is
// what makes the two sides of a filter case comparable.
void tick(CategoryTab *tab, const Category &c, int rows)
{
    // Row r owns the boxes 2r+1 and 2r+2 and the check box r+1: row 2 gives Edit5, Edit6 and
    // CheckBox3, each followed by the category's code.
    for (int k = 0; k < int(btBounds.size()); ++k) {
        const Ticked &b = btBounds[k];
        child<QLineEdit>(tab, QStringLiteral("Edit%1%2").arg(2 * b.row + 1).arg(c.code))->setText(b.from);
        child<QLineEdit>(tab, QStringLiteral("Edit%1%2").arg(2 * b.row + 2).arg(c.code))->setText(b.to);
        child<QCheckBox>(tab, QStringLiteral("CheckBox%1%2").arg(b.row + 1).arg(c.code))->setChecked(k < rows);
    }
}

// Forgets the process's peak so far (Linux's clear_refs) after returning
// what the heap freed to the system, so a peak read later is this run's own.
bool freshPeak()
{
    // Comes before the reset because the kernel sets the new peak to the current resident size;
    // freed heap still resident would raise that floor, and later work could reuse it without
    // showing up.
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // "5" is the value that resets the peak resident size, VmHWM. The result is false where the
    // file cannot be opened or written, and the sort's memory figure is then left out.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Renders a target as one command-line argument for the child process, such as "sqlite:" followed
// by the path. Just the path or the database name goes across.
QString where(const DatabaseTarget &target)
{
    return target.driver == DatabaseTarget::Driver::SQLite ? QStringLiteral("sqlite:") + target.path
                                                           : QStringLiteral("postgresql:") + target.database;
}

// What a probe process reports: its peak above idle in KiB, and the rows it exported or imported.
struct TransferPeak {
    double kib = 0;
    qsizetype rows = 0;
};

// One export or import in a fresh process of this bench, so nothing the
// bench itself holds or has freed hides or inflates its peak.
TransferPeak transferPeak(const QString &mode, const DatabaseTarget &target, const QString &file)
{
    QProcess child;
    // The arguments are in the order mode, target, file, as probeTransfer() takes them.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--transfer-probe"), mode, where(target), file});
    // Waits without a time limit, since a large table may take long. A child that could not start,
    // crashed or returned non-zero ends up here, with its stderr in the message.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the " + mode.toStdString()
                                 + " probe failed: " + child.readAllStandardError().toStdString());
    // probeTransfer() prints two numbers with one space between: "5120 20000" becomes 5120 KiB and
    // 20000 rows. Anything else the child wrote to stdout would change the field count or the
    // figures.
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        throw std::runtime_error("the " + mode.toStdString() + " probe said nothing");
    return {fields[0].toDouble(), fields[1].toLongLong()};
}

// The numeric counterpart of tick(), for the baseline's filter statement. `rows` must not exceed
// the size of btBounds, as the index is not checked here.
QList<FilterRange> ranges(int rows)
{
    QList<FilterRange> result;
    for (int k = 0; k < rows; ++k)
        result.append({btBounds[k].row, btBounds[k].fromValue, btBounds[k].toValue});
    return result;
}


} // namespace

// Prints one line of three fields: names listed, peak KiB, resident KiB. The sizes are read while
// the Program is still alive, so its lists and windows are counted.
int probeStartUp(const DatabaseTarget &target)
{
    Program program(target);
    std::printf("%lld %.0f %.0f\n", qlonglong(program.listed()), statusKiB("VmHWM:"), statusKiB("VmRSS:"));
    return 0;
}

// Any mode other than "export" is taken as an import. The order matters: open the connection,
// reset the peak, note the idle size, do the transfer, and read the peak before anything else
// allocates.
int probeTransfer(const QString &mode, const DatabaseTarget &target, const QString &file)
{
    const Category &bt = category(QStringLiteral("BT"));
    Catalogue catalogue(AliasConfig::allTo(target));
    // The connection open and its driver loaded, as an idle program has them.
    if (!catalogue.tableExists(bt))
        throw std::runtime_error("no table " + bt.table.toStdString());
    // Drops the peak reached while starting and loading the driver; otherwise a start-up peak
    // higher than the transfer's would be reported as the transfer's.
    freshPeak();
    const double idle = statusKiB("VmRSS:");
    qsizetype rows = 0;
    if (mode == QStringLiteral("export")) {
        // The callback overwrites `rows` on each report, so the last count reported is the one
        // printed.
        cataloguetool::exportFile(catalogue, {&bt, file}, csv::Dialect::standard(),
                                  [&](qsizetype written) { rows = written; });
    } else {
        cataloguetool::ImportJob job;
        job.format = cataloguetool::ImportJob::Format::Csv;
        job.files.append({&bt, file});
        const ImportOutcome outcome = cataloguetool::runImport(catalogue, job);
        // value(0) yields a default summary instead of failing on an empty list, so an import
        // without summaries does not index out of range here.
        rows = outcome.summaries.value(0).written;
    }
    const double peak = statusKiB("VmHWM:");
    std::printf("%.0f %lld\n", peak - idle, qlonglong(rows));
    return 0;
}

QList<Result> measure(const QString &engine, const DatabaseTarget &target, const DatabaseTarget &empty,
                      qsizetype parts, bool filled, const Options &options)
{
    std::fprintf(stderr, "%s, %lld parts per table\n", qPrintable(engine), qlonglong(parts));
    bool ready = filled;
    if (ready) {
        // A marker outlives a PostgreSQL server that bench/run.sh started for an earlier run.
        try {
            Baseline::open(target)->readNames(statements::tableProbe(categories().first()));
            Baseline::open(empty)->readNames(statements::tableProbe(categories().first()));
        } catch (const std::exception &) {
            ready = false;
        }
    }
    if (!ready)
        prepare(target, empty, parts);
    // The search's writes without its index go, on PostgreSQL, to a copy of
    // the catalogue made before anything connects to it, written by turns
    // with the catalogue; dropped again when the cases are over.
    struct Copy {
        std::optional<DatabaseTarget> target;
        ~Copy()
        {
            try {
                if (target)
                    dropPostgresDatabase(*target);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "the copy %s stays: %s\n", qPrintable(target->database), e.what());
            }
        }
    } withoutIndex;
    if (target.driver == DatabaseTarget::Driver::PostgreSQL && !options.plotOnly && parts >= 1000)
        withoutIndex.target = postgresCopy(target, QStringLiteral("_bez_indexu"));
    const int runs = options.runs;
    std::unique_ptr<Baseline> base = Baseline::open(target);
    const Category &bt = category(QStringLiteral("BT"));
    const Category &oa = category(QStringLiteral("OA"));
    const bool postgres = target.driver == DatabaseTarget::Driver::PostgreSQL;
    const QString refreshTarget = postgres ? QStringLiteral("≤ 1.3×") : QStringLiteral("≤ 1.15×");
    QMap<QString, QString> targets;
    Timings t(options.verbose);
    t.countRoundTrips(options.roundTrips);
    QList<Result> sortMemory;

    if (options.searchOnly) {
        Program program(target);
        measureSearch(program, *base, t, targets, runs, parts, withoutIndex.target);
        return t.results(engine, parts, targets);
    }
    if (options.plotOnly) {
        Program program(target);
        measurePlot(program, *base, t, targets, runs);
        return t.results(engine, parts, targets);
    }

    // Start-up: the windows with their five lists, against the five lists
    // read by the C API plus the same windows over empty tables.
    const QString startUp = QStringLiteral("start-up, five lists");
    targets[startUp] = QStringLiteral("≤ 1.3×");
    t.handler(startUp);
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<Program> program;
        std::unique_ptr<Program> window;
        qsizetype read = 0;
        t.pair(run, startUp, [&] { program = std::make_unique<Program>(target); },
               [&] {
                   read = 0;
                   for (const Category &c : categories())
                       read += base->readNames(statements::defaultList(c, statements::initialSelection(c)));
                   window = std::make_unique<Program>(empty);
               });
        t.listed(startUp, program->listed());
        if (program->listed() != read)
            throw std::runtime_error("start-up listed other names than the baseline read");
    }

    Program program(target);
    std::fprintf(stderr, "  lists read through the engine's own client library: %s\n",
                 program.catalogue.readsNatively(bt) ? "yes" : "no, through Qt's driver");
    CategoryTab *btTab = program.tab(bt);
    auto *btList = child<QListView>(btTab, QStringLiteral("DBListBox1"));
    auto *btMemo = child<QPlainTextEdit>(btTab, QStringLiteral("Memo1"));
    program.showTab(bt);

    const QString reload = QStringLiteral("„Načíst“ on BT");
    targets[reload] = refreshTarget;
    t.handler(reload);
    for (int run = 0; run < runs; ++run) {
        t.pair(run, reload, [&] { child<QPushButton>(btTab, QStringLiteral("btnNactiBT"))->click(); settle(); },
               [&] { base->readNames(statements::defaultList(bt, btTab->selection())); });
    }
    t.listed(reload, btTab->names().count());

    // The same read into a list that no view shows: the store's share alone.
    const QString storeOnly = QStringLiteral("  the store's refresh alone, no view");
    targets[storeOnly] = QString();
    t.unwatched(storeOnly);
    NameList unseen;
    for (int run = 0; run < runs; ++run) {
        const Statement s = statements::defaultList(bt, btTab->selection());
        t.pair(run, storeOnly, [&] { program.catalogue.refreshNames(bt, s, unseen); },
               [&] { base->readNames(s); });
    }
    t.listed(storeOnly, unseen.count());

    // The parameter table of the whole BT list. Opening it, up to its first
    // screen drawn, is timed against the list's own refill, "Načíst", in the
    // same run (not against the C API); then "Načíst" while the table is
    // shown, and a sort by Uce max, which reads that column for every listed
    // name, each against the C API reading the same rows.
    TableWindow *table = program.windows->tableWindows[bt.index()];
    const QString openTable = QStringLiteral("table window opened, against „Načíst“");
    targets[openTable] = QStringLiteral("≤ 1.5×");
    for (int run = 0; run < runs; ++run) {
        table->hide();
        settle();
        const double refill = timed([&] {
            child<QPushButton>(btTab, QStringLiteral("btnNactiBT"))->click();
            settle();
        });
        const Measured open = t.program([&] {
            child<QPushButton>(btTab, QStringLiteral("btnTabulkaBT"))->click();
            settle();
            table->view()->viewport()->repaint();
        });
        t.add(openTable, open, Measured{refill});
        if (btTab->names().count() > 0 && table->model().index(0, 1).data().toString().isEmpty())
            throw std::runtime_error("the table showed no values");
    }
    t.listed(openTable, table->model().rowCount());

    const QString shownRefill = QStringLiteral("„Načíst“ on BT, table shown");
    targets[shownRefill] = refreshTarget;
    t.handler(shownRefill);
    for (int run = 0; run < runs; ++run) {
        t.pair(run, shownRefill, [&] { child<QPushButton>(btTab, QStringLiteral("btnNactiBT"))->click(); settle(); },
               [&] { base->readNames(statements::defaultList(bt, btTab->selection())); });
    }
    t.listed(shownRefill, btTab->names().count());

    // Sorting runs off the GUI thread: the click returns at once, and the
    // figure is the time from the click to the first paint of the sorted
    // table. Uce max reads that column for every listed name, against the
    // C API reading the same rows; the name needs no read, and the
    // description is read and ordered as Czech text.
    const auto sortedPaint = [&](int column, Qt::SortOrder order) {
        table->sortBy(column, order);
        while (table->isSorting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (table->model().sortColumn() != column || table->model().sortOrder() != order)
            throw std::runtime_error("the table was not sorted");
        table->view()->viewport()->repaint();
    };
    const int uceMax = 1;
    const int description = table->model().columnCount() - 1;
    struct SortCase {
        QString name;
        int column;
        std::optional<Statement> read;
    };
    const QList<SortCase> sortCases{
        {QStringLiteral("table sorted by Uce max, to the sorted paint"), uceMax,
         statements::listedColumns(bt, *btTab->listedRows(), {bt.filterRows().first()})},
        {QStringLiteral("table sorted by name (Czech collation)"), 0, std::nullopt},
        {QStringLiteral("table sorted by Popis (Czech collation)"), description,
         statements::listedColumns(bt, *btTab->listedRows(), {*bt.column(DescriptionColumn)})},
    };
    for (const SortCase &sc : sortCases) {
        targets[sc.name] = QString();
        for (int run = 0; run < runs; ++run) {
            const Qt::SortOrder order = run % 2 ? Qt::DescendingOrder : Qt::AscendingOrder;
            table->sortBy(-1);
            settle();
            if (sc.read)
                t.pair(run, sc.name, [&] { sortedPaint(sc.column, order); }, [&] { base->readNames(*sc.read); });
            else
                t.add(sc.name, t.program([&] { sortedPaint(sc.column, order); }), Measured{});
        }
        t.listed(sc.name, table->model().rowCount());
        // What the sort holds at its peak (the column read, the keys, the
        // order), above what the program held before it: a fresh peak from
        // here on (Linux's clear_refs), against the resident size now. What
        // the earlier runs freed goes back to the system first, or the sort
        // would reuse it unseen and measure nothing.
        table->sortBy(-1);
        settle();
        if (freshPeak()) {
            const double before = statusKiB("VmRSS:");
            sortedPaint(sc.column, Qt::AscendingOrder);
            const double peak = statusKiB("VmHWM:");
            const qsizetype listed = table->model().rowCount();
            if (listed > 0)
                sortMemory.append({QString(), parts, sc.name + QStringLiteral(": peak memory per listed name, bytes"),
                                   listed, (peak - before) * 1024.0 / double(listed), 0, QString()});
        }
    }
    table->sortBy(-1);
    table->hide();
    settle();

    for (const int rows : {1, 3, 5}) {
        const QString name = QStringLiteral("„Třídit“ on BT, %1 ticked").arg(rows);
        targets[name] = refreshTarget;
        t.handler(name);
        tick(btTab, bt, rows);
        for (int run = 0; run < runs; ++run) {
            t.pair(run, name, [&] { child<QPushButton>(btTab, QStringLiteral("btnTriditBT"))->click(); settle(); },
                   [&] { base->readNames(statements::filter(bt, ranges(rows), btTab->selection())); });
        }
        t.listed(name, btTab->names().count());
    }
    tick(btTab, bt, 0);

    // The OA usage selector between two usages: each change refills the list.
    const QString subType = QStringLiteral("OA usage selector change");
    targets[subType] = refreshTarget;
    t.handler(subType);
    program.showTab(oa);
    CategoryTab *oaTab = program.tab(oa);
    auto *usage = child<QComboBox>(oaTab, QStringLiteral("ComboBox1OA"));
    for (int run = 0; run < runs; ++run) {
        const int next = usage->currentIndex() == 4 ? 2 : 4;
        statements::Selection selection = oaTab->selection();
        selection[0] = next;
        t.pair(run, subType, [&] { usage->setCurrentIndex(next); settle(); },
               [&] { base->readNames(statements::defaultList(oa, selection)); });
    }
    t.listed(subType, oaTab->names().count());

    // A click on a name with "Popis:" ticked, to its description shown.
    program.showTab(bt);
    child<QPushButton>(btTab, QStringLiteral("btnNactiBT"))->click();
    settle();
    child<QCheckBox>(btTab, QStringLiteral("CheckBoxPopisBT"))->setChecked(true);
    const QString click = QStringLiteral("click to description shown");
    targets[click] = QStringLiteral("≤ 5 ms");
    const QString duplicate = QStringLiteral("duplicate check (add dialog)");
    targets[duplicate] = QStringLiteral("≤ 1 ms");
    t.handler(click);
    t.unwatched(duplicate);
    const int listedBt = int(btTab->names().count());
    for (int run = 0; run < runs && listedBt > 0; ++run) {
        const int row = int((qint64(run) * 7919 + listedBt / 2) % listedBt);
        const QString name = btTab->names().name(row);
        const QModelIndex index = btList->model()->index(row, 0);
        btList->scrollTo(index);
        btMemo->clear();
        settle();
        const QPoint place = btList->visualRect(index).center();
        t.pair(run, click, [&] { QTest::mouseClick(btList->viewport(), Qt::LeftButton, {}, place); settle(); },
               [&] { base->lookup(statements::description(bt, name)); });
        if (btMemo->toPlainText().isEmpty())
            throw std::runtime_error("the click showed no description");
        // The add dialog's check, word for word: is the typed name stored?
        t.pair(run, duplicate, [&] { program.catalogue.firstValue(bt, statements::storedName(bt, name)); },
               [&] { base->lookup(statements::storedName(bt, name)); });
    }
    child<QCheckBox>(btTab, QStringLiteral("CheckBoxPopisBT"))->setChecked(false);

    // An add, a change and a delete of one new part each run, through the
    // dialogs and the tab; the baseline writes another part the same way and
    // reads the list again where the program refills it.
    const QString add = QStringLiteral("add (dialog, list refilled)");
    const QString change = QStringLiteral("change (dialog)");
    const QString remove = QStringLiteral("delete (confirmed, list refilled)");
    AddDialog *addDialog = program.windows->addDialogs[bt.index()];
    ChangeDialog *changeDialog = program.windows->changeDialogs[bt.index()];
    for (const QString &name : {add, change, remove})
        t.handler(name);
    for (int run = 0; run < runs; ++run) {
        const QVariantList ours = cataloguetool::syntheticPart(bt, parts + 2 * run, parts);
        const QVariantList theirs = cataloguetool::syntheticPart(bt, parts + 2 * run + 1, parts);
        const QString ourName = ours[bt.nameIndex()].toString();
        const QString theirName = theirs[bt.nameIndex()].toString();
        QVariantList changed = theirs;
        changed.removeAt(bt.nameIndex());
        changed[0] = changed[0].toDouble() + 1;

        addDialog->showAndRaise();
        settle();
        child<QLineEdit>(addDialog, QStringLiteral("Edit1BT"))->setText(ourName);
        for (int box = 2; box <= 6; ++box)
            child<QLineEdit>(addDialog, QStringLiteral("Edit%1BT").arg(box))->setText(QStringLiteral("10"));
        t.pair(run, add, [&] { child<QPushButton>(addDialog, QStringLiteral("btnPridejBT"))->click(); settle(); },
               [&] {
                   base->execute(statements::insert(bt, theirs));
                   base->readNames(statements::defaultList(bt, btTab->selection()));
               });
        if (!btTab->names().stringList().contains(ourName))
            throw std::runtime_error("the add dialog added nothing");
        addDialog->hide();

        changeDialog->openFor(ourName);
        settle();
        child<QLineEdit>(changeDialog, QStringLiteral("Edit2BT"))->setText(QStringLiteral("11"));
        t.pair(run, change, [&] { child<QPushButton>(changeDialog, QStringLiteral("btnZmenBT"))->click(); settle(); },
               [&] { base->execute(statements::update(bt, changed, theirName)); });
        changeDialog->hide();

        selectRow(btList, rowOf(btTab->names(), ourName));
        t.pair(run, remove,
               [&] {
                   confirmWhenAsked();
                   child<QPushButton>(btTab, QStringLiteral("btnSmazBT"))->click();
                   settle();
               },
               [&] {
                   base->execute(statements::remove(bt, theirName));
                   base->readNames(statements::defaultList(bt, btTab->selection()));
               });
        if (btTab->names().stringList().contains(ourName))
            throw std::runtime_error("the delete removed nothing");
    }
    t.listed(add, btTab->names().count());
    t.listed(remove, btTab->names().count());

    measurePlot(program, *base, t, targets, runs);
    measureSearch(program, *base, t, targets, runs, parts, withoutIndex.target);

    QList<Result> results = t.results(engine, parts, targets);
    for (Result &r : sortMemory) {
        r.engine = engine;
        results.append(r);
    }

    // Memory in fresh processes: the program's start-up over the full tables
    // against the same over empty ones.
    const Memory full = probe(target);
    const Memory none = probe(empty);
    if (full.names > 0) {
        results.append({engine, parts, QStringLiteral("peak memory per listed name, bytes"), full.names,
                        (full.peakKiB - none.peakKiB) * 1024.0 / double(full.names), 0, QStringLiteral("≤ 32")});
        results.append({engine, parts, QStringLiteral("resident memory per listed name, bytes"), full.names,
                        (full.residentKiB - none.residentKiB) * 1024.0 / double(full.names), 0, QString()});
    }
    // The "Soubor" menu's CSV export of the whole BT table, and its import
    // into a catalogue with empty tables, each run's peak above the idle
    // process: neither may grow with the table.
    if (options.transferMemory) {
        QTemporaryDir files;
        const QString file = files.filePath(QStringLiteral("bt.csv"));
        DatabaseTarget into = empty;
        if (postgres)
            into.database = empty.database + QStringLiteral("_import");
        else
            into.path = files.filePath(QStringLiteral("import.sqlite"));
        createEmpty(into);
        const TransferPeak exported = transferPeak(QStringLiteral("export"), target, file);
        const TransferPeak imported = transferPeak(QStringLiteral("import"), into, file);
        // Every row exported is imported: a kept catalogue may hold a part or
        // two more than it was filled with (the history's bench adds one).
        if (imported.rows != exported.rows || exported.rows < parts)
            throw std::runtime_error("the import wrote " + std::to_string(imported.rows) + " of "
                                     + std::to_string(exported.rows) + " rows exported (" + std::to_string(parts)
                                     + " filled)");
        results.append({engine, parts, QStringLiteral("CSV export of BT: peak memory above idle, MiB"), exported.rows,
                        exported.kib / 1024, 0, QStringLiteral("< 64")});
        results.append({engine, parts, QStringLiteral("CSV import of BT: peak memory above idle, MiB"), imported.rows,
                        imported.kib / 1024, 0, QStringLiteral("< 64")});
        if (postgres) {
            DatabaseTarget first = target;
            first.database = qEnvironmentVariable("PARTANEX_TEST_PG_DATABASE");
            Baseline::open(first)->run(QStringLiteral("DROP DATABASE IF EXISTS ") + into.database);
        }
    }
    std::fprintf(stderr, "  plan of the description lookup: %s\n",
                 qPrintable(base->plan(statements::description(bt, QStringLiteral("BC000001")))));
    return results;
}

// Decides cell by cell what a result can show: a value that was not measured, marked by a negative
// number or a baseline of 0, becomes an empty cell, so all rows keep the same columns.
void printTable(const QList<Result> &results, int runs)
{
    // One counted result is enough to add the round-trip column to the header and to all rows;
    // those without a count leave it blank.
    const bool trips = std::any_of(results.begin(), results.end(), [](const Result &r) { return r.trips >= 0; });
    std::printf("\nMedians of %d runs, the lowest and highest beside them; program and C API in turn, in one "
                "process. The stall is the longest the GUI thread went without turning its event loop in a run "
                "(median / longest of the runs).\n\n",
                runs);
    std::printf("| engine | parts per table | case | names | Partanex | min–max | C API | min–max | ratio | target "
                "| GUI stall, ms | stall target |%s\n",
                trips ? " round trips, Partanex / C API |" : "");
    std::printf("|---|---:|---|---:|---:|---:|---:|---:|---:|---|---:|---|%s\n", trips ? "---:|" : "");
    // A highest value of 0 means there were no runs to spread over, and the cell stays empty.
    const auto spread = [](double low, double high) {
        return high > 0 ? QString::number(low, 'f', 2) + QStringLiteral("–") + QString::number(high, 'f', 2)
                        : QString();
    };
    for (const Result &r : results) {
        const QString listed = r.listed >= 0 ? QLocale::c().toString(qlonglong(r.listed)) : QStringLiteral("");
        // The unit is chosen by the case's name. A name containing "memory" or "round trips" gets
        // one decimal, no "ms" and no spread, so 40.96 prints as 41.0; renaming such a case can
        // change how its figure is shown.
        const bool unitless = r.name.contains(QStringLiteral("memory")) || r.name.contains(QStringLiteral("round trips"));
        const QString ours = unitless ? QString::number(r.program, 'f', 1) : QString::number(r.program, 'f', 2) + QStringLiteral(" ms");
        const QString theirs = r.baseline > 0 ? QString::number(r.baseline, 'f', 2) + QStringLiteral(" ms") : QString();
        // Tested first because the baseline is the divisor.
        const QString ratio = r.baseline > 0 ? QString::number(r.program / r.baseline, 'f', 2) + QStringLiteral("×") : QString();
        const QString stall = r.stall >= 0 ? QString::number(r.stall, 'f', 1) + QStringLiteral(" / ")
                                                 + QString::number(r.stallMax, 'f', 1)
                                           : QString();
        QString roundTrips;
        // A dash stands for a baseline whose trips were not counted, as in "12 / –".
        if (r.trips >= 0)
            roundTrips = QString::number(r.trips, 'f', 0) + QStringLiteral(" / ")
                         + (r.baselineTrips >= 0 ? QString::number(r.baselineTrips, 'f', 0) : QStringLiteral("–"));
        // The optional last cell brings its own closing bar, so without round trips the row ends
        // after twelve cells. The qPrintable() pointers refer to temporaries that live until the
        // end of this statement, so they must not be stored and printed later.
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |%s\n", qPrintable(r.engine),
                    qPrintable(QLocale::c().toString(qlonglong(r.parts))), qPrintable(r.name), qPrintable(listed),
                    qPrintable(ours), qPrintable(unitless ? QString() : spread(r.programMin, r.programMax)),
                    qPrintable(theirs), qPrintable(r.baseline > 0 ? spread(r.baselineMin, r.baselineMax) : QString()),
                    qPrintable(ratio), qPrintable(r.target), qPrintable(stall), qPrintable(r.stallTarget),
                    trips ? qPrintable(QStringLiteral(" ") + roundTrips + QStringLiteral(" |")) : "");
    }
    std::fflush(stdout);
}

} // namespace partanex::bench
