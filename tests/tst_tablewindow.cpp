// The parameter table of each tab (frmTabulka<code>), the count under each
// list (lblPocet<code>) and the range tooltips of the filter captions, driven
// through the program's real windows on a real catalogue.

#include "appdriver.h"
#include "cataloguetransfer.h"
#include "categoryform.h"
#include "codepages.h"
#include "csvtransfer.h"
#include "listsummary.h"
#include "modals.h"
#include "parttablemodel.h"
#include "schema.h"
#include "tabcases.h"
#include "tablesort.h"
#include "tablewindow.h"
#include "workerhold.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <cmath>
#include <numeric>
#include <random>

using namespace partanex;
using namespace partanex::test;

namespace {

void addTabRows()
{
    QTest::addColumn<QString>("code");
    for (const TabCase &t : tabCases())
        QTest::newRow(qPrintable(t.code)) << t.code;
}

// A part of sub-type `subType` with the given numbers in column order; a NaN
// stays without a value (NULL), the columns not given are 1.
void addPart(TestCatalogue &db, const Category &c, const QString &name, const QStringList &subType,
             const QList<double> &numbers = {}, const QString &description = {})
{
    QVariantMap values{{NameColumn, name}, {DescriptionColumn, description}};
    const QList<Column> columns = c.filterRows();
    for (int i = 0; i < columns.size(); ++i) {
        const double v = i < numbers.size() ? numbers[i] : 1.0;
        if (!std::isnan(v))
            values.insert(columns[i].name, v);
    }
    if (const Column *sub = c.subTypeColumn())
        values.insert(sub->name, subType.value(0));
    else
        for (const QString &flag : subType)
            values.insert(flag, "a");
    db.add(c, values);
}

constexpr double Null = std::numeric_limits<double>::quiet_NaN();

// The program with one tab in view and its table window.
struct Fixture {
    App app;
    const Category &c;
    const TabCase &tc;

    explicit Fixture(const QString &code) : c(category(code)), tc(tabCase(code)) {}

    void part(const QString &name, QList<double> numbers = {}, const QString &description = {}, bool other = false)
    {
        addPart(app.db, c, name, other ? tc.other : tc.current, numbers, description);
    }
    void start()
    {
        app.start();
        app.showTab(c);
    }
    CategoryTab *tab() const { return app.tab(c); }
    TableWindow *table() const { return app.windows->tableWindows[c.index()]; }
    CatalogueWorker &reads() const { return app.windows->form1->reads(); }
    PartTableModel &model() const { return table()->model(); }
    QTableView *view() const { return child<QTableView>(table(), "tblParametry" + c.code); }
    QLabel *count() const { return child<QLabel>(tab(), "lblPocet" + c.code); }
    QLabel *caption(int row) const { return child<QLabel>(tab(), QString("lblParametr%1%2").arg(row + 1).arg(c.code)); }

    // "Tabulka", as a user clicks it.
    void openTable() const
    {
        app.click(c, "btnTabulka" + c.code);
        QVERIFY(QTest::qWaitForWindowExposed(table()));
    }
    // The table column that shows the category's column `name`.
    int columnOf(const QString &name) const
    {
        for (int i = 0; i < model().columnCount(); ++i)
            if (model().column(i).name == name)
                return i;
        qFatal("no column %s", qPrintable(name));
    }
    int firstNumberColumn() const { return columnOf(c.filterRows().first().name); }
    QStringList shown(int column, int role = Qt::DisplayRole) const
    {
        QStringList texts;
        for (int r = 0; r < model().rowCount(); ++r)
            texts << model().index(r, column).data(role).toString();
        return texts;
    }
    QStringList tableNames() const { return shown(0); }
    // A click on a column's header, and the wait for the sort it starts
    // off the GUI thread.
    void clickHeader(int column) const
    {
        view()->scrollTo(model().index(0, column));
        QHeaderView *h = view()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
        QTRY_VERIFY(!table()->isSorting());
    }
    void clickRow(int row) const
    {
        const QModelIndex index = model().index(row, 0);
        view()->scrollTo(index);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(index).center());
    }
    QString selectedInTable() const
    {
        const QModelIndexList rows = view()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }
    QString selectedInList() const
    {
        const std::optional<QString> name = tab()->selectedName();
        return name.value_or(QString());
    }
    void filterRow(int row, const QString &lo, const QString &hi) const
    {
        child<QCheckBox>(tab(), QString("CheckBox%1%2").arg(row + 1).arg(c.code))->setChecked(true);
        child<QLineEdit>(tab(), QString("Edit%1%2").arg(2 * row + 1).arg(c.code))->setText(lo);
        child<QLineEdit>(tab(), QString("Edit%1%2").arg(2 * row + 2).arg(c.code))->setText(hi);
        app.click(c, "btnTridit" + c.code);
    }
    // The tooltip a user sees when resting the mouse on a filter caption.
    QString hover(int row) const
    {
        QLabel *label = caption(row);
        const QPoint inside = label->rect().center();
        // The spans are read in the background: resting the mouse again
        // shows them once they came.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QHelpEvent event(QEvent::ToolTip, inside, label->mapToGlobal(inside));
            QApplication::sendEvent(label, &event);
            const QString text = QToolTip::text();
            if (!text.startsWith("Zjišťuji") || waited.elapsed() > 10000)
                return text;
            QTest::qWait(10);
        }
    }
};

} // namespace

class TestTableWindow : public QObject
{
    Q_OBJECT

private slots:
    void tableFollowsEveryRefill_data() { addTabRows(); }
    void tableFollowsEveryRefill();
    void cellsShowStoredValues_data() { addTabRows(); }
    void cellsShowStoredValues();
    void headerClicksCycleTheOrder_data() { addTabRows(); }
    void headerClicksCycleTheOrder();
    void selectionFollowsBothWays_data() { addTabRows(); }
    void selectionFollowsBothWays();
    void saveWritesWhatIsShown_data();
    void saveWritesWhatIsShown();
    void duplicateNamesFromAnotherTool();
    void rangeTooltips_data();
    void rangeTooltips();
    void rangeTooltipFollowsTheListAndFailures_data() { addTabRows(); }
    void rangeTooltipFollowsTheListAndFailures();
    void countFollowsOtherWorkplaces();
    void tabsOutOfSightCountWhenShown();

