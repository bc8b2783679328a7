// The plot of a tab's list through the real windows, on both engines: the
// "Graf" button on every tab, the default columns and scales, what is left
// off (values not given, what a log axis cannot show), a click on a point and
// on points lying on one another, the tab's selection drawn, hover text, the
// plot following the list and its table, the reads off the GUI thread, zoom
// and pan, the window's keys, device pixels and values at the ends of the
// doubles; many points drawn off the GUI thread.

#include "appdriver.h"
#include "catalogueworker.h"
#include "plotpoints.h"
#include "plotview.h"
#include "plotwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QThread>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include <atomic>
#include <cfloat>
#include <cmath>

using namespace partanex;
using partanex::test::App;
using partanex::test::BoxRecorder;
using partanex::test::child;

namespace {

constexpr double Null = std::numeric_limits<double>::quiet_NaN();

// The sub-type or flags each tab lists when it starts.
QStringList initialSubType(const QString &code)
{
    static const QMap<QString, QStringList> initial{{"BT", {"NPN"}},
                                                    {"UT", {"N-FET"}},
                                                    {"OA", {"High_Zin", "Sym"}},
                                                    {"CFOA", {"Sym"}},
                                                    {"TA", {"Sym"}}};
    return initial.value(code);
}

// Keeps a worker's one thread busy until released, as a long read of
// another window would: whatever is posted meanwhile waits in the queue.
class Gate final
{
public:
    explicit Gate(CatalogueWorker &worker)
    {
        worker.post<int>(
            "gate", qApp,
            [open = m_open](Catalogue &, const JobControl &) {
                while (!open->load())
                    QThread::msleep(1);
                return 0;
            },
            [](CatalogueWorker::Outcome<int>) {});
    }
    ~Gate() { release(); }
    void release() { m_open->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_open = std::make_shared<std::atomic<bool>>(false);
};

// Waits until everything posted to the worker before now has run and been
// answered on the GUI thread: its one thread runs jobs in order, and their
// answers come in the same order. Cancelled jobs answer nothing, so idle()
// alone does not say they are over.
void drain(CatalogueWorker &worker)
{
    auto done = std::make_shared<bool>(false);
    worker.post<int>(
        "drain", qApp, [](Catalogue &, const JobControl &) { return 0; },
        [done](CatalogueWorker::Outcome<int>) { *done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
}

struct Plot {
    App app;
    const Category &c;

    explicit Plot(const QString &code) : c(category(code)) {}

    // A part the tab lists at start, with `x` and `y` in the first two number
    // columns (Null: no value) and 1 in the others.
    void part(const QString &name, double x, double y, const QString &description = {})
    {
        QVariantMap values{{NameColumn, name}, {DescriptionColumn, description}};
        const QList<Column> &numbers = c.columnsOf(ColumnKind::Number);
        for (int i = 0; i < numbers.size(); ++i) {
            const double value = i == 0 ? x : i == 1 ? y : 1.0;
            if (!std::isnan(value))
                values.insert(numbers[i].name, value);
        }
        if (const Column *sub = c.subTypeColumn())
            values.insert(sub->name, initialSubType(c.code).value(0));
        else
            for (const QString &flag : initialSubType(c.code))
                values.insert(flag, QStringLiteral("a"));
        app.db.add(c, values);
    }

    // A, B and C at (1, 10), (5, 20), (9, 40); the plot open.
    void startWithThreeParts()
    {
        part("A", 1, 10);
        part("B", 5, 20);
        part("C", 9, 40);
        app.start();
        open();
    }

    PlotWindow *window() const { return app.windows->plotWindows[c.index()]; }
    CatalogueWorker &reads() const { return *app.windows->plotReads; }
    PlotView *view() const { return child<PlotView>(window(), "grfBody" + c.code); }
    QComboBox *combo(const QString &axis) const { return child<QComboBox>(window(), "cmbGraf" + axis + c.code); }
    QCheckBox *log(const QString &axis) const { return child<QCheckBox>(window(), "chkGrafLog" + axis + c.code); }
    QPushButton *cancel() const { return child<QPushButton>(window(), "btnGrafZrusit" + c.code); }
    QPushButton *whole() const { return child<QPushButton>(window(), "btnGrafCely" + c.code); }
    QString note() const { return child<QLabel>(window(), "lblGrafPoznamka" + c.code)->text(); }
    qsizetype plotted() const { return window()->points().plotted(); }
    int row(const QString &name) const { return int(app.listed(c).indexOf(name)); }
    double x(const QString &name) const { return window()->points().xValues().at(size_t(row(name))); }

    // "Graf" pressed, the window up, laid out and its points read.
    void open()
    {
        app.click(c, "btnGraf" + c.code);
        QVERIFY(window()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        settled();
    }
    // What the window asked its worker for has come and been applied.
    void settled() const
    {
        QTRY_VERIFY_WITH_TIMEOUT(!window()->reading(), 10000);
        QTRY_VERIFY(reads().idle());
    }
    QPoint pixelOf(const QString &name) const
    {
        const std::optional<QPoint> pixel = view()->pixelOf(row(name));
        if (!pixel)
            qFatal("%s has no point", qPrintable(name));
        return *pixel;
    }
    QString toolTipAt(QPoint pixel) const
    {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, pixel, view()->mapToGlobal(pixel));
        QApplication::sendEvent(view(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    void filterFirstColumn(const QString &from, const QString &to) const
    {
        app.showTab(c);
        test::type(app.tab(c), test::edit(c, 1), from);
        test::type(app.tab(c), test::edit(c, 2), to);
        child<QCheckBox>(app.tab(c), "CheckBox1" + c.code)->setChecked(true);
        app.click(c, "btnTridit" + c.code);
    }
    void wheel(QPoint at, int notches) const
    {
        QWheelEvent event(at, view()->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &event);
    }
    void drag(Qt::MouseButton button, QPoint from, QPoint to) const
    {
        QTest::mousePress(view(), button, {}, from);
        QTest::mouseMove(view(), from + (to - from) / 2);
        QTest::mouseMove(view(), to);
        QTest::mouseRelease(view(), button, {}, to);
    }
};

void addTabRows()
{
    QTest::addColumn<QString>("code");
    for (const Category &c : categories())
        QTest::newRow(qPrintable(c.code)) << c.code;
}

bool finite(const AxisRange &axis)
{
    return std::isfinite(axis.low) && std::isfinite(axis.high) && axis.low < axis.high;
}

// The letter after a single "&" of a caption, lower-cased; none for "&&".
QChar mnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

} // namespace

class TestPlotWindow : public QObject
{
    Q_OBJECT

private slots:
    void everyTabPlotsItsList_data() { addTabRows(); }
    void everyTabPlotsItsList();
    void scalesAndWhatTheyLeaveOut_data();
    void scalesAndWhatTheyLeaveOut();
    void ownTickKeptUntilTheColumnChanges();
    void followsTheList();
    void failedReadKeepsThePlot();
    void failedReadAfterARefillSelectsNothing();
    void readsOffTheGuiThreadAndCancels();
    void onlyTheNewestReadIsApplied();
    void followsWritesAndOtherDesks();
    void stackedPointsNamedAndCycled_data();
    void stackedPointsNamedAndCycled();
    void zoomAndPan();
    void keysAndMnemonics();
    void drawnAtDevicePixels();
    void valuesAtTheEndsOfTheDoubles_data();
    void valuesAtTheEndsOfTheDoubles();
    void ticksAreRoundValues_data();
    void ticksAreRoundValues();
    void manyPointsDrawnOffTheGuiThread();
    void outdatedPictureNeverShown();
    void destroyedWithAPicturePending();
};

void TestPlotWindow::everyTabPlotsItsList()
{
    QFETCH(QString, code);
    Plot p(code);
    p.part("A", 1, 10, "popis A");
    p.part("B", 5, 20, "popis B");
    p.part("C", 9, 40, "popis C");
    p.part("D", 3, Null, "popis D");
    p.app.start();
    p.open();

    QCOMPARE(p.window()->objectName(), "frmGraf" + code);
    QCOMPARE(p.window()->windowTitle(), p.c.title + " – graf");
    // The number columns by their captions, the first two chosen.
    const QList<Column> &numbers = p.c.columnsOf(ColumnKind::Number);
    QCOMPARE(p.combo("X")->count(), numbers.size());
    QCOMPARE(p.combo("X")->currentText(), numbers[0].label());
    QCOMPARE(p.combo("Y")->currentText(), numbers[1].label());
    QVERIFY(!p.log("X")->isChecked());
    QVERIFY(!p.log("Y")->isChecked());
    QCOMPARE(p.plotted(), 3);
    QCOMPARE(p.note(), "Bodů v grafu: 3 z 4; bez údaje: 1.");

    // Hover names the part and both values with their units.
    const QString unitX = numbers[0].unit == "-" ? QString() : " " + numbers[0].unit;
    const QString unitY = numbers[1].unit == "-" ? QString() : " " + numbers[1].unit;
    QCOMPARE(p.toolTipAt(p.pixelOf("B")),
             QString("B — %1: 5%2, %3: 20%4").arg(numbers[0].symbol(), unitX, numbers[1].symbol(), unitY));
    QCOMPARE(p.toolTipAt(p.pixelOf("C") + QPoint(2, -2)).section(" — ", 0, 0), "C");

    // A click on a point selects its name in the tab, which shows its
    // description.
    child<QCheckBox>(p.app.tab(p.c), "CheckBoxPopis" + code)->setChecked(true);
    QTest::mouseClick(p.view(), Qt::LeftButton, {}, p.pixelOf("B"));
    QCOMPARE(p.app.tab(p.c)->selectedName(), "B");
    QCOMPARE(p.app.mainMemo(p.c)->toPlainText(), "popis B");
    QCOMPARE(p.view()->highlightedRow(), p.row("B"));

    // A selection made in the list is drawn over the plot, and only there.
    p.app.select(p.c, "C");
    QCOMPARE(p.view()->highlightedRow(), p.row("C"));
    const QImage picture = p.view()->grab().toImage();
    const QColor highlighted = picture.pixelColor(p.pixelOf("C"));
    QCOMPARE(picture.pixelColor(p.pixelOf("C") + QPoint(0, 3)), highlighted);
    for (const char *other : {"A", "B"}) {
        const QColor point = picture.pixelColor(p.pixelOf(other));
        QVERIFY2(point != highlighted && point != QColor(Qt::white), other);
    }

    // A click beside every point selects nothing new.
    QTest::mouseClick(p.view(), Qt::LeftButton, {}, p.pixelOf("A") + QPoint(0, -40));
    QCOMPARE(p.app.tab(p.c)->selectedName(), "C");
}

void TestPlotWindow::scalesAndWhatTheyLeaveOut_data()
{
    // Values of the X column (Null: no value); Y is 1..n unless given,
    // always linear. -10 is the catalogue's mark of a value not given.
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<bool>("log");
    QTest::addColumn<int>("plotted");
    QTest::addColumn<QString>("note");
    const QList<double> oneToN;
    QTest::newRow("exactly two decades: linear")
        << QList<double>{1, 50, 100} << oneToN << false << 3 << "Bodů v grafu: 3 z 3.";
    QTest::newRow("more than two decades: log")
        << QList<double>{1, 50, 101} << oneToN << true << 3 << "Bodů v grafu: 3 z 3.";
    QTest::newRow("small values, wide span") << QList<double>{1e-9, 2e-6} << oneToN << true << 2 << "Bodů v grafu: 2 z 2.";
    QTest::newRow("not given (-10) left off, zero left out of log")
        << QList<double>{-10, 0, 0.5, 1000} << oneToN << true << 2
        << "Bodů v grafu: 2 z 4; bez údaje: 1. Vynecháno na logaritmické ose: 1 (nekladné hodnoty).";
    QTest::newRow("not given (-10) is no value on a linear axis either")
        << QList<double>{-10, 5, 20} << oneToN << false << 2 << "Bodů v grafu: 2 z 3; bez údaje: 1.";
    QTest::newRow("NULL and not given counted together")
        << QList<double>{Null, -10, 1, 1000} << oneToN << true << 2 << "Bodů v grafu: 2 z 4; bez údaje: 2.";
    QTest::newRow("other negative values are values")
        << QList<double>{-11, -9.5, -10.5, 3} << oneToN << false << 4 << "Bodů v grafu: 4 z 4.";
    QTest::newRow("not given in Y") << QList<double>{1, 2, 3} << QList<double>{-10, 5, Null} << false << 1
                                    << "Bodů v grafu: 1 z 3; bez údaje: 2.";
    QTest::newRow("nothing given: linear")
        << QList<double>{-10, -10, 0} << oneToN << false << 1 << "Bodů v grafu: 1 z 3; bez údaje: 2.";
    QTest::newRow("no value at all")
        << QList<double>{Null, Null} << oneToN << false << 0 << "Bodů v grafu: 0 z 2; bez údaje: 2.";
}

void TestPlotWindow::scalesAndWhatTheyLeaveOut()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(bool, log);
    QFETCH(int, plotted);
    QFETCH(QString, note);
    Plot p("BT");
    for (int i = 0; i < x.size(); ++i)
        p.part(QString("P%1").arg(i), x[i], y.isEmpty() ? i + 1 : y[i]);
    p.app.start();
    p.open();
    QCOMPARE(p.log("X")->isChecked(), log);
    QVERIFY(!p.log("Y")->isChecked());
    QCOMPARE(p.plotted(), plotted);
    QCOMPARE(p.note(), note);
    // Every plotted point is where the mouse finds its own name.
    for (const int row : p.window()->points().rows())
        QCOMPARE(p.view()->rowAt(*p.view()->pixelOf(row)), row);
}

void TestPlotWindow::ownTickKeptUntilTheColumnChanges()
{
    Plot p("BT");
    // X (Uce) spans three decades; the third column (Ic) spans one.
    p.app.db.addPart(p.c, "A", {"NPN"}, {1, 10, 1, 1, 1});
    p.app.db.addPart(p.c, "B", {"NPN"}, {1000, 20, 5, 1, 1});
    p.app.db.addPart(p.c, "C", {"NPN"}, {-10, 30, 9, 1, 1});
    p.app.start();
    p.open();
    QVERIFY(p.log("X")->isChecked());
    QCOMPARE(p.plotted(), 2);

    // The user's own choice outlives a refill of the list...
    QTest::mouseClick(p.log("X"), Qt::LeftButton);
    QVERIFY(!p.log("X")->isChecked());
    QCOMPARE(p.plotted(), 2);
    QCOMPARE(p.note(), "Bodů v grafu: 2 z 3; bez údaje: 1.");
    p.app.click(p.c, "btnNactiBT");
    p.settled();
    QVERIFY(!p.log("X")->isChecked());
    QCOMPARE(p.plotted(), 2);

    // ...but not a change of the column: each column gets its own default.
    p.combo("X")->setCurrentIndex(2);
    p.settled();
    QVERIFY(!p.log("X")->isChecked());
    QCOMPARE(p.window()->points().xValues(), (std::vector<double>{1, 5, 9}));
    QCOMPARE(p.plotted(), 3);
    p.combo("X")->setCurrentIndex(0);
    p.settled();
    QVERIFY(p.log("X")->isChecked());
    QCOMPARE(p.plotted(), 2);

    // The same column on both axes is a plain diagonal.
    p.combo("Y")->setCurrentIndex(0);
    p.settled();
    QVERIFY(p.log("Y")->isChecked());
    QCOMPARE(p.window()->points().yValues(), p.window()->points().xValues());
}

void TestPlotWindow::followsTheList()
{
    Plot p("UT");
    p.startWithThreeParts();
    QCOMPARE(p.plotted(), 3);

    // "Třídit" narrows the list: the plot follows, and a click maps to the
    // row the list now holds.
    p.filterFirstColumn("4", "10");
    p.settled();
    QCOMPARE(p.app.listed(p.c), (QStringList{"B", "C"}));
    QCOMPARE(p.plotted(), 2);
    QCOMPARE(p.note(), "Bodů v grafu: 2 z 2.");
    QTest::mouseClick(p.view(), Qt::LeftButton, {}, p.pixelOf("C"));
    QCOMPARE(p.app.tab(p.c)->selectedName(), "C");

    // Hidden, it reads the new list when it shows again, with the tab's
    // selection drawn.
    p.window()->close();
    p.app.db.addPart(p.c, "E", {"N-FET"}, {7, 70, 1});
    p.app.click(p.c, "btnNactiUT");
    QVERIFY(!p.window()->reading());
    QCOMPARE(p.plotted(), 2);  // not read while hidden
    p.app.select(p.c, "E");
    p.open();
    QCOMPARE(p.plotted(), 4);
    QCOMPARE(p.view()->highlightedRow(), p.row("E"));
    QCOMPARE(p.toolTipAt(p.pixelOf("E")).section(" — ", 0, 0), "E");
}

void TestPlotWindow::failedReadKeepsThePlot()
{
    Plot p("TA");
    p.part("A", 1, 10);
    p.part("B", 5, 20);
    p.app.start();
    p.open();
    const std::vector<double> before = p.window()->points().xValues();
    p.app.db.dropTable(p.c);

    // The user's own change of a column hears why it failed.
    BoxRecorder boxes;
    p.combo("X")->setCurrentIndex(2);
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.texts().first().contains(p.c.table), qPrintable(boxes.texts().first()));
    // The combo box says what the plot still shows.
    QCOMPARE(p.combo("X")->currentIndex(), 0);
    QCOMPARE(p.window()->points().xValues(), before);
    QCOMPARE(p.plotted(), 2);
}

void TestPlotWindow::failedReadAfterARefillSelectsNothing()
{
    Plot p("BT");
    p.startWithThreeParts();
    const QPoint oldB = p.pixelOf("B");
    // The list can still be filtered on Y, but X can no longer be read.
    p.app.db.exec("ALTER TABLE " + p.c.table + " DROP COLUMN " + p.c.columnsOf(ColumnKind::Number)[0].name);
    {
        // A read nobody asked for says why it failed under the plot, not in
        // a box over the refilled list.
        BoxRecorder boxes;
        p.app.showTab(p.c);
        test::type(p.app.tab(p.c), test::edit(p.c, 3), "15");
        test::type(p.app.tab(p.c), test::edit(p.c, 4), "50");
        child<QCheckBox>(p.app.tab(p.c), "CheckBox2BT")->setChecked(true);
        p.app.click(p.c, "btnTriditBT");
        p.settled();
        QCOMPARE(boxes.boxes().size(), 0);
    }
    QCOMPARE(p.app.listed(p.c), (QStringList{"B", "C"}));
    QCOMPARE(p.plotted(), 3);
    QVERIFY2(p.note().contains("předchozí seznam"), qPrintable(p.note()));
    QVERIFY2(p.note().contains(p.c.table), qPrintable(p.note()));
    // B's old point stands for list row 1, which is now C: neither a click
    // nor the mouse over it may name a part.
    QTest::mouseClick(p.view(), Qt::LeftButton, {}, oldB);
    QVERIFY(!p.app.tab(p.c)->selectedName());
    QCOMPARE(p.toolTipAt(oldB), QString());

    // A column that can be read brings the plot back to the list.
    p.combo("X")->setCurrentIndex(2);
    p.settled();
    QCOMPARE(p.plotted(), 2);
    QCOMPARE(p.note(), "Bodů v grafu: 2 z 2.");
    QTest::mouseClick(p.view(), Qt::LeftButton, {}, p.pixelOf("C"));
    QCOMPARE(p.app.tab(p.c)->selectedName(), "C");
}

void TestPlotWindow::readsOffTheGuiThreadAndCancels()
{
    Plot p("BT");
    p.startWithThreeParts();
    const QPoint oldB = p.pixelOf("B");
    {
        Gate gate(p.reads());
        // The refill returns while the plot's read waits behind the gate:
        // the GUI thread never waits for it.
        p.filterFirstColumn("4", "10");
        QCOMPARE(p.app.listed(p.c), (QStringList{"B", "C"}));
        QVERIFY(p.window()->reading());
        QCOMPARE(p.view()->cursor().shape(), Qt::BusyCursor);
        QVERIFY(!p.cancel()->isVisible());
        // A read that goes on says so, with a way out.
        QTRY_VERIFY(p.cancel()->isVisible());
        QVERIFY2(p.note().startsWith("Načítám body grafu"), qPrintable(p.note()));
        // The old points stand for the old list: they name nothing meanwhile.
        QCOMPARE(p.toolTipAt(oldB), QString());
        QTest::mouseClick(p.view(), Qt::LeftButton, {}, oldB);
        QVERIFY(!p.app.tab(p.c)->selectedName());

        QTest::mouseClick(p.cancel(), Qt::LeftButton);
        QVERIFY(!p.window()->reading());
        QVERIFY(!p.cancel()->isVisible());
        QVERIFY(p.view()->cursor().shape() != Qt::BusyCursor);
        QCOMPARE(p.note(), "Čtení bylo zrušeno: graf ukazuje předchozí seznam.");
        QCOMPARE(p.plotted(), 3);
    }
    // The cancelled read never comes.
    drain(p.reads());
    QCOMPARE(p.plotted(), 3);
    QCOMPARE(p.toolTipAt(oldB), QString());

    // A cancelled change of a column keeps the points it had, and the combo
    // box says so.
    p.combo("Y")->setCurrentIndex(2);
    p.settled();
    QCOMPARE(p.plotted(), 2);
    {
        Gate gate(p.reads());
        p.combo("X")->setCurrentIndex(3);
        QTRY_VERIFY(p.cancel()->isVisible());
        // A mnemonic clicks its button after a moment, as a pressed one.
        QTest::keyClick(p.window(), Qt::Key_Z, Qt::AltModifier);
        QTRY_VERIFY(!p.window()->reading());
    }
    QCOMPARE(p.combo("X")->currentIndex(), 0);
    QCOMPARE(p.note(), "Čtení bylo zrušeno: graf ukazuje dosavadní parametry. Bodů v grafu: 2 z 2.");
    QTRY_VERIFY(p.reads().idle());
    QCOMPARE(p.x("C"), 9.0);
}

void TestPlotWindow::onlyTheNewestReadIsApplied()
{
    Plot p("BT");
    p.app.db.addPart(p.c, "A", {"NPN"}, {1, 10, 100, 1, 1});
    p.app.db.addPart(p.c, "B", {"NPN"}, {5, 20, 200, 1, 1});
    p.app.db.addPart(p.c, "C", {"NPN"}, {9, 40, 300, 1, 1});
    p.app.start();
    p.open();
    {
        Gate gate(p.reads());
        // Three requests while the worker is busy: a refill, a change of
        // column, another refill. Only the last state may be shown.
        p.filterFirstColumn("4", "10");
        p.combo("X")->setCurrentIndex(2);
        p.filterFirstColumn("0", "6");
        QVERIFY(p.window()->reading());
    }
    p.settled();
    QCOMPARE(p.app.listed(p.c), (QStringList{"A", "B"}));
    QCOMPARE(p.window()->points().listed(), 2);
    QCOMPARE(p.window()->points().xValues(), (std::vector<double>{100, 200}));
    QCOMPARE(p.window()->points().yValues(), (std::vector<double>{10, 20}));
    QCOMPARE(p.toolTipAt(p.pixelOf("B")).section(" — ", 0, 0), "B");
}

void TestPlotWindow::followsWritesAndOtherDesks()
{
    Plot p("BT");
    p.startWithThreeParts();
    const QString uce = p.c.columnsOf(ColumnKind::Number)[0].name;

    // "Změnit" writes without refilling the list: the plot reads the new
    // value all the same.
    p.app.select(p.c, "B");
    p.app.pressChange(p.c);
    ChangeDialog *dialog = p.app.changeDialog(p.c);
    test::type(dialog, test::edit(p.c, 2), "7");
    QCOMPARE(test::press(dialog, form(p.c).changeDialog.saveButtonName).size(), 0);
    QTRY_COMPARE(p.x("B"), 7.0);
    p.settled();
    QCOMPARE(p.note(), "Bodů v grafu: 3 z 3.");

    // "Smazat": the write and the refill it brings.
    p.app.clickFor(p.c, "A", "btnSmazBT", QMessageBox::Yes);
    p.settled();
    // PostgreSQL may list the changed row last.
    QStringList listed = p.app.listed(p.c);
    listed.sort();
    QCOMPARE(listed, (QStringList{"B", "C"}));
    QCOMPARE(p.window()->points().listed(), 2);
    QCOMPARE(p.x("B"), 7.0);

    // Another desk's commit, as the catalogue announces it.
    p.app.db.exec(QString("UPDATE %1 SET %2 = 8 WHERE Nazev_soucastky = 'C'").arg(p.c.table, uce));
    p.window()->tableChanged();
    p.settled();
    QCOMPARE(p.x("C"), 8.0);

    // Hidden, the plot reads nothing until it is shown again.
    p.window()->close();
    p.app.db.exec(QString("UPDATE %1 SET %2 = 3 WHERE Nazev_soucastky = 'C'").arg(p.c.table, uce));
    p.window()->tableChanged();
    QVERIFY(!p.window()->reading());
    QCOMPARE(p.x("C"), 8.0);
    p.open();
    QCOMPARE(p.x("C"), 3.0);

    // A read that fails after a change says so: the points stay, but they
    // are no longer passed off as the catalogue's.
    p.app.db.dropTable(p.c);
    BoxRecorder boxes;
    p.window()->tableChanged();
    p.settled();
    QCOMPARE(boxes.boxes().size(), 0);
    QVERIFY2(p.note().startsWith("Graf ukazuje hodnoty z doby před poslední změnou v katalogu: nové se nepodařilo "
                                 "přečíst."),
             qPrintable(p.note()));
    QVERIFY2(p.note().contains(p.c.table), qPrintable(p.note()));
    QVERIFY(!p.note().contains("Bodů v grafu"));
    QVERIFY2(p.toolTipAt(p.pixelOf("C")).endsWith("(hodnoty z doby před poslední změnou v katalogu)"),
             qPrintable(p.toolTipAt(p.pixelOf("C"))));
}

void TestPlotWindow::stackedPointsNamedAndCycled_data()
{
    QTest::addColumn<int>("stacked");
    QTest::addColumn<QString>("tail");
    QTest::newRow("three") << 3 << "";
    QTest::newRow("ten") << 10 << "";
    QTest::newRow("eleven") << 11 << "a 1 další";
    QTest::newRow("fourteen") << 14 << "a 4 další";
    QTest::newRow("fifteen") << 15 << "a 5 dalších";
}

void TestPlotWindow::stackedPointsNamedAndCycled()
{
    QFETCH(int, stacked);
    QFETCH(QString, tail);
    Plot p("OA");
    // Parts with the same values, a lone one in the middle of them in the
    // list, and one elsewhere.
    for (int i = 1; i <= stacked; ++i) {
        p.part(QString("S%1").arg(i, 2, 10, QChar('0')), 3, 30);
        if (i == 2)
            p.part("Z", 9, 90);
    }
    p.app.start();
    p.open();
    QStringList under;
    for (const QString &name : p.app.listed(p.c)) {
        if (name.startsWith('S'))
            under << name;
    }
    QCOMPARE(under.size(), stacked);

    const QPoint point = p.pixelOf("S01");
    const QStringList lines = p.toolTipAt(point).split('\n');
    QCOMPARE(lines.size(), std::min(stacked, 10) + (tail.isEmpty() ? 0 : 1));
    for (int i = 0; i < std::min(stacked, 10); ++i)
        QCOMPARE(lines[i].section(" — ", 0, 0), under[i]);
    if (!tail.isEmpty())
        QCOMPARE(lines.last(), tail);
    QCOMPARE(p.toolTipAt(p.pixelOf("Z")).section(" — ", 0, 0), "Z");
    QVERIFY(!p.toolTipAt(p.pixelOf("Z")).contains('\n'));

    // Each click selects the next of them in the list's order, then the
    // first again.
    for (int click = 0; click <= stacked; ++click) {
        QTest::mouseClick(p.view(), Qt::LeftButton, {}, point);
        QCOMPARE(p.app.tab(p.c)->selectedName(), under[click % stacked]);
    }
    // A selection elsewhere starts the round at the first again.
    QTest::mouseClick(p.view(), Qt::LeftButton, {}, p.pixelOf("Z"));
    QCOMPARE(p.app.tab(p.c)->selectedName(), "Z");
    QTest::mouseClick(p.view(), Qt::LeftButton, {}, point);
    QCOMPARE(p.app.tab(p.c)->selectedName(), under[0]);
}

void TestPlotWindow::zoomAndPan()
{
    Plot p("CFOA");
    // A to I at (1, 10) .. (9, 90), on a linear axis each.
    const QStringList names{"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    for (int i = 0; i < names.size(); ++i)
        p.part(names[i], i + 1, 10 * (i + 1));
    p.app.start();
    p.open();
    PlotView *view = p.view();
    const AxisRange wholeX = view->shownXAxis();
    QVERIFY(!view->isZoomed());
    QVERIFY(!p.whole()->isEnabled());

    // The wheel zooms around the mouse: the point under it stays there.
    const QPoint e = p.pixelOf("E") + QPoint(1, 1);
    p.wheel(e, 2);
    QVERIFY(view->isZoomed());
    QVERIFY(view->shownXAxis().halfSpan() < wholeX.halfSpan() * 0.7);
    QVERIFY((p.pixelOf("E") + QPoint(1, 1) - e).manhattanLength() <= 2);
    QVERIFY(p.whole()->isEnabled());
    QVERIFY2(p.note().endsWith("Zobrazen výřez; celý graf ukáže klávesa Home nebo dvojklik."), qPrintable(p.note()));
    // Home shows every point again.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    QVERIFY(!view->isZoomed());
    QCOMPARE(view->shownXAxis().low, wholeX.low);
    QCOMPARE(p.note(), "Bodů v grafu: 9 z 9.");

    // A dragged rectangle shows what it framed; hover, a click and the
    // ticks work inside it, and the points outside are not drawn.
    p.drag(Qt::LeftButton, p.pixelOf("C") + QPoint(-6, 6), p.pixelOf("E") + QPoint(6, -6));
    QVERIFY(view->isZoomed());
    QVERIFY(!p.app.tab(p.c)->selectedName());  // a drag is no click
    for (const QString &name : names) {
        const bool inside = name >= "C" && name <= "E";
        QCOMPARE(view->pixelOf(p.row(name)).has_value(), inside);
    }
    QVERIFY(view->plotArea().contains(p.pixelOf("D")));
    QCOMPARE(p.toolTipAt(p.pixelOf("D")).section(" — ", 0, 0), "D");
    QTest::mouseClick(view, Qt::LeftButton, {}, p.pixelOf("D"));
    QCOMPARE(p.app.tab(p.c)->selectedName(), "D");
    QVERIFY(ticks(view->shownXAxis()).size() >= 2);
    for (const Tick &t : ticks(view->shownXAxis()))
        QVERIFY(t.value >= 2.5 && t.value <= 5.5);

    // The middle button pans: the points follow the hand.
    const QPoint d = p.pixelOf("D");
    p.drag(Qt::MiddleButton, d, d + QPoint(-30, 20));
    QVERIFY(std::abs(p.pixelOf("D").x() - (d.x() - 30)) <= 1);
    QVERIFY(std::abs(p.pixelOf("D").y() - (d.y() + 20)) <= 1);
    QCOMPARE(p.app.tab(p.c)->selectedName(), "D");

    // A log axis keeps the zoom: the same values framed, on the other scale.
    const double lowBefore = view->shownXAxis().low;
    const double highBefore = view->shownXAxis().high;
    QTest::mouseClick(p.log("X"), Qt::LeftButton);
    QVERIFY(view->isZoomed());
    QVERIFY(view->shownXAxis().log);
    QCOMPARE(std::pow(10.0, view->shownXAxis().low), lowBefore);
    QVERIFY(std::abs(std::pow(10.0, view->shownXAxis().high) - highBefore) < 1e-9 * highBefore);
    QCOMPARE(view->rowAt(p.pixelOf("D")), p.row("D"));
    QTest::mouseClick(p.log("X"), Qt::LeftButton);

    // A double-click, as Home, shows the whole list; so does the button.
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->plotArea().center());
    QVERIFY(!view->isZoomed());
    p.wheel(view->plotArea().center(), -1);
    QVERIFY(view->isZoomed());
    QVERIFY(view->shownXAxis().halfSpan() > wholeX.halfSpan());
    QTest::mouseClick(p.whole(), Qt::LeftButton);
    QVERIFY(!view->isZoomed());

    // A new column on an axis shows its whole span there; the other axis
    // keeps its zoom.
    p.drag(Qt::LeftButton, p.pixelOf("C") + QPoint(-6, 6), p.pixelOf("E") + QPoint(6, -6));
    const AxisRange zoomedY = view->shownYAxis();
    p.combo("X")->setCurrentIndex(2);
    p.settled();
    QCOMPARE(view->shownXAxis().low, p.window()->points().xAxis().low);
    QCOMPARE(view->shownYAxis().low, zoomedY.low);
}

void TestPlotWindow::keysAndMnemonics()
{
    Plot p("OA");
    p.startWithThreeParts();
    QVERIFY(QTest::qWaitForWindowActive(p.window()));

    // Every caption with a letter of its own; the check boxes keep their words.
    QStringList letters;
    for (QAbstractButton *b : p.window()->findChildren<QAbstractButton *>()) {
        const QChar letter = mnemonic(b->text());
        QVERIFY2(!letter.isNull(), qPrintable(b->objectName()));
        QVERIFY2(!letters.contains(letter), qPrintable(b->objectName()));
        letters << letter;
    }
    for (QLabel *l : p.window()->findChildren<QLabel *>()) {
        const QChar letter = mnemonic(l->text());
        QVERIFY2(letter.isNull() || !letters.contains(letter), qPrintable(l->text()));
    }
    QCOMPARE(QString(p.log("X")->text()).remove('&'), "Logaritmická osa X");
    QCOMPARE(QString(p.log("Y")->text()).remove('&'), "Logaritmická osa Y");
    const bool logY = p.log("Y")->isChecked();
    QTest::keyClick(p.window(), Qt::Key_Y, Qt::AltModifier);
    QTRY_COMPARE(p.log("Y")->isChecked(), !logY);

    // Esc and Ctrl+W close it as any desktop window.
    QTest::keyClick(p.window(), Qt::Key_Escape);
    QVERIFY(!p.window()->isVisible());
    p.open();
    QVERIFY(QTest::qWaitForWindowActive(p.window()));
    QTest::keyClick(p.window(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!p.window()->isVisible());
}

void TestPlotWindow::drawnAtDevicePixels()
{
    // Run once as it is, and once with QT_SCALE_FACTOR=2 (its own ctest
    // entry), where each unit of the widget is two pixels of the screen.
    const qreal expected = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                               ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                               : 1.0;
    Plot p("BT");
    p.startWithThreeParts();
    PlotView *view = p.view();
    QCOMPARE(view->devicePixelRatioF(), expected);
    view->grab();
    const QImage &picture = view->picture();
    QCOMPARE(picture.devicePixelRatio(), expected);
    QCOMPARE(picture.size(), (QSizeF(view->plotArea().size()) * expected).toSize());

    // A dot is as many screen pixels wide as its size asks, not a smaller
    // one blown up: 5 units, each of `expected` pixels, rounded to an odd
    // run around its centre.
    const QImage screen = view->grab().toImage();
    QCOMPARE(screen.devicePixelRatio(), expected);
    const QPoint centre = (QPointF(p.pixelOf("A")) * expected).toPoint();
    const QColor dot = screen.pixelColor(centre);
    QVERIFY(dot != QColor(Qt::white));
    int run = 0;
    for (int x = centre.x() - 20; x <= centre.x() + 20; ++x)
        run += screen.pixelColor(x, centre.y()) == dot ? 1 : 0;
    QCOMPARE(run, 2 * int(std::lround(2 * expected)) + 1);
    // The mouse finds each point where it is drawn.
    for (const char *name : {"A", "B", "C"})
        QCOMPARE(view->rowAt(p.pixelOf(name)), p.row(name));
}

void TestPlotWindow::valuesAtTheEndsOfTheDoubles_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<bool>("log");
    QTest::newRow("±1e308") << QList<double>{-1e308, 0, 1e308} << false;
    QTest::newRow("±DBL_MAX") << QList<double>{-DBL_MAX, -1, DBL_MAX} << false;
    QTest::newRow("DBL_MAX alone") << QList<double>{DBL_MAX, DBL_MAX} << false;
    QTest::newRow("-DBL_MAX beside a small value") << QList<double>{-DBL_MAX, 1e-300} << false;
    QTest::newRow("log from 1e-300 to DBL_MAX") << QList<double>{1e-300, 1, DBL_MAX} << true;
}

void TestPlotWindow::valuesAtTheEndsOfTheDoubles()
{
    QFETCH(QList<double>, x);
    QFETCH(bool, log);
    Plot p("UT");
    for (int i = 0; i < x.size(); ++i)
        p.part(QString("P%1").arg(i), x[i], i + 1);
    p.app.start();
    p.open();
    PlotView *view = p.view();
    QCOMPARE(p.log("X")->isChecked(), log);
    QCOMPARE(p.plotted(), x.size());

    // Axes, ticks and every point's place stay numbers, however the view
    // is zoomed and moved.
    const auto check = [&](const char *when) {
        QVERIFY2(finite(view->shownXAxis()), when);
        QVERIFY2(finite(view->shownYAxis()), when);
        for (const Tick &t : ticks(view->shownXAxis()))
            QVERIFY2(std::isfinite(t.position) && std::isfinite(t.value), when);
        for (int row = 0; row < x.size(); ++row) {
            const double f = view->shownXAxis().fraction(p.window()->points().u()[size_t(row)]);
            QVERIFY2(!std::isnan(f), when);
            if (const std::optional<QPoint> at = view->pixelOf(row))
                QVERIFY2(view->plotArea().contains(*at), when);
        }
        view->grab();
    };
    check("whole");
    QVERIFY(ticks(view->shownXAxis()).size() >= 2);
    for (int row = 0; row < x.size(); ++row)
        QVERIFY(view->rowsAt(*view->pixelOf(row)).contains(row));
    for (int i = 0; i < 40; ++i)
        p.wheel(view->plotArea().center(), -3);
    check("zoomed out");
    for (int i = 0; i < 10; ++i)
        p.drag(Qt::MiddleButton, view->plotArea().center(), view->plotArea().center() + QPoint(-300, 200));
    check("panned to the end");
    for (int i = 0; i < 200; ++i)
        p.wheel(view->plotArea().topLeft() + QPoint(3, 3), 3);
    check("zoomed in as far as it goes");
    QTest::keyClick(view, Qt::Key_Home);
    check("whole again");
    for (int row = 0; row < x.size(); ++row)
        QVERIFY(view->pixelOf(row).has_value());

    // The same for the axes themselves, at their limits.
    const AxisRange widest{false, -DBL_MAX, DBL_MAX};
    QVERIFY(finite(zoomedAround(widest, 0.3, 4)));
    QCOMPARE(zoomedAround(widest, 0.3, 4).high, DBL_MAX);
    QVERIFY(finite(shiftedBy(widest, 0.5)));
    QVERIFY(finite(between(widest, 0.999, 1)));
    QCOMPARE(widest.fraction(DBL_MAX), 1.0);
    QCOMPARE(widest.fraction(0), 0.5);
}

void TestPlotWindow::ticksAreRoundValues_data()
{
    QTest::addColumn<bool>("log");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("linear tenths") << false << 0.01 << 0.58 << QList<double>{0.1, 0.2, 0.3, 0.4, 0.5};
    QTest::newRow("linear across zero") << false << -12.0 << 31.0 << QList<double>{-10, -5, 0, 5, 10, 15, 20, 25, 30};
    QTest::newRow("log, many decades") << true << -9.2 << 3.4
                                       << QList<double>{1e-9, 1e-6, 1e-3, 1, 1000};
    QTest::newRow("log, two decades with 2 and 5") << true << 0.0 << 2.0
                                                  << QList<double>{1, 2, 5, 10, 20, 50, 100};
    QTest::newRow("log within a decade") << true << std::log10(3.0) << std::log10(8.0)
                                         << QList<double>{3, 4, 5, 6, 7, 8};
    QTest::newRow("linear over every double") << false << -DBL_MAX << DBL_MAX
                                              << QList<double>{-1.5e308, -1e308, -5e307, 0, 5e307, 1e308, 1.5e308};
}

void TestPlotWindow::ticksAreRoundValues()
{
    QFETCH(bool, log);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QList<double>, values);
    QList<double> got;
    for (const Tick &t : ticks({log, low, high}))
        got.append(t.value);
    QCOMPARE(got, values);
}

namespace {

// Many points, more than the view draws in the paint: 10 × 10 places on a
// grid of BT's first two number columns, each holding the rows i with
// i % 100 equal to its index, stacked.
struct ManyPoints {
    static constexpr int Places = 100;
    static constexpr int Rows = int(PlotView::DrawnAtOnceUpTo) + 10000;
    PlotPoints points;

    ManyPoints()
    {
        static_assert(Rows > PlotView::DrawnAtOnceUpTo);
        const QList<Column> &numbers = category("BT").columnsOf(ColumnKind::Number);
        std::vector<double> x(Rows);
        std::vector<double> y(Rows);
        for (int row = 0; row < Rows; ++row) {
            x[size_t(row)] = 1 + (row % Places) % 10;
            y[size_t(row)] = 1 + (row % Places) / 10;
        }
        points.setValues(numbers[0], std::move(x), numbers[1], std::move(y));
    }
    // The rows stacked with `row`, ascending.
    static QList<int> stackedWith(int row)
    {
        QList<int> rows;
        for (int r = row % Places; r < Rows; r += Places)
            rows.append(r);
        return rows;
    }
};

} // namespace

void TestPlotWindow::manyPointsDrawnOffTheGuiThread()
{
    ManyPoints many;
    PlotView view(many.points);
    QList<int> hovered;
    view.setToolTipText([&](const QList<int> &rows) {
        hovered = rows;
        return QString("%1").arg(rows.size());
    });
    QSignalSpy clicked(&view, &PlotView::rowsClicked);
    QSignalSpy ready(&view, &PlotView::pictureReady);
    view.resize(700, 520);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Asked for, not yet there (it comes through the event loop): the view
    // names nothing rather than guessing from no grid.
    QVERIFY(!view.pictureCurrent());
    QCOMPARE(view.pixelOf(7), std::nullopt);
    QCOMPARE(view.rowAt(view.plotArea().center()), -1);
    QVERIFY(view.rowsAt(view.plotArea().center()).isEmpty());
    QTRY_VERIFY(view.pictureCurrent());
    QVERIFY(ready.count() >= 1);
    QCOMPARE(view.picture().size(), (QSizeF(view.plotArea().size()) * view.devicePixelRatioF()).toSize());

    for (const int row : {0, 7, 55, 99, ManyPoints::Rows - 1}) {
        const std::optional<QPoint> at = view.pixelOf(row);
        QVERIFY(at);
        const QList<int> stacked = ManyPoints::stackedWith(row);
        QCOMPARE(view.rowsAt(*at), stacked);
        QCOMPARE(view.rowAt(*at), stacked.last());
        // The mouse resting there, and a click.
        hovered.clear();
        QHelpEvent help(QEvent::ToolTip, *at, view.mapToGlobal(*at));
        QApplication::sendEvent(&view, &help);
        QCOMPARE(hovered, stacked);
        QTest::mouseClick(&view, Qt::LeftButton, {}, *at);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.takeFirst().at(0).value<QList<int>>(), stacked);
    }
    // Painted again as it is: no new picture.
    const qsizetype readyBefore = ready.count();
    view.repaint();
    QVERIFY(view.pictureCurrent());
    QCOMPARE(ready.count(), readyBefore);
}

void TestPlotWindow::outdatedPictureNeverShown()
{
    ManyPoints many;
    PlotView view(many.points);
    // Every picture put on screen is the one the view asks for then.
    int shown = 0;
    int outdated = 0;
    connect(&view, &PlotView::pictureReady, &view, [&] {
        ++shown;
        if (!view.pictureCurrent())
            ++outdated;
    });
    view.resize(700, 520);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.pictureCurrent());

