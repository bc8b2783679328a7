#include "searchbench.h"

#include "baseline.h"
#include "benchsupport.h"

#include "fillcommand.h"
#include "mainwindow.h"
#include "partsearch.h"
#include "searchpanel.h"
#include "searchstatements.h"
#include "statements.h"
#include "windows.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstdio>
#include <stdexcept>

namespace partanex::bench {

namespace {

namespace ss = statements::search;

// A name the synthetic catalogue holds: BT's prefixes take turns, so part
// `index` of BT is BC followed by index / 7 in its fixed width.
QString btName(qsizetype index, qsizetype parts)
{
    return cataloguetool::syntheticPart(category(QStringLiteral("BT")), index, parts)[0].toString();
}

// The statements findParts() runs through the index, each read through the
// C API: the engine's own share of a search.
qsizetype engineSearch(Baseline &base, const searchtext::Query &q, DatabaseTarget::Driver driver)
{
    qsizetype rows = 0;
    for (const Category &c : categories()) {
        base.lookup(ss::indexObjects(c, driver));
        ss::Follow follow = ss::Follow::EachWrite;
        if (driver == DatabaseTarget::Driver::SQLite && base.lookup(ss::queueObjects(c)).toInt() == ss::queueObjectCount())
            follow = ss::Follow::Queued;
        if (!q.key.isEmpty())
            rows += base.readNames(ss::prefixHits(c, driver, follow, q, ShownHits + 1));
        if (q.looksInside())
            rows += base.readNames(ss::containsHits(c, driver, follow, q, ShownHits + 1));
        if (!q.phrases.isEmpty()) {
            // Whole words first, as the search does.
            const qsizetype whole = base.readNames(ss::wholeWordHits(c, driver, follow, q, ShownHits + 1));
            rows += whole > ShownHits ? whole : base.readNames(ss::descriptionHits(c, driver, follow, q, ShownHits + 1));
        }
        if (!q.nearMisses.isEmpty())
            rows += base.readNames(ss::keyHits(c, driver, follow, q.nearMisses));
    }
    return rows;
}

} // namespace

void measureSearch(Program &program, Baseline &base, Timings &t, QMap<QString, QString> &targets, int runs,
                   qsizetype parts, const std::optional<DatabaseTarget> &withoutIndex)
{
    if (parts < 1000)
        return;
    const Category &bt = category(QStringLiteral("BT"));
    const auto driver = program.catalogue.driver(bt);
    // A catalogue kept from an earlier version's run gets this version's
    // index first, as upgrade would make it: the engine's own statements
    // below are this version's.
    for (const Category &c : categories()) {
        if (program.catalogue.searchIndexCurrent(c))
            continue;
        Catalogue::Transaction transaction(program.catalogue, c);
        program.catalogue.createSearchIndex(c);
        transaction.commit();
        std::fprintf(stderr, "  %s: search index made in this version's layout\n", qPrintable(c.table));
    }
    SearchPanel *panel = program.windows->form1->searchPanel();
    auto *box = child<QLineEdit>(panel, QStringLiteral("edtHledat"));
    auto *list = child<QTreeWidget>(panel, QStringLiteral("lstVysledky"));
    bool shown = false;
    QObject::connect(panel, &SearchPanel::resultsShown, panel, [&] { shown = true; });
    // Enter in the box to the list on screen: the worker's search, its
    // delivery to the GUI thread and the list filled and painted.
    auto search = [&](const QString &text) {
        shown = false;
        box->setText(text);
        panel->searchNow();
        QElapsedTimer waited;
        waited.start();
        while (!shown) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (waited.elapsed() > 600000)
                throw std::runtime_error("the search never answered");
        }
        settle();
    };