    void textsSortAsCzechReadersOrderThem_data();
    void textsSortAsCzechReadersOrderThem();
    void notGivenValuesSortLast_data();
    void notGivenValuesSortLast();
    void sortRunsOffTheGuiThread();
    void valuesFollowWritesAndCommits();
    void failedReadsAreMarked();
    void saveFollowsTheRowsShown_data();
    void saveFollowsTheRowsShown();
    void cancelledSaveLeavesNoFile();
    void exportStoppedMidwayLeavesNoFile_data();
    void exportStoppedMidwayLeavesNoFile();
    void desktopHabits_data();
    void desktopHabits();
};

void TestTableWindow::tableFollowsEveryRefill()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("A", {5});
    f.part("B", {1});
    f.part("C", {5}, {}, true);
    f.start();
    QCOMPARE(f.count()->text(), "2 z 3");
    QVERIFY(!f.table()->isVisible());

    f.openTable();
    QCOMPARE(f.table()->objectName(), "frmTabulka" + code);
    QCOMPARE(f.table()->windowTitle(), f.c.title);
    QVERIFY(f.table()->maximumSize().width() > f.table()->minimumSize().width());
    QCOMPARE(f.tableNames(), f.app.listed(f.c));
    QCOMPARE(f.tableNames(), (QStringList{"A", "B"}));

    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList listed;
        QString count;
    };
    const QList<Step> steps{
        {"selector", [&] { child<QComboBox>(f.tab(), f.tc.otherSelector)->setCurrentIndex(f.tc.otherIndex); },
         {"C"}, "1 z 3"},
        {"Načíst", [&] {
             child<QComboBox>(f.tab(), f.tc.otherSelector)->setCurrentIndex(0);
             f.app.click(f.c, "btnNacti" + code);
         },
         {"A", "B"}, "2 z 3"},
        {"Třídit", [&] { f.filterRow(0, "4", "6"); }, {"A"}, "1 z 3"},
        {"Smazat", [&] {
             f.app.click(f.c, "btnNacti" + code);
             f.app.select(f.c, "A");
             BoxRecorder yes(QMessageBox::Yes);
             f.app.click(f.c, "btnSmaz" + code);
         },
         {"B"}, "1 z 2"},
        {"Přidat", [&] {
             // The dialog stores a part of the tab's current sub-type.
             AddDialog *dialog = f.app.addDialog(f.c);
             f.app.pressAdd(f.c);
             type(dialog, edit(f.c, 1), "D");
             const QList<Column> &flags = f.c.columnsOf(ColumnKind::Flag);
             for (int k = 0; k < flags.size(); ++k)
                 child<QCheckBox>(dialog, QString("CheckBox%1").arg(k + 1))->setChecked(f.tc.current.contains(flags[k].name));
             if (f.c.subTypeColumn())
                 child<QComboBox>(dialog, form(f.c).addDialog.comboName)->setCurrentText(f.tc.current.first());
             press(dialog, form(f.c).addDialog.saveButtonName);
             dialog->hide();
         },
         {"B", "D"}, "2 z 3"},
    };
    for (const Step &step : steps) {
        step.act();
        QCOMPARE(f.app.listed(f.c), step.listed);
        QVERIFY2(f.tableNames() == step.listed, step.what);
        QVERIFY2(f.count()->text() == step.count, qPrintable(QString(step.what) + ": " + f.count()->text()));
    }

    // A refill that fails keeps the list, the table with the values it
    // read and the count.
    const QStringList values = f.shown(f.firstNumberColumn());
    // D came from the add dialog with its boxes left empty.
    QCOMPARE(values, (QStringList{"1", "-10"}));
    f.app.db.dropTable(f.c);
    BoxRecorder boxes;
    f.app.click(f.c, "btnNacti" + code);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(f.app.listed(f.c), (QStringList{"B", "D"}));
    QCOMPARE(f.tableNames(), (QStringList{"B", "D"}));
    QCOMPARE(f.shown(f.firstNumberColumn()), values);
    QCOMPARE(f.count()->text(), "2 z 3");
}

