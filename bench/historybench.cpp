/*
 * Measures what the change history adds to a user's add, change and delete, and checks under
 * concurrent use that the history and the table agree. measureHistory() runs the same dialog work
 * in freshly started programs, with the history table in place and with it renamed away, and files
 * the second figure as the baseline. It then times the history window on a part with 1,000 records
 * against a read through the C API. soak() lets several threads, each with a catalogue of its own,
 * work on a few shared names, then replays the records and compares the outcome with the table.
 * Each desk's tally is read only after its thread has been joined.
 */
#include "historybench.h"

#include "baseline.h"
#include "benchsupport.h"

#include "adddialog.h"
#include "cataloguecreation.h"
#include "categorytab.h"
#include "changedialog.h"
#include "fillcommand.h"
#include "historystatements.h"
#include "historywindow.h"
#include "namelist.h"
#include "storeerror.h"
#include "windows.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace partanex::bench {

namespace {

// The figures of one round through the dialogs. Each is taken with Timings::program(), so stall
// and round trips come with the time.
struct WriteTimes {
    Measured add;
    Measured open;
    Measured change;
    Measured changeAgain;
    Measured remove;
};

// An add through the add dialog (the list refilled), a change through the
// change dialog, and the delete of that part through the tab, as in the
// catalogue's own bench.
WriteTimes writeOnce(Timings &t, Program &program, const Category &bt, qsizetype parts, qsizetype index)
{
    // The index lies beyond `parts` and differs for each call: with 10,000 parts and index 3 it is
    // 11,003. Each round thus adds a part of its own instead of running into the one before.
    const QVariantList part = cataloguetool::syntheticPart(bt, parts + 1000 + index, parts);
    const QString name = part[bt.nameIndex()].toString();
    CategoryTab *tab = program.tab(bt);
    AddDialog *add = program.windows->addDialogs[bt.index()];
    ChangeDialog *change = program.windows->changeDialogs[bt.index()];
    WriteTimes times;

    add->showAndRaise();
    settle();
    // The boxes are filled before the clock starts; only the click and the refilled list it leads
    // to are timed.
    child<QLineEdit>(add, QStringLiteral("Edit1BT"))->setText(name);
    for (int box = 2; box <= 6; ++box)
        child<QLineEdit>(add, QStringLiteral("Edit%1BT").arg(box))->setText(QStringLiteral("10"));
    times.add = t.program([&] {
        child<QPushButton>(add, QStringLiteral("btnPridejBT"))->click();
        settle();
    });
    add->hide();

    // The first save of a run, then another: on PostgreSQL a connection
    // prepares the recorded change at its first save and reuses the plan.
    for (Measured *time : {&times.change, &times.changeAgain}) {
        // Only the first opening is timed. Both saves need the dialog opened afresh, because it
        // was hidden after the last one and must load the part's current values.
        if (time == &times.change) {
            // The dialog opened on the part: its fields read, and with the
            // history the save's statement prepared.
            times.open = t.program([&] {
                change->openFor(name);
                settle();
            });
        } else {
            change->openFor(name);
            settle();
        }
        // The add wrote 10, so 11 and then 12 make each save a real change of the part.
        child<QLineEdit>(change, QStringLiteral("Edit2BT"))->setText(time == &times.change ? QStringLiteral("11")
                                                                                            : QStringLiteral("12"));
        *time = t.program([&] {
            child<QPushButton>(change, QStringLiteral("btnZmenBT"))->click();
            settle();
        });
        change->hide();
    }

    // The row is looked up only now, in the list as the add and the changes left it. rowOf()
    // throws if the add never reached the list.
    selectRow(child<QListView>(tab, QStringLiteral("DBListBox1")), rowOf(tab->names(), name));
    times.remove = t.program([&] {
        // Must come before the click: the answer has to be waiting when the confirmation box
        // opens.
        confirmWhenAsked();
        child<QPushButton>(tab, QStringLiteral("btnSmazBT"))->click();
        settle();
    });
    // A delete that did nothing would be timed as a very fast one, so the name must be gone from
    // the list before the times are returned.
    if (tab->names().stringList().contains(name))
        throw std::runtime_error("the delete removed nothing");
    return times;
}

// Creates the history table for the category if the catalogue has none and leaves an existing one,
// with its records, as it is.
void ensureHistory(const DatabaseTarget &target, const Category &c)
{
    Catalogue catalogue(AliasConfig::allTo(target));
    if (catalogue.historyTableExists(c))
        return;
    Catalogue::Transaction t(catalogue, c);
    catalogue.createHistory(c);
    t.commit();
}

} // namespace