    // A part number's beginning shared by a hundred parts, a word that a
    // sixth of all descriptions hold, and a part number with a character too
    // many.
    const QString number = btName(7 * 1200, parts);                   // BC001200
    const QString prefix = number.left(number.size() - 2);            // BC0012
    const QString typo = btName(7 * 1234, parts) + QStringLiteral("5");  // BC0012345
    const struct {
        QString name;
        QString query;
        QString target;
    } cases[] = {{QStringLiteral("search: a part number's beginning (%1)").arg(prefix), prefix, QStringLiteral("≤ 30 ms")},
                 {QStringLiteral("search: a word of descriptions (výkonový)"), QStringLiteral("výkonový"),
                  QStringLiteral("≤ 30 ms")},
                 {QStringLiteral("search: one typo (%1)").arg(typo), typo, QStringLiteral("≤ 150 ms")}};
    for (const auto &c : cases) {
        targets[c.name] = c.target;
        const searchtext::Query q(c.query);
        for (int run = 0; run < runs; ++run)
            t.pair(run, c.name, [&] { search(c.query); }, [&] { engineSearch(base, q, driver); });
        t.listed(c.name, list->topLevelItemCount());
        if (list->topLevelItemCount() == 0)
            throw std::runtime_error("the search found nothing for " + c.query.toStdString());
    }
    box->clear();
    settle();

    // The add dialog's note: the typed name's key and its near misses looked
    // up in all five tables, on the worker.
    const QString similar = QStringLiteral("similar name (add dialog's note)");
    targets[similar] = QStringLiteral("off the GUI thread");
    t.unwatched(similar);
    const searchtext::Query typed(typo);
    QHash<QString, ss::Follow> follows;
    for (const Category &c : categories())
        follows[c.code] = program.catalogue.searchIndexQueues(c) ? ss::Follow::Queued : ss::Follow::EachWrite;
    for (int run = 0; run < runs; ++run) {
        t.pair(run, similar, [&] { similarPart(program.catalogue, typo); },
               [&] {
                   for (const Category &c : categories()) {
                       base.readNames(ss::keyHits(c, driver, follows[c.code], {typed.key}));
                       base.readNames(ss::keyHits(c, driver, follows[c.code], typed.nearMisses));
                   }
               });
    }

