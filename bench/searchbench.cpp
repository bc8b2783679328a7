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
        if (!q.key.isEmpty())
            rows += base.readNames(ss::prefixHits(c, driver, q, ShownHits + 1));
        if (q.looksInside())
            rows += base.readNames(ss::containsHits(c, driver, q, ShownHits + 1));
        if (!q.phrases.isEmpty()) {
            // Whole words first, as the search does.
            const qsizetype whole = base.readNames(ss::wholeWordHits(c, driver, q, ShownHits + 1));
            rows += whole > ShownHits ? whole : base.readNames(ss::descriptionHits(c, driver, q, ShownHits + 1));
        }
        if (!q.nearMisses.isEmpty())
            rows += base.readNames(ss::keyHits(c, driver, q.nearMisses));
    }
    return rows;
}

} // namespace

void measureSearch(Program &program, Baseline &base, Timings &t, QMap<QString, QString> &targets, int runs,
                   qsizetype parts)
{
    if (parts < 1000)
        return;
    const Category &bt = category(QStringLiteral("BT"));
    const auto driver = program.catalogue.driver(bt);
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
    for (int run = 0; run < runs; ++run) {
        t.pair(run, similar, [&] { similarPart(program.catalogue, typo); },
               [&] {
                   for (const Category &c : categories()) {
                       base.readNames(ss::keyHits(c, driver, {typed.key}));
                       base.readNames(ss::keyHits(c, driver, typed.nearMisses));
                   }
               });
    }

    // Writes with the index (as filled) and without it, one part each run.
    auto writeOnce = [&](int run, bool indexed, QList<double> &times) {
        const QVariantList part = cataloguetool::syntheticPart(bt, parts + 10 * run + (indexed ? 0 : 5), parts);
        const QString name = part[bt.nameIndex()].toString();
        QVariantList changed = part;
        changed.removeAt(bt.nameIndex());
        changed[0] = changed[0].toDouble() + 1;
        times.append(timed([&] { program.catalogue.execute(bt, statements::insert(bt, part)); }));
        times.append(timed([&] { program.catalogue.execute(bt, statements::update(bt, changed, name)); }));
        times.append(timed([&] { program.catalogue.execute(bt, statements::remove(bt, name)); }));
    };
    QList<QList<double>> with(runs);
    QList<QList<double>> without(runs);
    for (int run = 0; run < runs; ++run)
        writeOnce(run, true, with[run]);
    for (const Category &c : categories()) {
        Catalogue::Transaction transaction(program.catalogue, c);
        program.catalogue.dropSearchIndex(c);
        transaction.commit();
    }
    for (int run = 0; run < runs; ++run)
        writeOnce(run, false, without[run]);
    const QString kinds[] = {QStringLiteral("add with the index, against without"),
                             QStringLiteral("change with the index, against without"),
                             QStringLiteral("delete with the index, against without")};
    for (int k = 0; k < 3; ++k) {
        targets[kinds[k]] = QStringLiteral("≤ 1.15×");
        for (int run = 0; run < runs; ++run)
            t.add(kinds[k], with[run][k], without[run][k]);
    }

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
                 qPrintable(base.plan(ss::descriptionHits(bt, driver, searchtext::Query(QStringLiteral("výkonový")),
                                                          ShownHits + 1))));
}

} // namespace partanex::bench