void TestTableWindow::cellsShowStoredValues()
{
    QFETCH(QString, code);
    Fixture f(code);
    // Numbers with a decimal comma, -10 as it is, NULL empty, a tiny and a
    // large one as a Czech user writes them into a box.
    const QList<double> numbers{2.5, -10, Null, 1e-7, 1500};
    const QStringList expected{"2,5", "-10", "", "1e-7", "1500"};
    f.part("Součástka 1", numbers, "První řádek\nDruhý řádek\nTřetí");
    f.start();
    f.openTable();
    QCOMPARE(f.model().rowCount(), 1);

    const QList<Column> rows = f.c.filterRows();
    for (int i = 0; i < rows.size(); ++i) {
        const int column = f.columnOf(rows[i].name);
        QCOMPARE(f.model().headerData(column, Qt::Horizontal).toString(), rows[i].label());
        QCOMPARE(f.shown(column), QStringList{expected[i]});
        QCOMPARE(f.model().index(0, column).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    }
    // The catalogue's "not given" is an ordinary number with a word on it.
    QVERIFY(f.shown(f.columnOf(rows[1].name), Qt::ToolTipRole).first().contains("nezadáno"));
    QCOMPARE(f.shown(f.columnOf(rows[0].name), Qt::ToolTipRole), QStringList{""});

    QCOMPARE(f.shown(0), QStringList{"Součástka 1"});
    const int description = f.columnOf(DescriptionColumn);
    QCOMPARE(description, f.model().columnCount() - 1);
    QCOMPARE(f.shown(description), QStringList{"První řádek …"});
    QCOMPARE(f.shown(description, Qt::ToolTipRole), QStringList{"První řádek\nDruhý řádek\nTřetí"});
    if (const Column *sub = f.c.subTypeColumn())
        QCOMPARE(f.shown(f.columnOf(sub->name)), f.tc.current);
    for (const Column &flag : f.c.columnsOf(ColumnKind::Flag)) {
        const bool set = f.tc.current.contains(flag.name);
        QCOMPARE(f.model().headerData(f.columnOf(flag.name), Qt::Horizontal).toString(), flag.title);
        QCOMPARE(f.shown(f.columnOf(flag.name)), QStringList{set ? "✓" : ""});
        QCOMPARE(f.shown(f.columnOf(flag.name), Qt::ToolTipRole),
                 QStringList{flag.title + (set ? ": ano" : ": ne")});
    }
}

void TestTableWindow::headerClicksCycleTheOrder()
{
    QFETCH(QString, code);
    Fixture f(code);
    // The list's order is the order of insertion on both engines here.
    f.part("P10", {5});
    f.part("P9", {Null});
    f.part("P100", {-10});
    f.part("P1", {100});
    f.part("P2", {5});
    f.start();
    const QStringList listOrder{"P10", "P9", "P100", "P1", "P2"};
    QCOMPARE(f.app.listed(f.c), listOrder);
    f.openTable();
    const int number = f.firstNumberColumn();
    QHeaderView *header = f.view()->horizontalHeader();

    struct Click {
        int column;
        QStringList order;
        int indicator;  // -1: none
        Qt::SortOrder direction;
    };
    // Numbers as numbers, equal values in the list's order, no value (NULL
    // or the not-given -10) last either way, in the list's order; names with
    // their digits read as numbers.
    const QList<Click> clicks{
        {number, {"P10", "P2", "P1", "P9", "P100"}, number, Qt::AscendingOrder},
        {number, {"P1", "P10", "P2", "P9", "P100"}, number, Qt::DescendingOrder},
        {number, listOrder, -1, Qt::AscendingOrder},
        {0, {"P1", "P2", "P9", "P10", "P100"}, 0, Qt::AscendingOrder},
        {number, {"P10", "P2", "P1", "P9", "P100"}, number, Qt::AscendingOrder},
        {number, {"P1", "P10", "P2", "P9", "P100"}, number, Qt::DescendingOrder},
    };
    for (const Click &click : clicks) {
        f.clickHeader(click.column);
        QCOMPARE(f.tableNames(), click.order);
        QCOMPARE(header->isSortIndicatorShown(), click.indicator >= 0);
        if (click.indicator >= 0) {
            QCOMPARE(header->sortIndicatorSection(), click.indicator);
            QCOMPARE(header->sortIndicatorOrder(), click.direction);
        }
        QCOMPARE(f.app.listed(f.c), listOrder);
    }
    QCOMPARE(f.shown(number), (QStringList{"100", "5", "5", "", "-10"}));

    // A refill while the table is shown sorts the new rows the same way.
    f.part("P3", {50});
    f.app.click(f.c, "btnNacti" + code);
    QCOMPARE(f.app.listed(f.c), listOrder + QStringList{"P3"});
    QTRY_COMPARE(f.tableNames(), (QStringList{"P1", "P3", "P10", "P2", "P9", "P100"}));
    QCOMPARE(header->sortIndicatorSection(), number);

    // A hidden table starts from the list's order again.
    f.table()->close();
    f.app.click(f.c, "btnNacti" + code);
    f.openTable();
    QCOMPARE(f.tableNames(), f.app.listed(f.c));
    QVERIFY(!header->isSortIndicatorShown());
}

void TestTableWindow::selectionFollowsBothWays()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("Malý", {1}, "popis malého");
    f.part("Velký", {90}, "popis velkého");
    f.part("Střední", {40}, "popis středního");
    f.start();
    child<QCheckBox>(f.tab(), "CheckBoxPopis" + code)->setChecked(true);
    f.openTable();
    f.clickHeader(f.firstNumberColumn());
    f.clickHeader(f.firstNumberColumn());
    QCOMPARE(f.tableNames(), (QStringList{"Velký", "Střední", "Malý"}));

    // A row of the sorted table selects its name in the list, which shows
    // the description.
    f.clickRow(2);
    QCOMPARE(f.selectedInList(), "Malý");
    QCOMPARE(f.app.mainMemo(f.c)->toPlainText(), "popis malého");
    QCOMPARE(f.selectedInTable(), "Malý");
    f.clickRow(0);
    QCOMPARE(f.selectedInList(), "Velký");
    QCOMPARE(f.app.mainMemo(f.c)->toPlainText(), "popis velkého");

    // A name of the list selects its row.
    f.app.select(f.c, "Střední");
    QCOMPARE(f.selectedInTable(), "Střední");
    QCOMPARE(f.view()->selectionModel()->selectedRows().first().row(), 1);
    QCOMPARE(f.app.mainMemo(f.c)->toPlainText(), "popis středního");
    // Sorting keeps the selected row selected.
    f.clickHeader(f.firstNumberColumn());
    QCOMPARE(f.selectedInTable(), "Střední");
    QCOMPARE(f.selectedInList(), "Střední");

    // A refill leaves nothing selected in either.
    f.app.click(f.c, "btnNacti" + code);
    QCOMPARE(f.selectedInTable(), QString());
    QCOMPARE(f.selectedInList(), QString());
}

void TestTableWindow::saveWritesWhatIsShown_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("czech");
    for (const QString code : {"BT", "OA"}) {
        QTest::newRow(qPrintable(code + " standard")) << code << false;
        QTest::newRow(qPrintable(code + " czech")) << code << true;
    }
}