    // Writes with the index and without it, through catalogues of their
    // own (no window follows them), to the catalogue and to a copy of it
    // without the index, by turns, so that the disk's and the server's slow
    // and quick moments fall on both alike. On SQLite the copy is a file
    // made here and vacuumed, as a catalogue that never had the index is (a
    // dropped index leaves hundreds of megabytes of free pages, and a write
    // would take each page it needs off that list, a page more to write); on
    // PostgreSQL a database the caller made. Without a copy the index is
    // dropped after the writes with it, and the same table written again.
    const bool sqlite = driver == DatabaseTarget::Driver::SQLite;
    const DatabaseTarget target = program.catalogue.config().target(bt.alias());
    Catalogue indexed(program.catalogue.config());
    std::unique_ptr<Catalogue> bare;
    QString copy;
    if (sqlite) {
        copy = target.path + QStringLiteral(".bez-indexu");
        QFile::remove(copy);
        if (!QFile::copy(target.path, copy))
            throw std::runtime_error("cannot copy the catalogue to " + copy.toStdString());
        DatabaseTarget without = target;
        without.path = copy;
        bare = std::make_unique<Catalogue>(AliasConfig::allTo(without));
        for (const Category &c : categories()) {
            Catalogue::Transaction transaction(*bare, c);
            bare->dropSearchIndex(c);
            transaction.commit();
        }
        Baseline::open(without)->run(QStringLiteral("VACUUM"));
    } else if (withoutIndex) {
        bare = std::make_unique<Catalogue>(AliasConfig::allTo(*withoutIndex));
        for (const Category &c : categories()) {
            Catalogue::Transaction transaction(*bare, c);
            bare->dropSearchIndex(c);
            transaction.commit();
        }
    }
    // Each run's figure is the median of a few adds, changes and deletes of
    // a part of its own.
    constexpr int cycles = 9;
    auto writeOnce = [&](Catalogue &catalogue, qsizetype index, QList<QList<double>> &times) {
        const QVariantList part = cataloguetool::syntheticPart(bt, index, parts);
        const QString name = part[bt.nameIndex()].toString();
        QVariantList changed = part;
        changed.removeAt(bt.nameIndex());
        changed[0] = changed[0].toDouble() + 1;
        times[0].append(timed([&] { catalogue.execute(bt, statements::insert(bt, part)); }));
        times[1].append(timed([&] { catalogue.execute(bt, statements::update(bt, changed, name)); }));
        times[2].append(timed([&] { catalogue.execute(bt, statements::remove(bt, name)); }));
    };
    // Adds one after another, as many as fill the SQLite index's queue
    // twice, so that the merges they set off are in the figure: the cost of
    // a write over many, per write. Taken out again, untimed.
    constexpr int inARow = 2 * ss::QueueLimit;
    auto addInARow = [&](Catalogue &catalogue, qsizetype first) {
        QStringList added;
        const double took = timed([&] {
            for (int i = 0; i < inARow; ++i) {
                const QVariantList part = cataloguetool::syntheticPart(bt, first + i, parts);
                catalogue.execute(bt, statements::insert(bt, part));
                added.append(part[bt.nameIndex()].toString());
            }
        });
        for (const QString &name : std::as_const(added))
            catalogue.execute(bt, statements::remove(bt, name));
        return took / inARow;
    };
    struct Run {
        QList<QList<double>> with{{}, {}, {}};
        QList<QList<double>> without{{}, {}, {}};
        double inARowWith = 0;
        double inARowWithout = 0;
    };
    QList<Run> measured(runs);
    auto part = [&](int run, int cycle, bool with) { return parts + 2 * (run * cycles + cycle) + (with ? 0 : 1); };
    auto rowStart = [&](int run, bool with) { return parts + 10000 + (2 * run + (with ? 0 : 1)) * inARow; };
    for (int run = 0; run < runs; ++run) {
        for (int cycle = 0; cycle < cycles; ++cycle) {
            writeOnce(indexed, part(run, cycle, true), measured[run].with);
            if (bare)
                writeOnce(*bare, part(run, cycle, false), measured[run].without);
        }
        measured[run].inARowWith = addInARow(indexed, rowStart(run, true));
        if (bare)
            measured[run].inARowWithout = addInARow(*bare, rowStart(run, false));
    }
    if (!bare) {
        for (const Category &c : categories()) {
            Catalogue::Transaction transaction(indexed, c);
            indexed.dropSearchIndex(c);
            transaction.commit();
        }
        for (int run = 0; run < runs; ++run) {
            for (int cycle = 0; cycle < cycles; ++cycle)
                writeOnce(indexed, part(run, cycle, false), measured[run].without);
            measured[run].inARowWithout = addInARow(indexed, rowStart(run, false));
        }
    }
    bare.reset();
    if (!copy.isEmpty())
        QFile::remove(copy);
    const QString kinds[] = {QStringLiteral("add with the index, against without"),
                             QStringLiteral("change with the index, against without"),
                             QStringLiteral("delete with the index, against without")};
    for (int k = 0; k < 3; ++k) {
        targets[kinds[k]] = QStringLiteral("≤ 1.15×");
        for (int run = 0; run < runs; ++run)
            t.add(kinds[k], median(measured[run].with[k]), median(measured[run].without[k]));
    }
    const QString many = QStringLiteral("add with the index, %1 in a row (merges of the queue included), per add, "
                                        "against without")
                             .arg(inARow);
    targets[many] = QStringLiteral("≤ 1.15×");
    for (int run = 0; run < runs; ++run)
        t.add(many, measured[run].inARowWith, measured[run].inARowWithout);

    // The index made again for every table, as upgrade makes it.
    const QString creation = QStringLiteral("search index made for all five tables");
    targets[creation] = QString();
    const double made = timed([&] {
        for (const Category &c : categories()) {
            Catalogue::Transaction transaction(program.catalogue, c);
            program.catalogue.createSearchIndex(c);
            transaction.commit();
        }
    });
    t.add(creation, made, 0);
    t.listed(creation, 5 * parts);
    std::fprintf(stderr, "  plan of the word search on BT: %s\n",
                 qPrintable(base.plan(ss::descriptionHits(bt, driver, follows[bt.code], searchtext::Query(QStringLiteral("výkonový")),
                                                          ShownHits + 1))));
}

} // namespace partanex::bench
