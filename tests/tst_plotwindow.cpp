// The plot of a tab's list through the real windows, on both engines: the
// "Graf" button on every tab, the default columns and scales, what a log
// axis leaves out, a click on a point, the tab's selection drawn, hover text,
// and the plot following the list.

#include "appdriver.h"
#include "plotpoints.h"
#include "plotview.h"
#include "plotwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QtTest>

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
    PlotView *view() const { return child<PlotView>(window(), "grfBody" + c.code); }
    QComboBox *combo(const QString &axis) const { return child<QComboBox>(window(), "cmbGraf" + axis + c.code); }
    QCheckBox *log(const QString &axis) const { return child<QCheckBox>(window(), "chkGrafLog" + axis + c.code); }
    QString note() const { return child<QLabel>(window(), "lblGrafPoznamka" + c.code)->text(); }
    qsizetype plotted() const { return window()->points().plotted(); }
    int row(const QString &name) const { return int(app.listed(c).indexOf(name)); }

    // "Graf" pressed, the window up and laid out.
    void open()
    {
        app.click(c, "btnGraf" + c.code);
        QVERIFY(window()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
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
};

void addTabRows()
{
    QTest::addColumn<QString>("code");
    for (const Category &c : categories())
        QTest::newRow(qPrintable(c.code)) << c.code;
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
    void ticksAreRoundValues_data();
    void ticksAreRoundValues();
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
    QCOMPARE(p.note(), "Bodů v grafu: 3 z 4. Bez hodnoty X nebo Y: 1.");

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
    // Values of the X column (Null: no value); Y is 1..n, always linear.
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<bool>("log");
    QTest::addColumn<int>("plotted");
    QTest::addColumn<QString>("note");
    QTest::newRow("exactly two decades: linear") << QList<double>{1, 50, 100} << false << 3 << "Bodů v grafu: 3 z 3.";
    QTest::newRow("more than two decades: log") << QList<double>{1, 50, 101} << true << 3 << "Bodů v grafu: 3 z 3.";
    QTest::newRow("small values, wide span") << QList<double>{1e-9, 2e-6} << true << 2 << "Bodů v grafu: 2 z 2.";
    QTest::newRow("not given (-10) and zero left out of log")
        << QList<double>{-10, 0, 0.5, 1000} << true << 2
        << "Bodů v grafu: 2 z 4. Vynecháno na logaritmické ose: 2 (nekladné hodnoty).";
    QTest::newRow("not given (-10) is a value on a linear axis")
        << QList<double>{-10, 5, 20} << false << 3 << "Bodů v grafu: 3 z 3.";
    QTest::newRow("no value and left out counted apart")
        << QList<double>{Null, -10, 1, 1000} << true << 2
        << "Bodů v grafu: 2 z 4. Bez hodnoty X nebo Y: 1. Vynecháno na logaritmické ose: 1 (nekladné hodnoty).";
    QTest::newRow("nothing positive: linear") << QList<double>{-10, -10, 0} << false << 3 << "Bodů v grafu: 3 z 3.";
    QTest::newRow("no value at all") << QList<double>{Null, Null} << false << 0
                                     << "Bodů v grafu: 0 z 2. Bez hodnoty X nebo Y: 2.";
}

void TestPlotWindow::scalesAndWhatTheyLeaveOut()
{
    QFETCH(QList<double>, x);
    QFETCH(bool, log);
    QFETCH(int, plotted);
    QFETCH(QString, note);
    Plot p("BT");
    for (int i = 0; i < x.size(); ++i)
        p.part(QString("P%1").arg(i), x[i], i + 1);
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
    QCOMPARE(p.plotted(), 3);
    QCOMPARE(p.note(), "Bodů v grafu: 3 z 3.");
    p.app.click(p.c, "btnNactiBT");
    QVERIFY(!p.log("X")->isChecked());
    QCOMPARE(p.plotted(), 3);

    // ...but not a change of the column: each column gets its own default.
    p.combo("X")->setCurrentIndex(2);
    QVERIFY(!p.log("X")->isChecked());
    QCOMPARE(p.window()->points().xValues(), (std::vector<double>{1, 5, 9}));
    p.combo("X")->setCurrentIndex(0);
    QVERIFY(p.log("X")->isChecked());
    QCOMPARE(p.plotted(), 2);

    // The same column on both axes is a plain diagonal.
    p.combo("Y")->setCurrentIndex(0);
    QVERIFY(p.log("Y")->isChecked());
    QCOMPARE(p.window()->points().yValues(), p.window()->points().xValues());
}

void TestPlotWindow::followsTheList()
{
    Plot p("UT");
    p.startWithThreeParts();
    QCOMPARE(p.plotted(), 3);

    // "Třídit" narrows the list: the plot follows at once, and a click maps
    // to the row the list now holds.
    p.filterFirstColumn("4", "10");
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

    BoxRecorder boxes;
    p.combo("X")->setCurrentIndex(2);
    QCOMPARE(boxes.boxes().size(), 1);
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
        BoxRecorder boxes;
        p.app.showTab(p.c);
        test::type(p.app.tab(p.c), test::edit(p.c, 3), "15");
        test::type(p.app.tab(p.c), test::edit(p.c, 4), "50");
        child<QCheckBox>(p.app.tab(p.c), "CheckBox2BT")->setChecked(true);
        p.app.click(p.c, "btnTriditBT");
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    }
    QCOMPARE(p.app.listed(p.c), (QStringList{"B", "C"}));
    QCOMPARE(p.plotted(), 3);
    QVERIFY2(p.note().contains("předchozí seznam"), qPrintable(p.note()));
    // B's old point stands for list row 1, which is now C: neither a click
    // nor the mouse over it may name a part.
    QTest::mouseClick(p.view(), Qt::LeftButton, {}, oldB);
    QVERIFY(!p.app.tab(p.c)->selectedName());
    QCOMPARE(p.toolTipAt(oldB), QString());

    // A column that can be read brings the plot back to the list.
    p.combo("X")->setCurrentIndex(2);
    QCOMPARE(p.plotted(), 2);
    QCOMPARE(p.note(), "Bodů v grafu: 2 z 2.");
    QTest::mouseClick(p.view(), Qt::LeftButton, {}, p.pixelOf("C"));
    QCOMPARE(p.app.tab(p.c)->selectedName(), "C");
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

QTEST_MAIN(TestPlotWindow)
#include "tst_plotwindow.moc"