void TestTableWindow::saveWritesWhatIsShown()
{
    QFETCH(QString, code);
    QFETCH(bool, czech);
    Fixture f(code);
    f.part("Čtvrtý", {2.5}, "dva;\"řádky\"\na dost");
    f.part("První", {10});
    f.part("Třetí", {Null});
    f.part("Jiný druh", {7}, {}, true);
    f.start();
    f.openTable();
    // Shown in descending order of the first number, the one without a value last.
    f.clickHeader(f.firstNumberColumn());
    f.clickHeader(f.firstNumberColumn());
    const QStringList shown{"První", "Čtvrtý", "Třetí"};
    QCOMPARE(f.tableNames(), shown);

    QTemporaryDir dir;
    const QString path = dir.filePath("tabulka.csv");
    const csv::Dialect dialect = czech ? csv::Dialect::czech() : csv::Dialect::standard();
    {
        auto answer = answerFileDialog({path}, czech ? CatalogueTransfer::czechCsvFilter()
                                                     : CatalogueTransfer::standardCsvFilter());
        BoxRecorder boxes;
        QTest::mouseClick(child<QPushButton>(f.table(), "btnUlozCsv" + code), Qt::LeftButton);
        // The file is written off the GUI thread.
        QTRY_VERIFY(!f.table()->isSaving());
        QCOMPARE(boxes.boxes().size(), 0);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString text = czech ? *codepages::decode(bytes, 1250) : QString::fromUtf8(bytes);
    const QStringList lines = text.split("\r\n");
    const QString separator = czech ? ";" : ",";
    // The catalogue tool's own form: the header of column names, then the rows.
    QCOMPARE(lines.first(), f.c.columnNames().join(separator));
    QVERIFY2(lines[1].startsWith("První" + separator + "10" + separator), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith("Čtvrtý" + separator + (czech ? "2,5" : "2.5") + separator), qPrintable(lines[2]));
    QVERIFY2(lines[lines.size() - 2].startsWith("Třetí" + separator + separator), qPrintable(lines.join('|')));

    // The tool reads it back as it reads its exports.
    const IncomingTable read = csvtransfer::readCategory(f.c, path, dialect);
    QCOMPARE(read.problems.size(), 0);
    QStringList names;
    for (const IncomingRow &row : read.rows)
        names << row.values[f.c.nameIndex()].toString();
    QCOMPARE(names, shown);
    const int description = int(f.c.column(DescriptionColumn) - f.c.columns.constData());
    const int number = int(f.c.column(f.c.filterRows().first().name) - f.c.columns.constData());
    QCOMPARE(read.rows[1].values[description].toString(), "dva;\"řádky\"\na dost");
    QCOMPARE(read.rows[0].values[number].toDouble(), 10.0);
    QVERIFY(read.rows[2].values[number].isNull());

    // Cancelling the dialog writes nothing.
    QFile::remove(path);
    {
        auto cancel = answerFileDialog({});
        QTest::mouseClick(child<QPushButton>(f.table(), "btnUlozCsv" + code), Qt::LeftButton);
    }
    QVERIFY(!QFile::exists(path));
}

void TestTableWindow::duplicateNamesFromAnotherTool()
{
    // Another tool's table need not keep names unique.
    Fixture f("BT");
    f.app.db.dropTable(f.c);
    const auto driver = f.app.db.isPostgreSQL() ? DatabaseTarget::Driver::PostgreSQL : DatabaseTarget::Driver::SQLite;
    f.app.db.exec(schema::createTable(f.c, driver).replace(" UNIQUE", ""));
    f.part("Dvojí", {30});
    f.part("Jediný", {20});
    f.part("Dvojí", {10});
    f.start();
    QCOMPARE(f.app.listed(f.c), (QStringList{"Dvojí", "Jediný", "Dvojí"}));
    f.openTable();
    QCOMPARE(f.tableNames(), f.app.listed(f.c));
    const int number = f.firstNumberColumn();
    QCOMPARE(f.shown(number).size(), 3);
    f.clickHeader(number);
    QCOMPARE(f.tableNames(), (QStringList{"Dvojí", "Jediný", "Dvojí"}));
    QCOMPARE(f.shown(0).count("Dvojí"), 2);
    f.clickRow(2);
    QCOMPARE(f.selectedInList(), "Dvojí");

    QTemporaryDir dir;
    QCOMPARE(f.table()->saveCsv(dir.filePath("d.csv"), csv::Dialect::standard()), 3);
    const IncomingTable read = csvtransfer::readCategory(f.c, dir.filePath("d.csv"), csv::Dialect::standard());
    QCOMPARE(read.rows.size(), 3);
    QCOMPARE(read.rows[0].values[0].toString(), "Dvojí");
    QCOMPARE(read.rows[2].values[0].toString(), "Dvojí");
}

void TestTableWindow::rangeTooltips_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("odd count") << QList<double>{200, 0.1, 45} << "V seznamu: od 0,1 do 200 (medián 45)";
    QTest::newRow("even count: mean of the middle two") << QList<double>{0.1, 200, 40, 50}
                                                        << "V seznamu: od 0,1 do 200 (medián 45)";
    QTest::newRow("NULL left out") << QList<double>{Null, 3, Null, 1, 2}
                                   << "V seznamu: od 1 do 3 (medián 2); bez údaje: 2";
    QTest::newRow("-10 is not given") << QList<double>{-10, 5, 7} << "V seznamu: od 5 do 7 (medián 6); bez údaje: 1";
    QTest::newRow("only -10") << QList<double>{-10, -10}
                              << "V seznamu: žádná součástka nemá tento parametr vyplněný.";
    QTest::newRow("negative values are values") << QList<double>{-9.5, -10.5, 1}
                                                << "V seznamu: od -10,5 do 1 (medián -9,5)";
    QTest::newRow("one value") << QList<double>{1e-7} << "V seznamu: od 1e-7 do 1e-7 (medián 1e-7)";
    QTest::newRow("no value") << QList<double>{Null, Null}
                              << "V seznamu: žádná součástka nemá tento parametr vyplněný.";
    QTest::newRow("nothing listed") << QList<double>{} << "V seznamu nejsou žádné součástky.";
}

void TestTableWindow::rangeTooltips()
{
    QFETCH(QList<double>, values);
    QFETCH(QString, expected);
    Fixture f("BT");
    for (int i = 0; i < values.size(); ++i)
        f.part(QString("P%1").arg(i), {1, values[i]});
    // Parts the list leaves out count for nothing.
    f.part("Jiný druh", {1, -1000}, {}, true);
    f.start();
    f.tab()->rangeText(1);
    QTRY_COMPARE(f.tab()->rangeText(1), expected);
}

void TestTableWindow::rangeTooltipFollowsTheListAndFailures()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("A", {10, 1});
    f.part("B", {20, 2});
    f.part("C", {30, 4});
    f.start();
    QCOMPARE(f.hover(0), "V seznamu: od 10 do 30 (medián 20)");
    QCOMPARE(f.hover(1), "V seznamu: od 1 do 4 (medián 2)");
    f.filterRow(0, "15", "100");
    QCOMPARE(f.hover(0), "V seznamu: od 20 do 30 (medián 25)");
    QCOMPARE(f.hover(1), "V seznamu: od 2 do 4 (medián 3)");
    // A tooltip shows no error box; it says why it has no range. Another
    // desk drops the table, and the tab hears of it as of any commit there.
    f.app.db.dropTable(f.c);
    f.tab()->tableChanged();
    BoxRecorder boxes;
    QVERIFY(f.hover(0).startsWith("Rozsah v seznamu nelze zjistit."));
    QCOMPARE(boxes.boxes().size(), 0);
}

