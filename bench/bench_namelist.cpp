// How fast a list of names fills from a large table, against the cost of just
// reading the same names from the engine.
//
//   bench_namelist [rows]      (default 1,000,000)
//
// Prints each figure as a ratio to the baseline of the same run: a plain
// forward-only read of every name into a QStringList.

#include "catalogue.h"
#include "mainwindow.h"
#include "schema.h"
#include "statements.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace partanex;

namespace {

// Returns the fastest run in milliseconds. Disturbances from the rest of the system only add time,
// so the minimum is steadier than a mean. With no runs the starting value 1e300 comes back.
double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Resident memory of this process in KiB, or 0 where /proc cannot be read.
long residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   20480 kB" loses its six-character label and the padding, and
        // the first field left is 20480.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    QSqlDatabase::database("fill").close();
    QSqlDatabase::removeDatabase("fill");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Text that is not a number becomes 0 rows; the memory figure at the end guards its division
    // against that.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.sqlite");
    const Category &bt = category("BT");
    {
        // The handle and query end with this block, but the connection stays registered as "fill"
        // and the baseline read below fetches it by that name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        for (const Category &c : categories())
            q.exec(schema::createTable(c, DatabaseTarget::Driver::SQLite));
        // One transaction around all inserts; otherwise SQLite would commit each row separately
        // and the fill would take far longer.
        db.transaction();
        q.prepare(statements::insert(bt, {}).sql);
        for (int i = 0; i < rows; ++i) {
            // Values are bound by position, so their order must match the insert's columns. Row 42
            // is named BC0000042.
            q.addBindValue(QString("BC%1").arg(i, 7, 10, QChar('0')));
            for (int n = 0; n < 5; ++n)
                q.addBindValue(double((i * 7 + n * 13) % 101));
            q.addBindValue(QString("Popis %1").arg(i));
            q.addBindValue(QString(i % 2 ? "PNP" : "NPN"));
            q.exec();
        }
        db.commit();
    }

    DatabaseTarget target;
    target.path = file;
    Catalogue catalogue(AliasConfig::allTo(target));
    catalogue.openTables();

    const QString everyName = "SELECT Nazev_soucastky FROM Bipolarni_tranzistory";
    const double baseline = bestOf(3, [&] {
        QSqlQuery q(QSqlDatabase::database("fill"));
        // Forward-only keeps the Qt driver from caching rows already passed, so the names are held
        // once, in the list.
        q.setForwardOnly(true);
        q.exec(everyName);
        QStringList names;
        while (q.next())
            names.append(q.value(0).toString());
    });

    MainWindow window(catalogue, dir.path());
    window.show();
    auto *list = window.findChild<QListView *>("DBListBox1");
    auto *model = qobject_cast<QStringListModel *>(list->model());
    // Taken with the window already shown, so that its own memory stays out of the difference.
    const long before = residentKiB();
    // Processing events inside the timed work makes the view's pending layout and painting count
    // too, not just the filling of the model.
    const double refreshAll = bestOf(3, [&] {
        catalogue.refreshNames(bt, {everyName, {}}, *model);
        QApplication::processEvents();
    });
    const long after = residentKiB();
    const double refreshSubType = bestOf(3, [&] {
        catalogue.refreshNames(bt, statements::defaultList(bt, {0}), *model);
        QApplication::processEvents();
    });
    const double filterTwoRows = bestOf(3, [&] {
        catalogue.refreshNames(bt, statements::filter(bt, {{0, 10, 60}, {4, 20, 80}}, {1}), *model);
        QApplication::processEvents();
    });

    std::printf("rows in table: %d\n", rows);
    std::printf("baseline (plain read of every name): %.1f ms\n", baseline);
    std::printf("list refresh, every name, shown:      %.2f x baseline\n", refreshAll / baseline);
    std::printf("list refresh, one polarity, shown:    %.2f x baseline\n", refreshSubType / baseline);
    std::printf("filter, two ranges + polarity, shown: %.2f x baseline\n", filterTwoRows / baseline);
    // Growth in KiB is turned into bytes per row: 100000 KiB over 1,000,000 rows prints 102. A
    // shrinking process counts as 0.
    std::printf("memory held by a full list: %.0f bytes per name\n",
                rows ? double(std::max(0L, after - before)) * 1024.0 / rows : 0.0);
    // The queries and handles on "fill" have gone out of scope by now, as removeDatabase requires.
    QSqlDatabase::database("fill").close();
    QSqlDatabase::removeDatabase("fill");
    return 0;
}