    // A new size while a picture is drawn: the one of the old size never
    // comes, however far it got.
    view.resize(560, 420);
    QVERIFY(!view.pictureCurrent());
    view.resize(640, 480);
    QVERIFY(!view.pictureCurrent());
    QTRY_VERIFY(view.pictureCurrent());
    QCOMPARE(view.picture().size(), (QSizeF(view.plotArea().size()) * view.devicePixelRatioF()).toSize());

    // A zoom while one is drawn, and another before it comes.
    const int row = 44;
    const QPoint at = *view.pixelOf(row);
    QWheelEvent in(at, view.mapToGlobal(at), {}, {0, 240}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &in);
    QVERIFY(!view.pictureCurrent());
    QCOMPARE(view.pixelOf(row), std::nullopt);
    QApplication::sendEvent(&view, &in);
    // Meanwhile the paint shows the last whole picture, moved onto the new
    // axes, or none.
    view.repaint();
    QTRY_VERIFY(view.pictureCurrent());
    QVERIFY(view.isZoomed());
    QCOMPARE(view.rowsAt(*view.pixelOf(row)), ManyPoints::stackedWith(row));

    // New points: the picture of the old ones names nothing of them.
    many.points.setLog(true, false);
    view.pointsChanged();
    QVERIFY(!view.pictureCurrent());
    QCOMPARE(view.rowAt(at), -1);
    view.repaint();
    QTRY_VERIFY(view.pictureCurrent());
    QCOMPARE(view.rowsAt(*view.pixelOf(row)), ManyPoints::stackedWith(row));

    QVERIFY(shown >= 4);
    QCOMPARE(outdated, 0);
}

void TestPlotWindow::destroyedWithAPicturePending()
{
    ManyPoints many;
    // Gone while the picture is drawn, and gone after it was drawn but
    // before the GUI thread took it.
    for (const bool drawn : {false, true}) {
        auto *view = new PlotView(many.points);
        view->resize(700, 520);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(!view->pictureCurrent());
        if (drawn)
            QThread::msleep(300);
        delete view;
        QCoreApplication::processEvents();
    }
}

QTEST_MAIN(TestPlotWindow)
#include "tst_plotwindow.moc"