void TestTableWindow::countFollowsOtherWorkplaces()
{
    // The count is kept between refills; changes made elsewhere must still
    // show at the next refill: by another connection, by another desk with
    // its own catalogue, and by the catalogue tool in a process of its own.
    Fixture f("BT");
    f.part("A");
    f.part("B");
    f.part("C", {}, {}, true);
    f.start();
    QCOMPARE(f.count()->text(), "2 z 3");
    Catalogue desk(f.app.db.config());

    struct Step {
        const char *what;
        std::function<void()> act;
        QString count;
    };
    const QList<Step> steps{
        {"another connection adds a part the list leaves out", [&] { f.part("D", {}, {}, true); }, "2 z 4"},
        {"another connection deletes a listed part",
         [&] { f.app.db.exec("DELETE FROM " + f.c.table + " WHERE Nazev_soucastky = 'A'"); }, "1 z 3"},
        {"another desk deletes", [&] { desk.execute(f.c, statements::remove(f.c, "C")); }, "1 z 2"},
        {"another desk adds", [&] {
             // Numbers 1, every text a blank: of no sub-type the list shows.
             QVariantList values;
             for (const Column &col : f.c.columns) {
                 if (col.kind == ColumnKind::Name)
                     values.append("E");
                 else
                     values.append(col.kind == ColumnKind::Number ? QVariant(1.0) : QVariant(" "));
             }
             desk.execute(f.c, statements::insert(f.c, values));
         },
         "1 z 3"},
    };
    for (const Step &step : steps) {
        step.act();
        f.app.click(f.c, "btnNacti" + f.c.code);
        QVERIFY2(f.count()->text() == step.count, qPrintable(QString(step.what) + ": " + f.count()->text()));
    }

    // The tool fills every table anew while the program runs; each tab's
    // count follows its own table.
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PARTANEX_ALIASES", f.app.db.aliasFile());
    tool.setProcessEnvironment(environment);
    tool.start(PARTANEX_CATALOGUE_EXE, {"fill", "7", "--replace"});
    QVERIFY(tool.waitForFinished(120000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    for (const Category &c : categories()) {
        f.app.click(c, "btnNacti" + c.code);
        QCOMPARE(child<QLabel>(f.app.tab(c), "lblPocet" + c.code)->text(),
                 QString("%1 z 7").arg(f.app.listed(c).size()));
    }
}

void TestTableWindow::tabsOutOfSightCountWhenShown()
{
    // Start-up counts only the table of the tab in sight; every other tab
    // counts its own when first shown. A count that fails then says so on
    // the label, with no box over the tab being opened.
    App app;
    for (const TabCase &t : tabCases()) {
        addPart(app.db, category(t.code), "A", t.current);
        addPart(app.db, category(t.code), "B", t.other);
    }
    app.start();
    const auto label = [&](const Category &c) { return child<QLabel>(app.tab(c), "lblPocet" + c.code); };
    QList<const Category *> hidden;
    for (const Category &c : categories()) {
        if (app.tab(c)->isVisible()) {
            QCOMPARE(label(c)->text(), "1 z 2");
        } else {
            QCOMPARE(label(c)->text(), QString());
            hidden.append(&c);
        }
    }
    QCOMPARE(hidden.size(), categories().size() - 1);

    const Category &failing = *hidden.takeLast();
    app.db.dropTable(failing);
    BoxRecorder boxes;
    for (const Category *c : std::as_const(hidden)) {
        app.showTab(*c);
        QCOMPARE(label(*c)->text(), "1 z 2");
        QCOMPARE(label(*c)->toolTip(), QString());
    }
    app.showTab(failing);
    QCOMPARE(label(failing)->text(), "1 z ?");
    QVERIFY2(label(failing)->toolTip().startsWith("Počet součástek v tabulce nelze zjistit.\n"),
             qPrintable(label(failing)->toolTip()));
    QCOMPARE(boxes.boxes().size(), 0);
}

void TestTableWindow::textsSortAsCzechReadersOrderThem_data()
{
    // A null QString is a row without a value.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("Czech letters: č after c, ch after h")
        << QStringList{"hrad", "chléb", "cukr", "čaj", "ihla", "Čáp", "CHATA", "Cukr"};
    QTest::newRow("digits by their value") << QStringList{"BC5470", "BC107", "BC547", "2N3055", "BC547B", "bc547"};
    QTest::newRow("equal texts keep the list's order") << QStringList{"NPN", "PNP", "NPN", "PNP", "NPN"};
    QTest::newRow("canonically equal texts are equal")
        << QStringList{QString::fromUtf8("c\xcc\x8c" "aj"), QString::fromUtf8("\xc4\x8d" "aj"), "caj",
                       QString::fromUtf8("c\xcc\x8c" "aj")};
    const QString common = "Univerzální bipolární tranzistor v pouzdře ";
    QTest::newRow("long shared beginnings")
        << QStringList{common + "TO-92. Pro spínané zdroje.", common + "TO-220.", common + "TO-92. Pro spínané zdroje.",
                       common + "TO-92. Určený pro měřicí obvody.", common + "TO-92. Pro spínané zdroje, budiče.",
                       common + "to-92. Pro spínané zdroje.", common + "TO-3.", common};
    QTest::newRow("empty texts are values, missing ones come last")
        << QStringList{"", QString(), "a", QString(), "", "Á"};
    // Many texts from a few pieces: long runs that share their beginning,
    // identical texts, digits and Czech letters mixed.
    std::mt19937 random(20240521);
    const QStringList pieces{"Výkonový ", "výkonový ", "Rychlý ", "čip ", "chip ", "TO-", "92", "220", "9", "ř", "r",
                             "Ř", " ", "-", "š", "s", "ch", "h", "á", "a", "10", "010", "2"};
    QStringList many;
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const int n = int(random() % 9);
        for (int k = 0; k < n; ++k)
            text += pieces[int(random() % pieces.size())];
        many << (random() % 50 == 0 ? QString() : text);
    }
    QTest::newRow("three thousand made-up texts") << many;
}

void TestTableWindow::textsSortAsCzechReadersOrderThem()
{
    QFETCH(QStringList, texts);
    // What to expect: QCollator as Qt sets it up for Czech with numeric
    // mode, a stable sort, rows without a value last in the list's order.
    QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    collator.setNumericMode(true);
    const auto expected = [&](const QStringList &list, Qt::SortOrder order) {
        std::vector<int> rows(size_t(list.size()));
        std::iota(rows.begin(), rows.end(), 0);
        const auto given = std::stable_partition(rows.begin(), rows.end(), [&](int r) { return !list[r].isNull(); });
        std::stable_sort(rows.begin(), given, [&](int a, int b) {
            const int c = collator.compare(list[a], list[b]);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        return rows;
    };
    std::vector<qsizetype> at(size_t(texts.size()));
    std::iota(at.begin(), at.end(), 0);
    // The list's own names are never missing.
    QStringList given;
    Names names;
    for (const QString &t : std::as_const(texts)) {
        if (!t.isNull()) {
            given << t;
            names.append(t);
        }
    }
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        QCOMPARE(tablesort::byTexts(texts, at, order), expected(texts, order));
        QCOMPARE(tablesort::byNames(names, order), expected(given, order));
    }
}

void TestTableWindow::notGivenValuesSortLast_data()
{
    // One number column's stored values in list order, and the list rows as
    // the table shows them sorted ascending and descending: NULL and the
    // not-given -10 after every value, in the list's order, either way.
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("ascending");
    QTest::addColumn<QList<int>>("descending");
    QTest::newRow("-10 and NULL last") << QList<double>{5, -10, Null, 1} << QList<int>{3, 0, 1, 2}
                                       << QList<int>{0, 3, 1, 2};
    QTest::newRow("only not given: the list's order") << QList<double>{-10, Null, -10} << QList<int>{0, 1, 2}
                                                      << QList<int>{0, 1, 2};
    QTest::newRow("values below -10 are values") << QList<double>{-10, -20, -9.5, 0} << QList<int>{1, 2, 3, 0}
                                                 << QList<int>{3, 2, 1, 0};
    QTest::newRow("equal values keep the list's order") << QList<double>{2, Null, 2, 1, 2}
                                                        << QList<int>{3, 0, 2, 4, 1} << QList<int>{0, 2, 4, 3, 1};
}

void TestTableWindow::notGivenValuesSortLast()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, ascending);
    QFETCH(QList<int>, descending);
    for (const QString code : {"BT", "OA"}) {
        Fixture f(code);
        QStringList names;
        for (int i = 0; i < values.size(); ++i) {
            names << QString("P%1").arg(i);
            f.part(names.last(), {values[i]});
        }
        f.start();
        QCOMPARE(f.app.listed(f.c), names);
        f.openTable();
        const auto expect = [&](const QList<int> &rows) {
            QStringList result;
            for (int r : rows)
                result << names[r];
            return result;
        };
        f.clickHeader(f.firstNumberColumn());
        QCOMPARE(f.tableNames(), expect(ascending));
        f.clickHeader(f.firstNumberColumn());
        QCOMPARE(f.tableNames(), expect(descending));
    }
}