QList<Result> measureHistory(const QString &engine, const DatabaseTarget &target, qsizetype parts,
                             const Options &options)
{
    std::fprintf(stderr, "%s, %lld parts per table: the change history\n", qPrintable(engine), qlonglong(parts));
    const Category &bt = category(QStringLiteral("BT"));
    // Must come before the runs below, which rename this table; without it the first rename would
    // fail.
    ensureHistory(target, bt);
    // Besides the C API reads of the last case, this connection renames the history table while no
    // measured program is running.
    std::unique_ptr<Baseline> base = Baseline::open(target);
    Timings t(options.verbose);
    t.countRoundTrips(options.roundTrips);
    QMap<QString, QString> targets;
    const QString add = QStringLiteral("add, with the history against without (dialog, list refilled)");
    const QString opened = QStringLiteral("change dialog opened on a part, with the history against without");
    const QString change = QStringLiteral("change with its stale-save check, against without (dialog, first save)");
    const QString changeAgain = QStringLiteral("change with its stale-save check, against without (dialog, next save)");
    const QString remove = QStringLiteral("delete, with the history against without (confirmed, list refilled)");
    for (const QString &name : {add, change, changeAgain, remove}) {
        // Marks the stall as the handler's own time, so it is shown with "(handler)" in place of
        // the usual limit of 100 ms.
        targets[name] = QStringLiteral("≤ 1.2×");
        // The dialogs' and the tab's own handlers.
        t.handler(name);
    }
    targets[opened] = QStringLiteral("reported");
    t.handler(opened);

    // Without the history: its table set aside, so that a program started
    // now finds none and runs the Parts' own statements.
    const QString aside = QStringLiteral("ALTER TABLE Historie RENAME TO Historie_stranou");
    const QString back = QStringLiteral("ALTER TABLE Historie_stranou RENAME TO Historie");
    // Counts on across both variants and all runs, so that each round adds a name not used before.
    qsizetype index = 0;
    // A round of both first, not counted: the first program of the process
    // loads the drivers and the plugins and warms what every later one
    // finds warm, and would otherwise always be the first run's with the
    // history.
    for (int run = -1; run < options.runs; ++run) {
        WriteTimes with;
        WriteTimes without;
        // The order swaps each run. Run 0 goes with, without; run 1 goes without, with. For run -1
        // the remainder is -1, not 1, which is why the second test is against 0; that round goes
        // without, with.
        for (const bool recorded : {run % 2 == 0, run % 2 != 0}) {
            if (!recorded)
                base->run(aside);
            try {
                // Lives only inside the try block, so the program is gone before the table is
                // renamed back, on success and on an exception alike.
                Program program(target);
                program.showTab(bt);
                (recorded ? with : without) = writeOnce(t, program, bt, parts, index++);
            } catch (...) {
                // The table must get its name back even when a round fails. Otherwise the
                // catalogue would stay without its history, and the next ensureHistory() would
                // create an empty one beside the records set aside.
                if (!recorded)
                    base->run(back);
                throw;
            }
            if (!recorded)
                base->run(back);
        }
        if (run < 0)
            continue;
        // Here both figures come from the program: the one with the history stands as program, the
        // one without as baseline. Timings keeps the stall of the first only.
        t.add(add, with.add, without.add);
        t.add(opened, with.open, without.open);
        t.add(change, with.change, without.change);
        t.add(changeAgain, with.changeAgain, without.changeAgain);
        t.add(remove, with.remove, without.remove);
    }

    // A part with 1,000 records: its history window opened, to its first
    // screen drawn, against the same records read through the C API.
    const QString open = QStringLiteral("history of a part with 1,000 records opened (first page on screen)");
    targets[open] = QStringLiteral("≤ 50 ms");
    Program program(target);
    const QString name = QStringLiteral("BCHIST0001");
    Catalogue &catalogue = program.catalogue;
    // A target measured before already has the part with its records, and building it again would
    // add to them.
    if (!catalogue.partRow(bt, name)) {
        Catalogue::Transaction transaction(catalogue, bt);
        QVariantList part = cataloguetool::syntheticPart(bt, 0, parts);
        part[bt.nameIndex()] = name;
        part[bt.columnNames().indexOf(QStringLiteral("Polarita"))] = QStringLiteral("NPN");
        catalogue.addPart(bt, part);
        // One add and 999 changes make the 1,000 records. The value runs from 11 to 1009, so each
        // change differs from the one before.
        for (int i = 1; i < 1000; ++i) {
            part[1] = 10.0 + i;
            QVariantList values = part;
            // The name is passed separately, so the changed values must come without the name's
            // column.
            values.removeAt(bt.nameIndex());
            catalogue.changePart(bt, name, values);
        }
        // All the writes share one commit, so the check above cannot later find a part with only
        // some of its records.
        transaction.commit();
    }
    program.showTab(bt);
    // The part was written through the catalogue, not through a dialog, so the list is loaded
    // again before the name is looked up in it.
    child<QPushButton>(program.tab(bt), QStringLiteral("btnNactiBT"))->click();
    settle();
    CategoryTab *tab = program.tab(bt);
    selectRow(child<QListView>(tab, QStringLiteral("DBListBox1")), rowOf(tab->names(), name));
    HistoryWindow *window = program.windows->historyWindows[bt.index()];
    const Statement records = historystatements::nameRecords(bt.table, name, 0);
    for (int run = 0; run < options.runs; ++run) {
        // Hidden and settled outside the clock, so that each run times a real opening and not a
        // click on a window already shown.
        window->hide();
        settle();
        t.pair(run, open,
               [&] {
                   child<QPushButton>(tab, QStringLiteral("btnHistorieBT"))->click();
                   settle();
                   // repaint() draws at once, where update() would only queue the drawing, so the
                   // first screen is certain to fall within the time.
                   window->view()->viewport()->repaint();
               },
               [&] { base->readNames(records); });
        // The window reads a part's story a page at a time: the first page
        // on screen is what the user waits for.
        const QAbstractItemModel *model = window->view()->model();
        // Fewer than 1,000 rows are fine as long as the model can fetch more; a short list with
        // nothing left to read means that records are absent.
        if (model->rowCount() < 1000 && !model->canFetchMore({}))
            throw std::runtime_error("the history window shows fewer than 1,000 records and no more to read");
    }
    // This is the number of rows the model has loaded after the last run, which may be the first
    // page only and not all 1,000.
    t.listed(open, window->view()->model()->rowCount());

    // With --delayed the round trips of each save are counted beside its
    // time: the check must add none to a change (it is part of the write).
    QList<Result> results = t.results(engine, parts, targets);
    return results;
}

