#include "plotbench.h"

#include "baseline.h"
#include "benchsupport.h"

#include "catalogueworker.h"
#include "namelist.h"
#include "plotview.h"
#include "plotwindow.h"
#include "statements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <stdexcept>

namespace partanex::bench {

namespace {

double msOf(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Paints the plot until the picture on screen shows its points, turning the
// event loop while the picture is drawn elsewhere; the longest step, ms.
double waitForPicture(PlotWindow &plot)
{
    PlotView *view = plot.view();
    double longest = msOf([&] { view->repaint(); });
    while (!view->pictureCurrent()) {
        longest = std::max(longest, msOf([] { QCoreApplication::processEvents(); }));
        if (!view->pictureCurrent())
            QThread::usleep(200);
    }
    return std::max(longest, msOf([&] { view->repaint(); }));
}

} // namespace

void measurePlot(Program &program, Baseline &base, Timings &t, QMap<QString, QString> &targets, int runs)
{
    const Category &bt = category(QStringLiteral("BT"));
    // Every row of the table as one list, whatever its sub-type: the most
    // points at each size. The condition is on the sub-type column, so the
    // engine scans the table as it does for every list a tab shows; one the
    // name index alone answers ("1 = 1") would list the names in the index's
    // order, and each column read would then be matched to them by name.
    const ListedRows all{bt.subTypeColumn()->name + QStringLiteral(" IS NOT NULL"), {}};
    NameList names;
    program.catalogue.refreshNames(bt, statements::names(bt, all), names);
    // The plot reads on a worker of its own, as the program's plots do.
    CatalogueWorker reads(program.catalogue.config());
    PlotWindow plot(bt, program.catalogue, reads, names);
    plot.resize(1000, 760);
    plot.show();
    settle();

    const QList<Column> &numbers = bt.columnsOf(ColumnKind::Number);
    const QString shown = QStringLiteral("plot: two columns read, every point drawn");
    targets[shown] = QStringLiteral("≪ 1 s");
    const QString stall = QStringLiteral("  the longest GUI-thread step meanwhile");
    targets[stall] = QStringLiteral("≤ 100 ms");
    const QString drawn = QStringLiteral("  the drawing alone");
    targets[drawn] = QString();
    for (int run = 0; run < runs; ++run) {
        double longest = 0;
        t.pair(run, shown,
               [&] {
                   // From the refill to the first paint of its points. The
                   // columns are read and the picture drawn off the GUI
                   // thread; the GUI thread turns its event loop meanwhile,
                   // as it does for the user, and its longest turn is what
                   // the user could feel.
                   longest = msOf([&] { plot.listRefilled(all); });
                   while (plot.reading()) {
                       longest = std::max(longest, msOf([] { QCoreApplication::processEvents(); }));
                       if (plot.reading())
                           QThread::usleep(200);
                   }
                   longest = std::max(longest, waitForPicture(plot));
               },
               [&] {
                   base.readNumbers(statements::listedColumns(bt, all, {numbers[0]}));
                   base.readNumbers(statements::listedColumns(bt, all, {numbers[1]}));
               });
        t.add(stall, longest, 0);
        t.add(drawn, msOf([&] {
                  plot.view()->pointsChanged();
                  waitForPicture(plot);
              }),
              0);
    }
    if (plot.points().listed() != names.count() || plot.points().plotted() == 0)
        throw std::runtime_error("the plot drew other rows than the list holds");
    t.listed(shown, plot.points().plotted());
    t.listed(drawn, plot.points().plotted());
}

} // namespace partanex::bench