void TestTableWindow::sortRunsOffTheGuiThread()
{
    Fixture f("BT");
    f.part("B", {20});
    f.part("A", {10});
    f.part("C", {30});
    f.part("D", {40}, {}, true);
    f.start();
    f.openTable();
    const QStringList listOrder{"B", "A", "C"};
    const int number = f.firstNumberColumn();
    QHeaderView *header = f.view()->horizontalHeader();
    auto *line = child<QWidget>(f.table(), "pnlRazeniBT");

    // While the sort waits for the worker: a busy cursor, the table in its
    // order, and past a moment a line that can cancel it. Cancelled, the
    // table stays as it was, and the sort never comes.
    {
        WorkerHold hold(f.reads());
        f.table()->headerClicked(number);
        QVERIFY(f.table()->isSorting());
        QCOMPARE(f.table()->cursor().shape(), Qt::BusyCursor);
        QCOMPARE(f.tableNames(), listOrder);
        QVERIFY(!line->isVisible());
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(child<QLabel>(f.table(), "lblRazeniBT")->text(), "Řadím podle „Uce max[V]“…");
        QTest::mouseClick(child<QPushButton>(f.table(), "btnZrusitRazeniBT"), Qt::LeftButton);
        QVERIFY(!line->isVisible());
        QVERIFY(!f.table()->isSorting());
        QCOMPARE(f.table()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!header->isSortIndicatorShown());
    }
    QTRY_VERIFY(f.reads().idle());
    QCoreApplication::processEvents();
    QCOMPARE(f.tableNames(), listOrder);

    // Two clicks before the first sort came: only the second order is applied.
    QSignalSpy layouts(&f.model(), &QAbstractItemModel::layoutChanged);
    {
        WorkerHold hold(f.reads());
        f.table()->headerClicked(number);
        f.table()->headerClicked(number);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    QTRY_VERIFY(!f.table()->isSorting());
    QCOMPARE(f.tableNames(), (QStringList{"C", "B", "A"}));
    QCOMPARE(layouts.size(), 1);

    // A refill outdates a sort of the old rows: the new rows come sorted.
    {
        WorkerHold hold(f.reads());
        f.table()->headerClicked(0);
        f.filterRow(0, "15", "100");
        QCOMPARE(f.app.listed(f.c), (QStringList{"B", "C"}));
    }
    QTRY_VERIFY(!f.table()->isSorting());
    QCOMPARE(f.tableNames(), (QStringList{"B", "C"}));
    QCOMPARE(f.shown(number), (QStringList{"20", "30"}));
    QCOMPARE(header->sortIndicatorSection(), 0);

    // A table closed while it sorts drops the sort.
    {
        WorkerHold hold(f.reads());
        f.table()->headerClicked(number);
        f.table()->close();
        QVERIFY(!f.table()->isSorting());
    }
    QTRY_VERIFY(f.reads().idle());
    QCOMPARE(f.model().sortColumn(), 0);
}

void TestTableWindow::valuesFollowWritesAndCommits()
{
    Fixture f("BT");
    f.part("A", {10});
    f.part("B", {20});
    f.part("C", {30});
    f.start();
    f.openTable();
    const int number = f.firstNumberColumn();
    f.clickHeader(number);
    QCOMPARE(f.tableNames(), (QStringList{"A", "B", "C"}));
    const QString column = f.c.filterRows().first().name;
    const auto update = [&](const QString &name, double value) {
        return Statement{QString("UPDATE %1 SET %2 = ? WHERE Nazev_soucastky = ?").arg(f.c.table, column),
                         {value, name}};
    };

    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList names;
        QStringList values;
    };
    QObject context;
    const QList<Step> steps{
        {"this program's change dialog", [&] {
             f.app.select(f.c, "A");
             f.app.pressChange(f.c);
             ChangeDialog *dialog = f.app.changeDialog(f.c);
             type(dialog, edit(f.c, 2), "40");
             QCOMPARE(press(dialog, form(f.c).changeDialog.saveButtonName).size(), 0);
             dialog->hide();
         },
         {"B", "C", "A"}, {"20", "30", "40"}},
        {"another desk's commit, once announced", [&] {
             Catalogue desk(f.app.db.config());
             desk.execute(f.c, update("B", 50));
             f.table()->tableChanged();
         },
         {"C", "A", "B"}, {"30", "40", "50"}},
        {"a write of the worker's own catalogue, as an import's", [&] {
             f.reads().post<int>(
                 "test:write", &context,
                 [&](Catalogue &catalogue, const JobControl &) { return catalogue.execute(f.c, update("C", -10)); },
                 [](CatalogueWorker::Outcome<int>) {});
         },
         {"A", "B", "C"}, {"40", "50", "-10"}},
    };
    for (const Step &step : steps) {
        step.act();
        // The values shown are read again at once, the order in the background.
        QTRY_VERIFY2(f.tableNames() == step.names, step.what);
        QVERIFY2(f.shown(number) == step.values, qPrintable(step.what + (": " + f.shown(number).join(' '))));
        QCOMPARE(f.app.listed(f.c), (QStringList{"A", "B", "C"}));
    }
}