namespace {

// One desk's tally.
struct Tally {
    // The maps are keyed by the operation's name. An attempt counted here must end in exactly one
    // of the four outcomes below, which soak() checks by adding them up.
    QMap<QString, int> tried;
    QMap<QString, int> done;
    QMap<QString, int> refused;   // refused with its reason: who changed the part when, or the engine's message
    QMap<QString, int> nothing;   // nothing to do: no such part, nothing to undo, the version current already
    QStringList lost;             // failures without a reason: none may happen
    int records = 0;              // records the desk's writes must have made
    // Ties the desk to its records: soak() counts the records that carry this session and compares
    // them with `records`.
    QString session;
};

const QStringList &soakNames()
{
    // Built once, SOAK00 to SOAK15, and only read afterwards; C++ guarantees that the first call
    // initialises it once even when several threads arrive together. So few names make the desks
    // meet on the same parts.
    static const QStringList names = [] {
        QStringList n;
        for (int i = 0; i < 16; ++i)
            n.append(QStringLiteral("SOAK%1").arg(i, 2, 10, QLatin1Char('0')));
        return n;
    }();
    return names;
}

// Only the name and the first value vary, so two versions of a part differ in that value alone.
PartRow soakPart(const QString &name, double value)
{
    return {name, value, 300.0, 0.1, 0.5, 110.0, QStringLiteral("soak"), QStringLiteral("NPN")};
}

// One desk's work until `until` milliseconds have passed, with a catalogue of its own. The seed
// fixes the desk's draws, but not how the desks interleave. It also spaces the values: seed 1000
// counts up from 1,000,000,000 and seed 1001 from 1,001,000,000, so desks do not write equal
// values within a million writes.
void deskLoop(const AliasConfig &config, const Category &c, qint64 until, quint32 seed, Tally &tally)
{
    Catalogue catalogue(config);
    tally.session = catalogue.session();
    QRandomGenerator random(seed);
    QElapsedTimer clock;
    clock.start();
    const QStringList &names = soakNames();
    // Every value a desk writes is new, so that every change is a change.
    double next = seed * 1e6;
    while (clock.elapsed() < until) {
        const QString name = names[int(random.bounded(quint32(names.size())))];
        // A draw from 0 to 99 gives 20% adds, 35% changes and 15% each of deletes, undos and
        // restores: 54 is still a change, 55 a delete.
        const int kind = int(random.bounded(100u));
        const QString op = kind < 20 ? QStringLiteral("add")
                           : kind < 55 ? QStringLiteral("change")
                           : kind < 70 ? QStringLiteral("delete")
                           : kind < 85 ? QStringLiteral("undo")
                                       : QStringLiteral("restore");
        // Counted before the work starts, so each way out below, the `continue` ones included, has
        // to record an outcome first.
        ++tally.tried[op];
        try {
            using Status = Catalogue::WriteOutcome::Status;
            if (op == QStringLiteral("add")) {
                try {
                    catalogue.addPart(c, soakPart(name, ++next));
                    ++tally.done[op];
                    ++tally.records;
                } catch (const StoreError &e) {
                    // The name being there already is an expected refusal. Any other store error
                    // goes on to the handlers at the end of the loop.
                    if (e.kind() != StoreError::Kind::UniqueViolation)
                        throw;
                    ++tally.refused[op];
                }
            } else if (op == QStringLiteral("change")) {
                // The dialog's load, a moment of typing, and the save.
                const std::optional<PartRow> loaded = catalogue.partRow(c, name);
                if (!loaded) {
                    ++tally.nothing[op];
                    continue;
                }
                // A pause of 0 to 2.999 ms between load and save gives other desks time to change
                // the part, so that the stale-save check has something to catch.
                QThread::usleep(random.bounded(3000u));
                QVariantList values = *loaded;
                values.removeAt(c.nameIndex());
                // With the name taken out, index 0 is the value that soakPart() varies.
                values[0] = ++next;
                // The row as loaded goes along, so that the save can be refused if the part has
                // changed since.
                const Catalogue::WriteOutcome o = catalogue.changePartIf(c, *loaded, values);
                if (o.status == Status::Done) {
                    ++tally.done[op];
                    ++tally.records;
                } else if (o.latest) {
                    // `latest` holds the record that explains the refusal; a refusal without it
                    // counts as lost, as the user could not be told who was first.
                    ++tally.refused[op];  // the dialog names who and when
                } else {
                    tally.lost.append(QStringLiteral("change of %1 refused without a record of who").arg(name));
                }
            } else if (op == QStringLiteral("delete")) {
                const int rows = catalogue.removePart(c, name);
                ++(rows > 0 ? tally.done[op] : tally.nothing[op]);
                // Each removed row must have left a record; with 0 rows nothing is added here and
                // the attempt counts as nothing to do.
                tally.records += rows;
            } else if (op == QStringLiteral("undo")) {
                const Catalogue::UndoOutcome o = catalogue.undo(c);
                if (o.status == Catalogue::UndoOutcome::Status::Done) {
                    ++tally.done[op];
                    ++tally.records;
                } else if (o.status == Catalogue::UndoOutcome::Status::Nothing) {
                    ++tally.nothing[op];
                } else if (!o.message.isEmpty()) {
                    ++tally.refused[op];
                } else {
                    tally.lost.append(QStringLiteral("undo refused without a message"));
                }
            } else {
                // A version from the part's history, over the part as read.
                const QList<HistoryRecord> records = catalogue.partHistory(c, name);
                QList<PartRow> versions;
                for (const HistoryRecord &r : records) {
                    // The state after the change is the version. A delete has none, so there the
                    // row it removed is taken.
                    if (r.after)
                        versions.append(*r.after);
                    else if (r.before)
                        versions.append(*r.before);
                }
                if (versions.isEmpty()) {
                    ++tally.nothing[op];
                    continue;
                }
                PartRow version = versions[int(random.bounded(quint32(versions.size())))];
                // Puts the version under the name drawn, whatever name the recorded row carries.
                version[c.nameIndex()] = name;
                const std::optional<PartRow> current = catalogue.partRow(c, name);
                // Restoring the version already in the table would change nothing, so it is not
                // attempted and no record is expected.
                if (current && history::sameRow(*current, version)) {
                    ++tally.nothing[op];
                    continue;
                }
                // `current` is empty when the part has been deleted; the restore then brings it
                // back, and either way a success counts as one record.
                const Catalogue::WriteOutcome o = catalogue.restore(c, current, version);
                if (o.status == Status::Done) {
                    ++tally.done[op];
                    ++tally.records;
                } else if (o.latest || o.status == Status::NameTaken) {
                    ++tally.refused[op];
                } else {
                    tally.lost.append(QStringLiteral("restore of %1 refused without a record of who").arg(name));
                }
            }
        } catch (const Error &e) {
            // A lock held too long by another desk: refused, with its message.
            if (e.message().isEmpty())
                tally.lost.append(QStringLiteral("%1 failed without a message").arg(op));
            else
                ++tally.refused[op];
        } catch (...) {
            // An exception other than Error is not a refusal a user would understand, so it counts
            // as lost, with the operation and its text.
            tally.lost.append(QStringLiteral("%1: %2").arg(op, errorMessage(std::current_exception())));
        }
    }
}

} // namespace