void TestTableWindow::failedReadsAreMarked()
{
    Fixture f("BT");
    f.part("A", {10});
    f.part("B", {20});
    f.start();
    f.openTable();
    const int number = f.firstNumberColumn();
    f.clickHeader(number);
    f.clickHeader(number);
    QCOMPARE(f.shown(number), (QStringList{"20", "10"}));
    auto *status = child<QLabel>(f.table(), "lblStavBT");
    QVERIFY(!status->isVisible());
    BoxRecorder boxes;

    // Another desk moves the table away and the catalogue says a commit came:
    // no value stays that the table may no longer hold, and the window says
    // why. The order stays as it was.
    f.app.db.exec(QString("ALTER TABLE %1 RENAME TO stranou").arg(f.c.table));
    f.table()->tableChanged();
    QCOMPARE(f.shown(number), (QStringList{"?", "?"}));
    QCOMPARE(f.tableNames(), (QStringList{"B", "A"}));
    const QModelIndex cell = f.model().index(0, number);
    QVERIFY(cell.data(Qt::ToolTipRole).toString().startsWith("Hodnotu se nepodařilo načíst: "));
    QVERIFY(cell.data(Qt::BackgroundRole).isValid());
    QVERIFY(!f.model().index(0, number + 1).data(Qt::ToolTipRole).toString().isEmpty());
    QTRY_VERIFY(!f.table()->isSorting());
    QTRY_VERIFY(status->isVisible());
    QVERIFY2(status->text().startsWith("Hodnoty označené „?“ se nepodařilo načíst: "), qPrintable(status->text()));
    QVERIFY2(status->text().contains("Tabulku nelze seřadit podle „Uce max[V]“: "), qPrintable(status->text()));
    QCOMPARE(f.model().sortColumn(), number);

    // The table comes back unannounced: painting reads nothing again.
    f.app.db.exec(QString("ALTER TABLE stranou RENAME TO %1").arg(f.c.table));
    f.view()->viewport()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(f.shown(number), (QStringList{"?", "?"}));
    // The next change reads again, and sorts again.
    f.table()->tableChanged();
    QCOMPARE(f.shown(number), (QStringList{"20", "10"}));
    QTRY_VERIFY(!f.table()->isSorting());
    QVERIFY(!status->isVisible());
    QCOMPARE(boxes.boxes().size(), 0);

    // A refill after a failure reads again as well.
    f.app.db.exec(QString("ALTER TABLE %1 RENAME TO stranou").arg(f.c.table));
    f.table()->tableChanged();
    QCOMPARE(f.shown(number), (QStringList{"?", "?"}));
    f.app.db.exec(QString("ALTER TABLE stranou RENAME TO %1").arg(f.c.table));
    f.app.click(f.c, "btnNacti" + f.c.code);
    QTRY_COMPARE(f.shown(number), (QStringList{"20", "10"}));
}

void TestTableWindow::saveFollowsTheRowsShown_data()
{
    // The rows shown, in the order shown, even when the catalogue changed
    // since the list was filled: a part deleted meanwhile has no line, a part
    // changed meanwhile its new values.
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("list order") << false << false << QStringList{"B,20", "A,10", "C,30"};
    QTest::newRow("list order, changed since") << false << true << QStringList{"B,25", "C,30"};
    QTest::newRow("sorted") << true << false << QStringList{"A,10", "B,20", "C,30"};
    QTest::newRow("sorted, changed since") << true << true << QStringList{"B,25", "C,30"};
}