bool soak(const QString &engine, const DatabaseTarget &target, int desks, int seconds)
{
    const Category &c = category(QStringLiteral("BT"));
    const AliasConfig config = AliasConfig::allTo(target);
    // Starts from a replaced catalogue without demo parts, so that the history holds only what
    // this soak writes.
    cataloguetool::createCatalogue(config, {.demo = false, .replace = true});
    // The starting rows: an empty table, then a few parts as any desk adds them.
    const QMap<QString, PartRow> start;
    {
        // Eight of the sixteen names exist at the start, so adds and changes both find work at
        // once. These adds belong to a session no desk has, and the replay, which begins with an
        // empty map, takes them as its first records.
        Catalogue setUp(config);
        for (int i = 0; i < 8; ++i)
            setUp.addPart(c, soakPart(soakNames().at(i), double(i)));
    }

    // Sized before the threads start, so the references they hold stay valid. Each desk writes to
    // its own element, so no lock is needed.
    std::vector<Tally> tallies(static_cast<size_t>(desks));
    std::vector<std::thread> threads;
    for (int d = 0; d < desks; ++d) {
        threads.emplace_back([&, d] { deskLoop(config, c, qint64(seconds) * 1000, quint32(1000 + d), tallies[size_t(d)]); });
    }
    for (std::thread &t : threads)
        t.join();

    // Replay the history from the starting rows.
    Catalogue catalogue(config);
    QMap<QString, PartRow> replay = start;
    QMap<QString, int> recordsBySession;
    int records = 0;
    QStringList inconsistent;
    // The replay relies on records arriving oldest first. A change of SOAK03 from 5 to 7 must find
    // SOAK03 with 5 in the map, takes it out and puts it in with 7; an add has only an after, a
    // delete only a before.
    catalogue.forEachRecord(c, c.table, {}, {}, [&](const HistoryRecord &r) {
        ++records;
        ++recordsBySession[r.session];
        if (r.before) {
            const QString name = r.before->value(c.nameIndex()).toString();
            // A before that differs from the replayed row means that a write between the two left
            // no record, or that records are out of order.
            if (!replay.contains(name) || !history::sameRow(replay.value(name), *r.before))
                inconsistent.append(QStringLiteral("#%1: before of %2").arg(r.id).arg(name));
            replay.remove(name);
        }
        if (r.after) {
            const QString name = r.after->value(c.nameIndex()).toString();
            // A record's own before has been taken out by now, so a name still present was added
            // on top of an existing part.
            if (replay.contains(name))
                inconsistent.append(QStringLiteral("#%1: %2 there already").arg(r.id).arg(name));
            replay.insert(name, history::normalizedRow(*r.after));
        }
    });
    QMap<QString, PartRow> now;
    // Both maps hold normalized rows, so the comparison below is not upset by two forms of the
    // same value.
    for (const QVariantList &row : catalogue.rows(c))
        now.insert(row.value(c.nameIndex()).toString(), history::normalizedRow(row));
    const bool sameTables = replay == now;

    QMap<QString, int> tried, done, refused, nothing;
    QStringList lost;
    QStringList missing;
    for (const Tally &t : tallies) {
        for (auto it = t.tried.cbegin(); it != t.tried.cend(); ++it)
            tried[it.key()] += it.value();
        for (auto it = t.done.cbegin(); it != t.done.cend(); ++it)
            done[it.key()] += it.value();
        for (auto it = t.refused.cbegin(); it != t.refused.cend(); ++it)
            refused[it.key()] += it.value();
        for (auto it = t.nothing.cbegin(); it != t.nothing.cend(); ++it)
            nothing[it.key()] += it.value();
        lost += t.lost;
        // Counts must match exactly: too many records under a session are as wrong as too few.
        if (recordsBySession.value(t.session) != t.records)
            missing.append(QStringLiteral("desk %1: %2 writes, %3 records")
                               .arg(t.session)
                               .arg(t.records)
                               .arg(recordsBySession.value(t.session)));
    }
    std::printf("\nSoak, %s: %d desks, %d s, one table, %lld names\n\n", qPrintable(engine), desks, seconds,
                qlonglong(soakNames().size()));
    std::printf("| operation | tried | done | refused with its reason | nothing to do |\n|---|---:|---:|---:|---:|\n");
    int allTried = 0, allDone = 0, allRefused = 0, allNothing = 0;
    // Goes by the operations tried; value() gives 0 for an outcome that an operation never had.
    for (auto it = tried.cbegin(); it != tried.cend(); ++it) {
        std::printf("| %s | %d | %d | %d | %d |\n", qPrintable(it.key()), it.value(), done.value(it.key()),
                    refused.value(it.key()), nothing.value(it.key()));
        allTried += it.value();
        allDone += done.value(it.key());
        allRefused += refused.value(it.key());
        allNothing += nothing.value(it.key());
    }
    std::printf("| all | %d | %d | %d | %d |\n\n", allTried, allDone, allRefused, allNothing);
    std::printf("records: %d; the history replayed from the starting rows gives the table as it is: %s\n", records,
                sameTables && inconsistent.isEmpty() ? "yes" : "NO");
    std::printf("every desk's every write in the history: %s\n", missing.isEmpty() ? "yes" : "NO");
    std::printf("operations that failed without a reason: %lld\n", qlonglong(lost.size()));
    // Inconsistencies and losses are cut to ten lines each, while every desk with a wrong record
    // count is listed.
    for (const QString &line : inconsistent.mid(0, 10) + missing + lost.mid(0, 10))
        std::printf("  %s\n", qPrintable(line));
    std::fflush(stdout);
    // Passes only if table, records and tallies all agree. The sum catches an attempt that ended
    // without an outcome: 500 tried must be, say, 300 done, 120 refused and 80 with nothing to do.
    return sameTables && inconsistent.isEmpty() && missing.isEmpty() && lost.isEmpty()
           && allTried == allDone + allRefused + allNothing + int(lost.size());
}

} // namespace partanex::bench