void TestTableWindow::saveFollowsTheRowsShown()
{
    QFETCH(bool, sorted);
    QFETCH(bool, changed);
    QFETCH(QStringList, lines);
    Fixture f("BT");
    f.part("B", {20});
    f.part("A", {10});
    f.part("C", {30});
    f.start();
    f.openTable();
    if (sorted)
        f.clickHeader(f.firstNumberColumn());
    if (changed) {
        f.app.db.exec(QString("DELETE FROM %1 WHERE Nazev_soucastky = 'A'").arg(f.c.table));
        f.app.db.exec(QString("UPDATE %1 SET %2 = 25 WHERE Nazev_soucastky = 'B'")
                          .arg(f.c.table, f.c.filterRows().first().name));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    f.table()->startSaving(path, csv::Dialect::standard());
    QTRY_VERIFY(!f.table()->isSaving());
    const IncomingTable read = csvtransfer::readCategory(f.c, path, csv::Dialect::standard());
    QStringList written;
    const int number = int(f.c.column(f.c.filterRows().first().name) - f.c.columns.constData());
    for (const IncomingRow &row : read.rows)
        written << row.values[f.c.nameIndex()].toString() + "," + QString::number(row.values[number].toDouble());
    QCOMPARE(written, lines);
}

void TestTableWindow::cancelledSaveLeavesNoFile()
{
    Fixture f("BT");
    f.part("A", {10});
    f.start();
    f.openTable();
    QTemporaryDir dir;
    const QString path = dir.filePath("tabulka.csv");
    {
        QFile before(path);
        QVERIFY(before.open(QIODevice::WriteOnly));
        before.write("dříve\n");
    }
    auto *save = child<QPushButton>(f.table(), "btnUlozCsvBT");
    {
        WorkerHold hold(f.table()->saves());
        auto answer = answerFileDialog({path});
        // The file dialog asks before it lets the file be replaced.
        const auto replace = answerNextBox(QMessageBox::Yes);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(replace->shown);
        QVERIFY(f.table()->isSaving());
        QVERIFY(!save->isEnabled());
        QTRY_VERIFY(child<QWidget>(f.table(), "pnlUkladaniBT")->isVisible());
        QTest::mouseClick(child<QPushButton>(f.table(), "btnZrusitUkladaniBT"), Qt::LeftButton);
        QVERIFY(!f.table()->isSaving());
        QVERIFY(save->isEnabled());
        QVERIFY(!child<QWidget>(f.table(), "pnlUkladaniBT")->isVisible());
    }
    QTRY_VERIFY(f.table()->saves().idle());
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), QByteArray("dříve\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tabulka.csv"});
}

void TestTableWindow::exportStoppedMidwayLeavesNoFile_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::newRow("list order, read as listed") << false;
    QTest::newRow("sorted, read by name") << true;
}

void TestTableWindow::exportStoppedMidwayLeavesNoFile()
{
    // Stopped after the first rows are written (as "Přerušit ukládání" does
    // through the progress), the file that was there stays, and nothing
    // else is left in the folder.
    QFETCH(bool, sorted);
    TestCatalogue db;
    const Category &bt = category("BT");
    constexpr int parts = 2500;
    Catalogue catalogue(db.config());
    {
        Catalogue::Transaction transaction(catalogue, bt);
        catalogue.insertRows(bt, parts, [&](qsizetype i) {
            QVariantList row;
            for (const Column &col : bt.columns) {
                if (col.kind == ColumnKind::Name)
                    row << QString("P%1").arg(i, 5, 10, QLatin1Char('0'));
                else
                    row << (col.kind == ColumnKind::Number ? QVariant(double(i % 97)) : QVariant("NPN"));
            }
            return row;
        });
        transaction.commit();
    }
    const ListedRows rows = statements::defaultRows(bt, statements::initialSelection(bt));
    NameList list;
    catalogue.refreshNames(bt, statements::names(bt, rows), list);
    QCOMPARE(list.count(), parts);
    std::vector<int> order(parts);
    std::iota(order.begin(), order.end(), 0);
    if (sorted)
        std::reverse(order.begin(), order.end());

    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    {
        QFile before(path);
        QVERIFY(before.open(QIODevice::WriteOnly));
        before.write("dříve\n");
    }
    qsizetype reported = 0;
    bool stopped = false;
    try {
        csvtransfer::exportListed(catalogue, bt, rows, *list.snapshot(), order, path, csv::Dialect::standard(),
                                  [&](qsizetype written) {
                                      reported = written;
                                      throw JobCancelled();
                                  });
    } catch (const JobCancelled &) {
        stopped = true;
    }
    QVERIFY(stopped);
    QVERIFY(reported > 0 && reported < parts);
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), QByteArray("dříve\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.csv"});

    // Not stopped, the whole list goes out in the order asked for.
    QCOMPARE(csvtransfer::exportListed(catalogue, bt, rows, *list.snapshot(), order, path, csv::Dialect::standard()),
             parts);
    const IncomingTable read = csvtransfer::readCategory(bt, path, csv::Dialect::standard());
    QCOMPARE(read.rows.size(), parts);
    QCOMPARE(read.rows.first().values[bt.nameIndex()].toString(), list.name(order.front()));
    QCOMPARE(read.rows.last().values[bt.nameIndex()].toString(), list.name(order.back()));
}

void TestTableWindow::desktopHabits_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestTableWindow::desktopHabits()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Fixture f("OA");
    f.part("A");
    f.start();
    f.openTable();

    // Every button has an Alt+letter of its own, the cancel buttons of the
    // progress lines included.
    QStringList letters;
    for (QAbstractButton *b : f.table()->findChildren<QAbstractButton *>()) {
        if (b->text().isEmpty())
            continue;  // the table's corner button
        const QChar letter = mnemonic(b->text());
        QVERIFY2(!letter.isNull(), qPrintable(b->objectName()));
        QVERIFY2(!letters.contains(QString(letter)), qPrintable(b->objectName() + " " + b->text()));
        letters << QString(letter);
    }
    QCOMPARE(child<QPushButton>(f.table(), "btnUlozCsvOA")->text(), "&Uložit CSV");
    QVERIFY(QTest::qWaitForWindowActive(f.table()));
    {
        // Alt+U is "Uložit CSV": the file dialog asks where.
        bool asked = false;
        auto answer = onModal<QFileDialog>([&](QFileDialog *dialog) {
            asked = true;
            dialog->reject();
            return true;
        });
        QTest::keyClick(f.view(), Qt::Key_U, Qt::AltModifier);
        QTRY_VERIFY(asked);
    }

    // The key closes the window from wherever the focus is in it; the main
    // window stays. (The closed file dialog hands the focus back to
    // whichever window the platform picks.)
    f.table()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.table()));
    f.view()->setFocus();
    QTest::keyClick(f.view(), Qt::Key(key), modifiers);
    QVERIFY(!f.table()->isVisible());
    QVERIFY(f.app.windows->form1->isVisible());
}

QTEST_MAIN(TestTableWindow)
#include "tst_tablewindow.moc"
