// The main window's per-tab handlers at work on a real SQLite catalogue:
// sub-type selectors, "Načíst", "Třídit", the description view and "Smazat".
// Every case runs once per tab through the shared routines.

#include "catalogue.h"
#include "categoryform.h"
#include "categorytab.h"
#include "delayproxy.h"
#include "mainwindow.h"
#include "messageboxes.h"
#include "tabcases.h"
#include "testcatalogue.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace partanex;
using partanex::test::answerNextBox;
using partanex::test::BoxRecorder;
using partanex::test::SeenBox;
using partanex::test::TestCatalogue;

namespace {

// One main window over a fresh catalogue. Parts are added before start().
struct Fixture {
    // Destruction runs in reverse order of declaration, so the window goes before the catalogue it
    // holds a reference to, and both go before the documents folder and the test database.
    TestCatalogue db;
    QTemporaryDir documents;
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<MainWindow> window;
    const Category &c;
    TabCase tc;

    // The category and the TabCase are looked up by the same code. The codes used in this file all
    // have an entry in tabCases(); one without an entry would leave `tc` empty rather than stop
    // the test here.
    explicit Fixture(const QString &code) : c(category(code))
    {
        for (const TabCase &t : tabCases())
            if (t.code == code)
                tc = t;
    }

    // A part of the tab's initial sub-type with `value` in filter row `row`
    // (0-based) and 1 in every other number column.
    void part(const QString &name, int row = 0, double value = 1, const QString &description = {},
              bool otherSubType = false)
    {
        // With four number columns, part("X", 1, 42) stores 1, 42, 1, 1. `row` must be below the
        // number of filter rows. Because of the 1 elsewhere, a filter on the wrong column gives a
        // visibly different list.
        QList<double> numbers(c.filterRows().size(), 1.0);
        numbers[row] = value;
        db.addPart(c, name, otherSubType ? tc.other : tc.current, numbers, description);
    }

    void start() { start(db.config()); }
    // The catalogue has to exist before the window, which is built on it, and formCreate() comes
    // before show(). Parts added after this call appear in the list only after something refills
    // it.
    void start(const AliasConfig &config)
    {
        catalogue = std::make_unique<Catalogue>(config);
        window = std::make_unique<MainWindow>(*catalogue, documents.path());
        window->formCreate();
        window->show();
        window->activateWindow();
        // The key presses in the tests need an active window to reach the focused control. QVERIFY
        // returns only from the function it stands in, so on a failure the page is not switched,
        // but the calling test goes on with the failure recorded.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Show this tab, as a user would before working on it.
        auto *pages = window->findChild<QTabWidget *>("PageControl1");
        pages->setCurrentIndex(c.index());
    }

    template <typename T = QWidget>
    T *w(const QString &name) const
    {
        // Controls are found by object name at any depth under the window. A missing one ends the
        // whole run at once, since the callers use the pointer without a check.
        T *found = window->findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    // Part of the controls are numbered by tab, counting from 1, so the category with index 0 uses
    // DBListBox1 and Memo1. The others carry the category code instead, as in CheckBoxPopisBT.
    QString n() const { return QString::number(c.index() + 1); }
    QListView *list() const { return w<QListView>("DBListBox" + n()); }
    QPlainTextEdit *memo() const { return w<QPlainTextEdit>("Memo" + n()); }
    QCheckBox *popis() const { return w<QCheckBox>("CheckBoxPopis" + c.code); }
    // Two boxes belong to each filter row: row 0 has Edit1 (from) and Edit2 (to), row 2 has Edit5
    // and Edit6, each followed by the tab's code. The check box of row 2 is CheckBox3.
    QLineEdit *from(int row) const { return w<QLineEdit>(QString("Edit%1%2").arg(2 * row + 1).arg(c.code)); }
    QLineEdit *to(int row) const { return w<QLineEdit>(QString("Edit%1%2").arg(2 * row + 2).arg(c.code)); }
    QCheckBox *tick(int row) const { return w<QCheckBox>(QString("CheckBox%1%2").arg(row + 1).arg(c.code)); }
    // The click is delivered synchronously, so what the handler does directly is finished on
    // return. A handler that opens a modal box needs its answer arranged before this call.
    void press(const QString &prefix) const { QTest::mouseClick(w<QPushButton>(prefix + c.code), Qt::LeftButton); }

    // Names come in the order the list shows them. Tests that are not about order pass the result
    // through sorted().
    QStringList names() const
    {
        QStringList result;
        const QAbstractItemModel *m = list()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            result << m->index(i, 0).data().toString();
        return result;
    }
    // An empty string means that nothing is selected, so tests can compare with QString() instead
    // of looking at the selection model.
    QString selected() const
    {
        const QModelIndexList s = list()->selectionModel()->selectedIndexes();
        return s.isEmpty() ? QString() : s.first().data().toString();
    }
    // The name must match exactly, including case, so "O'Brien" and "o'brien" are two entries. A
    // name that is not listed fails the check and no click is sent; the calling test still
    // continues.
    void click(const QString &name, Qt::KeyboardModifiers modifiers = {}) const
    {
        const int row = int(names().indexOf(name));
        QVERIFY2(row >= 0, qPrintable(name + " is not listed"));
        const QModelIndex index = list()->model()->index(row, 0);
        // The row is scrolled into view first, because the click is aimed at the item's visible
        // rectangle. It goes to the viewport, which is the widget that receives an item view's
        // mouse events.
        list()->scrollTo(index);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, list()->visualRect(index).center());
    }
    // Ticks row `row`, types its bounds and presses "Třídit".
    void filterRow(int row, const QString &lo, const QString &hi) const
    {
        // Rows ticked earlier stay ticked and keep narrowing the list. A test that wants this row
        // alone has to clear the others itself, as filterRowsMapToTheirColumns does.
        tick(row)->setChecked(true);
        from(row)->setText(lo);
        to(row)->setText(hi);
        press("btnTridit");
    }
};

// Gives a test one data row per tab, named after the tab's code, so a failure report tells which
// tab it came from.
void addTabRows()
{
    QTest::addColumn<QString>("code");
    for (const TabCase &t : tabCases())
        QTest::newRow(qPrintable(t.code)) << t.code;
}

// Works on its own copy, so the caller's list keeps its order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

// Qt Test runs each private slot as a test and takes its data rows from the slot with the same
// name plus "_data"; a slot without one runs once. Every test builds its own Fixture, so no
// catalogue, window or selection carries over from one data row to the next.
class TestCategoryTab : public QObject
{
    Q_OBJECT

private slots:
    void selectorRefillsAndKeepsMemo_data();
    void selectorRefillsAndKeepsMemo();
    void oaUsageAndSupplyTogether();
    void allSubTypesTakeTheWholeCategory_data() { addTabRows(); }
    void allSubTypesTakeTheWholeCategory();
    void reloadDropsFilterAndEmptiesMemo_data() { addTabRows(); }
    void reloadDropsFilterAndEmptiesMemo();

    void filterRowsMapToTheirColumns_data() { addTabRows(); }
    void filterRowsMapToTheirColumns();
    void filterBounds_data();
    void filterBounds();
    void filterRowsNarrowTogether_data() { addTabRows(); }
    void filterRowsNarrowTogether();
    void untickedBoundsAreMarked_data() { addTabRows(); }
    void untickedBoundsAreMarked();
    void filterWithoutCriteria_data();
    void filterWithoutCriteria();
    void filterRefusesBadBounds_data();
    void filterRefusesBadBounds();
    void filterBoundsAsEngineersWriteThem_data();
    void filterBoundsAsEngineersWriteThem();
    void enterInABoundFilters_data() { addTabRows(); }
    void enterInABoundFilters();

    void descriptionRules_data() { addTabRows(); }
    void descriptionRules();

    void deleteConfirmed_data();
    void deleteConfirmed();
    void deleteDeclined_data();
    void deleteDeclined();
    void deleteWithoutSelectionAsksNothing_data() { addTabRows(); }
    void deleteWithoutSelectionAsksNothing();
    void deleteNameAlreadyGone_data() { addTabRows(); }
    void deleteNameAlreadyGone();
    void confirmationShowsNameAsPlainText();

    void engineErrorsAreShownAndKeepTheList_data() { addTabRows(); }
    void engineErrorsAreShownAndKeepTheList();
    void countUnderTheListIsExactInOneExchange();
};

void TestCategoryTab::selectorRefillsAndKeepsMemo_data()
{
    addTabRows();
}

// Changing a selector must refill the list by sub-type alone, without applying the filter row,
// running the description view or touching what the user typed.
void TestCategoryTab::selectorRefillsAndKeepsMemo()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("Stávající", 0, 1, "popis stávající");
    f.part("Jiný druh", 0, 1, {}, true);
    f.start();
    QCOMPARE(f.names(), QStringList{"Stávající"});

    f.popis()->setChecked(true);
    f.click("Stávající");
    QCOMPARE(f.memo()->toPlainText(), "popis stávající");
    // Clearing "Popis:" empties nothing by itself; if the selector change
    // below ran the description view, the memo would be emptied.
    f.popis()->setChecked(false);
    QCOMPARE(f.memo()->toPlainText(), "popis stávající");
    // Both parts hold 1 in this column, outside 5 to 7. If the selector change applied the ticked
    // row, the list below would come out empty instead of showing "Jiný druh".
    f.tick(0)->setChecked(true);
    f.from(0)->setText("5");
    f.to(0)->setText("7");

    auto *selector = f.w<QComboBox>(f.tc.otherSelector);
    // For OA this moves the second combo box from Sym to Nesym while the first stays on High_Zin;
    // the other tabs in the table change ComboBox1.
    selector->setCurrentIndex(f.tc.otherIndex);
    QCOMPARE(f.names(), QStringList{"Jiný druh"});
    QCOMPARE(f.memo()->toPlainText(), "popis stávající");
    QCOMPARE(f.selected(), QString());
    QCOMPARE(f.from(0)->text(), "5");
    QCOMPARE(f.to(0)->text(), "7");
    QVERIFY(f.tick(0)->isChecked());

    // Going back relies on the category's last selector being the box changed above. For OA, with
    // its two boxes, that is ComboBox2OA.
    selector->setCurrentIndex(f.c.selectors[f.c.selectors.size() - 1].initialIndex);
    QCOMPARE(f.names(), QStringList{"Stávající"});
    QCOMPARE(f.memo()->toPlainText(), "popis stávající");
}

// The two OA selectors are combined, so a part must have both chosen flags. The window starts on
// High_Zin and Sym, and none of these four parts has High_Zin.
void TestCategoryTab::oaUsageAndSupplyTogether()
{
    Fixture f("OA");
    f.db.addPart(f.c, "Šumí málo", {"Low_noise", "Nesym"});
    f.db.addPart(f.c, "Šumí málo, sym", {"Low_noise", "Sym"});
    // With both supply flags set this part belongs under Sym and under Nesym alike: a selector
    // asks that its flag is set, not that the other one is clear.
    f.db.addPart(f.c, "Obojí", {"Low_noise", "Sym", "Nesym"});
    f.db.addPart(f.c, "Rychlý", {"High_speed", "Nesym"});
    f.start();
    f.w<QComboBox>("ComboBox2OA")->setCurrentIndex(1);  // Nesym
    // High_Zin with Nesym matches nothing. Parts that only share the supply flag, such as
    // "Rychlý", must not slip in here or under Low_noise.
    QCOMPARE(f.names(), QStringList{});
    f.w<QComboBox>("ComboBox1OA")->setCurrentIndex(2);  // Low_noise
    QCOMPARE(f.names(), (QStringList{"Šumí málo", "Obojí"}));
    f.w<QComboBox>("ComboBox2OA")->setCurrentIndex(0);  // Sym
    QCOMPARE(f.names(), (QStringList{"Šumí málo, sym", "Obojí"}));
}

void TestCategoryTab::allSubTypesTakeTheWholeCategory()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("Stávající", 0, 5);
    f.part("Jiný druh", 0, 50, {}, true);
    // A sub-type no selector item lists, as old tables hold: a value of its
    // own, or no flag set at all.
    QVariantMap odd{{NameColumn, "Cizí"}};
    // The odd part gets 20 in the first filter column, between the 5 and the 50 of the other two,
    // and 1 in the rest. The filter and "Náhrada" steps below depend on that order.
    for (const Column &col : f.c.filterRows())
        odd.insert(col.name, col.name == f.c.filterRows().first().name ? 20 : 1);
    // A category whose sub-types are flags has no such column. Nothing is inserted for it then,
    // and add() leaves its flags at " ", which makes the part one with no flag set.
    if (const Column *sub = f.c.subTypeColumn())
        odd.insert(sub->name, "JFET-P");
    f.db.add(f.c, odd);
    f.start();
    auto *all = f.w<QCheckBox>("chkVsechnyTypy" + f.c.code);
    auto *count = f.w<QLabel>("lblPocet" + f.c.code);
    QVERIFY(!all->isChecked());
    QCOMPARE(f.names(), QStringList{"Stávající"});

    // Ticking it lists the whole category at once.
    all->click();
    QCOMPARE(sorted(f.names()), (QStringList{"Cizí", "Jiný druh", "Stávající"}));
    // The label reads "listed z total": three rows shown of three in the table.
    QCOMPARE(count->text(), "3 z 3");
    for (const Selector &sel : f.c.selectors) {
        // The condition text is checked as well as the rows, since a leftover sub-type condition
        // could happen to match everything. A flag selector has no single column, so its first
        // item, a flag column's name, is looked for instead.
        const QString column = sel.isFlagSelector() ? sel.items.first() : sel.column;
        QVERIFY2(!f.window->tab(f.c)->listedRows()->condition.contains(column),
                 qPrintable(f.window->tab(f.c)->listedRows()->condition));
    }
    f.press("btnNacti");
    QCOMPARE(f.names().size(), 3);
    // Of the values 5, 50 and 20, the range 10 to 100 leaves out only "Stávající", whatever the
    // sub-type.
    f.filterRow(0, "10", "100");
    QCOMPARE(sorted(f.names()), (QStringList{"Cizí", "Jiný druh"}));

    // "Náhrada" of the odd part finds the better parts of every sub-type.
    f.click("Cizí");
    // The list then holds the part itself with 20 and the one with 50; the part with 5 is worse
    // and drops out. The comparison is retried while events run, so the result need not be there
    // when the click returns.
    f.press("btnNahrada");
    QTRY_COMPARE(sorted(f.names()), (QStringList{"Cizí", "Jiný druh"}));

    // Cleared, every statement is the selection's own again.
    all->click();
    QCOMPARE(f.names(), QStringList{"Stávající"});
    // All three values lie within 0 to 100, so only the sub-type condition, back in force, can
    // keep the list to one name.
    f.filterRow(0, "0", "100");
    QCOMPARE(f.names(), QStringList{"Stávající"});

    // Choosing a sub-type while it is ticked asks for that sub-type.
    all->click();
    QCOMPARE(f.names().size(), 3);
    f.w<QComboBox>(f.tc.otherSelector)->setCurrentIndex(f.tc.otherIndex);
    QVERIFY(!all->isChecked());
    QCOMPARE(f.names(), QStringList{"Jiný druh"});

    // The method other windows use ticks it and refills once.
    QSignalSpy refills(f.window->tab(f.c), &CategoryTab::listRefilled);
    f.window->tab(f.c)->setAllSubTypes(true);
    QVERIFY(all->isChecked());
    // Exactly one signal shows that setting the check box from code does not refill the list a
    // second time on top of the method's own refill.
    QCOMPARE(refills.size(), 1);
    QCOMPARE(f.names().size(), 3);
}

void TestCategoryTab::untickedBoundsAreMarked()
{
    // A bound typed into a row that is not ticked would silently count for
    // nothing: its check box is marked until "Třídit" or "Načíst", and
    // "Třídit" with no row ticked says so under the list.
    QFETCH(QString, code);
    Fixture f(code);
    f.part("A", 0, 5);
    f.start();
    auto *count = f.w<QLabel>("lblPocet" + f.c.code);
    // The mark is a dynamic property on the row's check box. Before it has ever been set it reads
    // as an invalid value, which converts to false.
    const auto marked = [&](int row) { return f.tick(row)->property("untickedBound").toBool(); };
    QVERIFY(!marked(0));

    // The bound is typed key by key, as a user enters it. Only row 0 may be marked; row 1 is
    // checked below to stay as it was.
    QTest::keyClicks(f.from(0), "5");
    QVERIFY(marked(0));
    QVERIFY(!f.tick(0)->styleSheet().isEmpty());
    QVERIFY2(f.tick(0)->toolTip().contains("není zaškrtnutý"), qPrintable(f.tick(0)->toolTip()));
    QVERIFY(!marked(1));
    f.press("btnTridit");
    QVERIFY(!marked(0));
    QCOMPARE(f.tick(0)->styleSheet(), QString());
    // With no row ticked, "Třídit" runs the category's fixed statement, which matches a single
    // special value. The part's 5 is not that value, so none of the one part is listed, and the
    // label adds the reason.
    QCOMPARE(count->text(), "0 z 1 – není zaškrtnut žádný parametr");

    // Ticking the row takes the mark away; a ticked row is never marked.
    QTest::keyClicks(f.to(0), "0");
    QVERIFY(marked(0));
    f.tick(0)->setChecked(true);
    QVERIFY(!marked(0));
    f.from(0)->setText("0");
    f.to(0)->setText("10");
    QVERIFY(!marked(0));
    f.press("btnTridit");
    // The row is ticked now, and 5 lies within 0 to 10, so the part is listed and the explanation
    // has gone from the label.
    QCOMPARE(count->text(), "1 z 1");

    f.tick(0)->setChecked(false);
    QTest::keyClicks(f.from(0), "1");
    QVERIFY(marked(0));
    // "Načíst" clears the mark too, although it does not use the bounds at all.
    f.press("btnNacti");
    QVERIFY(!marked(0));
    QCOMPARE(count->text(), "1 z 1");
}

void TestCategoryTab::reloadDropsFilterAndEmptiesMemo()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("Malý", 0, 5, "malý popis");
    f.part("Velký", 0, 50);
    f.part("Jiný druh", 0, 5, {}, true);
    f.start();

    // The range keeps the part with 5 and drops the one with 50. That gives the reload below
    // something to bring back, while "Jiný druh" has to stay out because of its sub-type.
    f.filterRow(0, "0", "10");
    QCOMPARE(f.names(), QStringList{"Malý"});
    f.popis()->setChecked(true);
    f.click("Malý");
    QCOMPARE(f.memo()->toPlainText(), "malý popis");

    f.press("btnNacti");
    QCOMPARE(f.names(), (QStringList{"Malý", "Velký"}));
    QCOMPARE(f.memo()->toPlainText(), QString());
    QCOMPARE(f.selected(), QString());
    // Reloading ignores the criteria but must not erase them, so the boxes and the tick are
    // compared with what filterRow() put there.
    QCOMPARE(f.from(0)->text(), "0");
    QCOMPARE(f.to(0)->text(), "10");
    QVERIFY(f.tick(0)->isChecked());

    // The same criteria apply again at the next "Třídit".
    f.press("btnTridit");
    QCOMPARE(f.names(), QStringList{"Malý"});
}

void TestCategoryTab::filterRowsMapToTheirColumns()
{
    QFETCH(QString, code);
    Fixture f(code);
    const int rows = int(f.c.filterRows().size());
    // Part "Řádek 1" holds 42 in the first filter column and 1 in the others, "Řádek 2" holds it
    // in the second, and so on. A range of 42 to 42 therefore finds one part per column.
    for (int r = 0; r < rows; ++r)
        f.part(QString("Řádek %1").arg(r + 1), r, 42);
    f.start();

    // Each row bounds its own column, from its own two boxes; an unticked
    // row adds no condition whatever its boxes hold.
    for (int r = 0; r < rows; ++r) {
        for (int other = 0; other < rows; ++other)
            f.tick(other)->setChecked(false);
        // The next row, wrapping round after the last, gets a lower bound of 500 that no part
        // reaches. If an unticked row counted, or row r read its neighbour's box, the list would
        // be empty. The box is set back to 0 afterwards.
        f.from((r + 1) % rows)->setText("500");
        f.filterRow(r, "42", "42");
        QCOMPARE(f.names(), QStringList{QString("Řádek %1").arg(r + 1)});
        f.from((r + 1) % rows)->setText("0");
    }
}

void TestCategoryTab::filterBounds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<double>>("values");  // one part per value, named "v<value>"
    QTest::addColumn<QString>("lo");
    QTest::addColumn<QString>("hi");
    QTest::addColumn<QStringList>("expected");

    const QList<double> tens{10, 20, 30, -10};
    for (const TabCase &t : tabCases()) {
        // The cases are spread over the first and the last filter row, so both ends of the mapping
        // from boxes to columns are used without repeating each case for every row.
        const int last = int(category(t.code).filterRows().size()) - 1;
        auto row = [&](const char *name, int r, const QList<double> &values, const QString &lo,
                       const QString &hi, const QStringList &expected) {
            QTest::addRow("%s %s", qPrintable(t.code), name) << t.code << r << values << lo << hi << expected;
        };
        row("both bounds inclusive", 0, tens, "10", "30", {"v10", "v20", "v30"});
        // One bound has a decimal comma and the other a point. Read correctly, 10.5 to 29.5 leaves
        // 20 alone; the values 10 and 30 lie just outside.
        row("inside the bounds", last, tens, "10,5", "29.5", {"v20"});
        row("from equals to", last, tens, "20", "20", {"v20"});
        // A range that is upside down is not an error: the list becomes empty, and the test also
        // expects that no box appears.
        row("from above to", 0, tens, "30", "10", {});
        row("range with -10", last, tens, "-10", "0", {"v-10"});
        row("non-negative range leaves -10 out", 0, tens, "0", "100", {"v10", "v20", "v30"});
        // Between -50 and 150 lie -20 and 120, while -60 and 200 fall outside, so the typed bounds
        // must be used as they are and not cut to a smaller span.
        row("typed beyond the spinner span", last, {-20, 120, 200, -60}, "-50", "150", {"v-20", "v120"});
        // The upper bound has spaces around it, which must be ignored. The neighbours 2.4 and 2.6
        // show that the value is not rounded on the way.
        row("decimal comma", 0, {2.5, 2.4, 2.6}, "2,5", " 2.5 ", {"v2.5"});
        row("initial zeros", last, {0, 1, -10}, "0", "0", {"v0"});
    }
}

void TestCategoryTab::filterBounds()
{
    QFETCH(QString, code);
    QFETCH(int, row);
    QFETCH(QList<double>, values);
    QFETCH(QString, lo);
    QFETCH(QString, hi);
    QFETCH(QStringList, expected);
    Fixture f(code);
    // The names are built with QString::number, so the expected lists have to use its form: "v2.5"
    // for 2.5 and "v-10" for -10.
    for (double v : values)
        f.part("v" + QString::number(v), row, v);
    // A part of another sub-type inside every range: the sub-type condition
    // always applies.
    for (double v : values)
        f.part("other v" + QString::number(v), row, v, {}, true);
    f.start();

    // A name is selected before filtering; otherwise the check below for an empty selection would
    // hold even if "Třídit" had left the selection alone.
    f.popis()->setChecked(true);
    f.click(f.names().first());
    BoxRecorder boxes;
    f.filterRow(row, lo, hi);
    QCOMPARE(sorted(f.names()), sorted(expected));
    QCOMPARE(f.memo()->toPlainText(), QString());
    QCOMPARE(f.selected(), QString());
    QCOMPARE(boxes.texts(), QStringList{});
}

void TestCategoryTab::filterRowsNarrowTogether()
{
    QFETCH(QString, code);
    Fixture f(code);
    const int last = int(f.c.filterRows().size()) - 1;
    // Sets the first and the last filter column separately, which Fixture::part() cannot do, since
    // it varies only one.
    auto add = [&](const QString &name, double first, double lastValue, bool other = false) {
        QList<double> numbers(f.c.filterRows().size(), 1.0);
        numbers[0] = first;
        numbers[last] = lastValue;
        f.db.addPart(f.c, name, other ? f.tc.other : f.tc.current, numbers);
    };
    add("Obě", 5, 50);
    add("Jen první", 5, 500);
    add("Jen poslední", 500, 50);
    add("Obě, jiný druh", 5, 50, true);
    f.start();

    // The last row is ticked and filled by hand, then filterRow() adds the first row and presses
    // the button. Only "Obě", with 5 and 50, meets 0 to 10 and 40 to 60 together; the fourth part
    // does too but has another sub-type.
    f.tick(last)->setChecked(true);
    f.from(last)->setText("40");
    f.to(last)->setText("60");
    f.filterRow(0, "0", "10");
    QCOMPARE(f.names(), QStringList{"Obě"});
}

void TestCategoryTab::filterWithoutCriteria_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("probeRow");
    QTest::addColumn<double>("probeValue");
    QTest::newRow("BT") << "BT" << "SELECT Nazev_soucastky FROM Bipolarni_tranzistory WHERE Max_napeti_CE = -99" << 0
                        << -99.0;
    QTest::newRow("UT") << "UT"
                        << "SELECT Nazev_soucastky FROM Unipolarni_tranzistory WHERE Napeti_drain_source = 99999999"
                        << 0 << 99999999.0;
    // probeRow is the filter row of the column named in the statement, counted from 0, and
    // probeValue is the number compared there. The three must be changed together, or the probe
    // parts no longer match.
    QTest::newRow("OA") << "OA" << "SELECT Nazev_soucastky FROM Operacni_zesilovace WHERE Napajeci_napeti = 0" << 3
                        << 0.0;
    QTest::newRow("CFOA") << "CFOA" << "SELECT Nazev_soucastky FROM CFOA WHERE Sirka_pasma = 0" << 0 << 0.0;
    QTest::newRow("TA") << "TA" << "SELECT Nazev_soucastky FROM Transadmitancni_zesilovace WHERE Napajeci_napeti = 0"
                        << 4 << 0.0;
}

void TestCategoryTab::filterWithoutCriteria()
{
    QFETCH(QString, code);
    QFETCH(QString, statement);
    QFETCH(int, probeRow);
    QFETCH(double, probeValue);
    Fixture f(code);
    // The statement is compared word for word first, so a changed statement is reported as such
    // and not only as a puzzling list further down.
    QCOMPARE(f.c.noCriteriaStatement, statement);
    f.part("Běžný", probeRow, 5);
    f.part("Nezadaný", probeRow, -10);
    f.part("Sonda", probeRow, probeValue);
    // This part is expected in the list although another sub-type is selected, because the fixed
    // statement has no sub-type condition. The parts with 5 and -10 are there to be left out.
    f.part("Sonda jiného druhu", probeRow, probeValue, {}, true);
    f.start();

    // Neither the sub-type nor the boxes are consulted, not even boxes
    // holding no number.
    for (int r = 0; r < f.c.filterRows().size(); ++r)
        f.from(r)->setText("abc");
    BoxRecorder boxes;
    f.press("btnTridit");
    QCOMPARE(sorted(f.names()), sorted({"Sonda", "Sonda jiného druhu"}));
    QCOMPARE(boxes.texts(), QStringList{});

    // The pattern removes both probe parts directly in the table. The next "Třídit" must then give
    // an empty list, which shows that the statement is really run again and not answered from the
    // earlier result.
    f.db.exec(QString("DELETE FROM %1 WHERE Nazev_soucastky LIKE 'Sonda%'").arg(f.c.table));
    f.press("btnTridit");
    QCOMPARE(f.names(), QStringList{});
}

void TestCategoryTab::filterRefusesBadBounds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inTo");
    for (const TabCase &t : tabCases()) {
        // The flag says which box gets the bad text: false puts it into "Od:", true into "Do:".
        // Both boxes are thus covered on each tab.
        QTest::addRow("%s letters", qPrintable(t.code)) << t.code << "abc" << false;
        QTest::addRow("%s empty box", qPrintable(t.code)) << t.code << "" << true;
        QTest::addRow("%s two commas", qPrintable(t.code)) << t.code << "1,2,3" << true;
    }
}

void TestCategoryTab::filterRefusesBadBounds()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(bool, inTo);
    Fixture f(code);
    const int last = int(f.c.filterRows().size()) - 1;
    f.part("První", last, 1, "popis");
    f.part("Druhý", last, 2);
    f.start();
    f.popis()->setChecked(true);
    f.click("První");
    QCOMPARE(f.memo()->toPlainText(), "popis");

    // The first row is a good criterion; the refused bound is the last row's.
    f.tick(0)->setChecked(true);
    f.tick(last)->setChecked(true);
    // The other box of the row holds a proper number, so the message can only be about the text
    // under test.
    f.from(last)->setText(inTo ? "0" : text);
    f.to(last)->setText(inTo ? text : "10");
    BoxRecorder boxes;
    f.press("btnTridit");
    QCOMPARE(boxes.boxes().size(), 1);
    const SeenBox box = boxes.boxes().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    const QString caption = CategoryForm::caption(f.c.filterRows()[last]);
    QVERIFY2(box.text.contains("„" + caption + "“"), qPrintable(box.text));
    QVERIFY2(box.text.contains(inTo ? "„Do:“" : "„Od:“"), qPrintable(box.text));
    // An empty box leaves no text to quote, so only the caption and the name of the box can be
    // checked for it.
    if (!text.isEmpty())
        QVERIFY2(box.text.contains("„" + text + "“"), qPrintable(box.text));
    QCOMPARE(f.names(), (QStringList{"První", "Druhý"}));
    QCOMPARE(f.selected(), "První");
    // The refusal leaves the list and the selection alone, but "Třídit" empties the memo before
    // the bounds are refused, so the description shown earlier is gone.
    QCOMPARE(f.memo()->toPlainText(), QString());
}

void TestCategoryTab::filterBoundsAsEngineersWriteThem_data()
{
    // A row of each tab, its bounds as an engineer writes them, what the
    // From box's tooltip says while typing, and the one part in range.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("lo");
    QTest::addColumn<QString>("hi");
    QTest::addColumn<QString>("tip");
    // The tooltip uses no-break spaces between groups of digits and before the unit. An ordinary
    // space in the expected text would not compare equal.
    const QString nbsp = QString(QChar(0x00A0));
    QTest::newRow("BT Uce max[V]") << "BT" << 0 << "2k2" << "3,3e3" << "= " + QString("2") + nbsp + "200" + nbsp + "V";
    QTest::newRow("UT Id[A]") << "UT" << 1 << "100m" << "2 A" << "= " + QString("0,1") + nbsp + "A";
    // Bounds are converted to the column's own unit: 500 kHz becomes 0.5 in a MHz column, and "3M"
    // means 3 there. A plain number, like the "10" in the TA row, is taken as already in that
    // unit.
    QTest::newRow("OA GBW[MHz]") << "OA" << 1 << "500 kHz" << "3M" << "= " + QString("0,5") + nbsp + "MHz";
    QTest::newRow("CFOA Rin+[kOhm]") << "CFOA" << 3 << "2k2" << "4700 Ohm" << "= " + QString("2,2") + nbsp + "kOhm";
    QTest::newRow("TA Rout[MOhm]") << "TA" << 2 << "1M5" << "10" << "= " + QString("1,5") + nbsp + "MOhm";
}

void TestCategoryTab::filterBoundsAsEngineersWriteThem()
{
    QFETCH(QString, code);
    QFETCH(int, row);
    QFETCH(QString, lo);
    QFETCH(QString, hi);
    QFETCH(QString, tip);
    Fixture f(code);
    // Values in the column's own unit: below, inside and above the range.
    const double inside = code == "BT" ? 2500 : code == "UT" ? 1.5 : code == "OA" ? 0.5 : code == "CFOA" ? 4.7 : 1.5;
    // The outer parts are a factor of 100 away, for BT 25 and 250000 around 2500, so a bound with
    // its prefix ignored or applied twice shows up in the list.
    f.part("Pod", row, inside / 100);
    f.part("Uvnitř", row, inside);
    f.part("Nad", row, inside * 100);
    f.start();

    f.tick(row)->setChecked(true);
    f.from(row)->clear();
    // The text is typed rather than set, because the tooltip is meant to follow the user's
    // keystrokes.
    QTest::keyClicks(f.from(row), lo);
    QCOMPARE(f.from(row)->toolTip(), tip);
    f.to(row)->setText(hi);
    {
        // The block ends this recorder before the one for the refusal starts, so the two steps
        // count their boxes separately.
        BoxRecorder boxes;
        f.press("btnTridit");
        QCOMPARE(boxes.texts(), QStringList());
    }
    QCOMPARE(f.names(), QStringList{"Uvnitř"});
    // The boxes keep what the user typed.
    QCOMPARE(f.from(row)->text(), lo);

    // Another unit than the column's is refused, naming the column's unit.
    f.from(row)->setText("2 s");
    BoxRecorder refusal;
    f.press("btnTridit");
    QCOMPARE(refusal.boxes().size(), 1);
    QVERIFY2(refusal.texts().first().contains(f.c.filterRows()[row].unit), qPrintable(refusal.texts().first()));
    QCOMPARE(f.names(), QStringList{"Uvnitř"});
}

void TestCategoryTab::enterInABoundFilters()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("Malý", 0, 5);
    f.part("Velký", 0, 50);
    f.start();
    f.tick(0)->setChecked(true);
    f.to(0)->setFocus();
    // The box is emptied first, so that the keys typed next make up the whole bound and are not
    // added to what it already held.
    f.to(0)->clear();
    QTest::keyClicks(f.to(0), "10");
    // No button is pressed in this test: Return in the box has to run the filter by itself,
    // leaving 5 and dropping 50.
    QTest::keyClick(f.to(0), Qt::Key_Return);
    QCOMPARE(f.names(), QStringList{"Malý"});
}

void TestCategoryTab::descriptionRules()
{
    QFETCH(QString, code);
    Fixture f(code);
    // The order of these five parts matters, because the Down key below steps through the list as
    // they were added. Each one is a special case: two lines, an apostrophe, Windows line ends, no
    // description, and a name differing from another only in case.
    f.part("Dvouřádkový", 0, 1, "první řádek\ndruhý řádek");
    f.part("O'Brien", 0, 1, "s 'apostrofem'");
    f.part("Windows", 0, 1, "řádek\r\nřádek");
    f.part("Bez popisu");
    f.part("o'brien", 0, 1, "malými písmeny");
    f.start();

    // Ticked, no selection: nothing changes.
    f.popis()->setChecked(true);
    // The handler is called directly, since no click or key could reach it without selecting
    // something.
    f.w<CategoryTab>(QString("TabSheet%1").arg(f.n()))->nameSelected();
    QCOMPARE(f.memo()->toPlainText(), QString());

    f.click("Dvouřádkový");
    QCOMPARE(f.memo()->toPlainText(), "první řádek\ndruhý řádek");
    QCOMPARE(f.memo()->document()->blockCount(), 2);

    // The keyboard moves the selection as well.
    f.list()->setFocus();
    QTest::keyClick(f.list(), Qt::Key_Down);
    QCOMPARE(f.selected(), "O'Brien");
    QCOMPARE(f.memo()->toPlainText(), "s 'apostrofem'");
    QTest::keyClick(f.list(), Qt::Key_Down);
    // The carriage return and line feed together must count as one break. Taken as two, they would
    // give a third, empty block.
    QCOMPARE(f.memo()->document()->blockCount(), 2);
    QCOMPARE(f.memo()->document()->findBlockByNumber(1).text(), "řádek");
    QTest::keyClick(f.list(), Qt::Key_Down);
    // A part without a description empties the memo instead of leaving the text of the part
    // selected before it.
    QCOMPARE(f.memo()->toPlainText(), QString());
    QTest::keyClick(f.list(), Qt::Key_Down);
    // The lookup has to respect case; otherwise this name could bring up the description of
    // "O'Brien".
    QCOMPARE(f.memo()->toPlainText(), "malými písmeny");

    // Deselecting the name (Ctrl+click) leaves the memo as it is.
    f.click("o'brien", Qt::ControlModifier);
    QCOMPARE(f.selected(), QString());
    QCOMPARE(f.memo()->toPlainText(), "malými písmeny");

    // Unticked: every selection empties the memo, whatever the name.
    f.click("O'Brien");
    f.popis()->setChecked(false);
    QCOMPARE(f.memo()->toPlainText(), "s 'apostrofem'");
    f.click("Dvouřádkový");
    QCOMPARE(f.memo()->toPlainText(), QString());

    // Ticking shows nothing until the next selection; clicking the name that
    // is already selected is such a selection.
    f.popis()->setChecked(true);
    QCOMPARE(f.memo()->toPlainText(), QString());
    // The selection does not change with this click, so a handler that listened only for selection
    // changes would miss it and the memo would stay empty.
    f.click("Dvouřádkový");
    QCOMPARE(f.selected(), "Dvouřádkový");
    QCOMPARE(f.memo()->toPlainText(), "první řádek\ndruhý řádek");

    // Giving the list the focus selects nothing and runs nothing.
    f.popis()->setChecked(false);
    f.press("btnNacti");
    // The focus is moved away first, so that giving it to the list is a real change of focus. With
    // "Popis:" unticked any selection would empty the memo, and the text placed there shows
    // whether one took place.
    f.popis()->setFocus(Qt::OtherFocusReason);
    f.memo()->setPlainText("zůstává");
    f.list()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(f.list()->hasFocus());
    QCOMPARE(f.selected(), QString());
    QCOMPARE(f.memo()->toPlainText(), "zůstává");
}

void TestCategoryTab::deleteConfirmed_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("byKey");
    for (const TabCase &t : tabCases()) {
        QTest::addRow("%s Smazat", qPrintable(t.code)) << t.code << false;
        QTest::addRow("%s Delete in the list", qPrintable(t.code)) << t.code << true;
    }
}

void TestCategoryTab::deleteConfirmed()
{
    QFETCH(QString, code);
    QFETCH(bool, byKey);
    Fixture f(code);
    f.part("A", 0, 5);
    f.part("O'Neil", 0, 5, "bude smazán");
    f.part("B", 0, 50);
    f.part("Jiný druh", 0, 5, {}, true);
    f.start();

    f.filterRow(0, "0", "10");
    QCOMPARE(f.names(), (QStringList{"A", "O'Neil"}));
    f.popis()->setChecked(true);
    f.click("O'Neil");
    QCOMPARE(f.memo()->toPlainText(), "bude smazán");

    // The answer is arranged before the key or click, because the confirmation is modal and the
    // call that opens it does not return until it is closed.
    auto seen = answerNextBox(QMessageBox::Yes);
    if (byKey)
        QTest::keyClick(f.list(), Qt::Key_Delete);
    else
        f.press("btnSmaz");
    QVERIFY(seen->shown);
    QCOMPARE(seen->title, "Confirm");
    QCOMPARE(seen->text, "Opravdu chcete součástku O'Neil odstranit?");
    QCOMPARE(seen->icon, QMessageBox::Question);
    QCOMPARE(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen->defaultButton, QMessageBox::Yes);

    QVERIFY(!f.db.allNames(f.c).contains("O'Neil"));
    QCOMPARE(f.db.count(f.c), 3);
    // The refill after deleting goes by sub-type only: "B" with 50 is back although the boxes
    // still say 0 to 10. "Jiný druh" is the third part left in the table but not in the list.
    QCOMPARE(f.names(), (QStringList{"A", "B"}));
    QCOMPARE(f.selected(), QString());
    QCOMPARE(f.memo()->toPlainText(), QString());
}

void TestCategoryTab::deleteDeclined_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("refills");
    for (const TabCase &t : tabCases()) {
        // Declining has two outcomes: the BT tab refills its list as after "Načíst", the other
        // tabs leave everything alone. The test fixes both, so making the tabs behave alike would
        // fail here.
        const bool refills = t.code == "BT";
        QTest::addRow("%s No", qPrintable(t.code)) << t.code << QMessageBox::No << refills;
        // NoButton stands for closing the box with Esc, which must count as a refusal even though
        // Yes is the default button.
        QTest::addRow("%s Esc", qPrintable(t.code)) << t.code << QMessageBox::NoButton << refills;
    }
}

void TestCategoryTab::deleteDeclined()
{
    QFETCH(QString, code);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, refills);
    Fixture f(code);
    f.part("A", 0, 5, "zůstane");
    f.part("B", 0, 50);
    f.start();

    f.filterRow(0, "0", "10");
    f.popis()->setChecked(true);
    f.click("A");
    QCOMPARE(f.memo()->toPlainText(), "zůstane");

    auto seen = answerNextBox(answer);
    f.press("btnSmaz");
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, "Opravdu chcete součástku A odstranit?");
    QCOMPARE(f.db.count(f.c), 2);
    if (refills) {
        // The return of "B", which the filter had left out, proves the refill; the selection and
        // the memo are lost with it.
        QCOMPARE(f.names(), (QStringList{"A", "B"}));
        QCOMPARE(f.selected(), QString());
        QCOMPARE(f.memo()->toPlainText(), QString());
    } else {
        QCOMPARE(f.names(), QStringList{"A"});
        QCOMPARE(f.selected(), "A");
        QCOMPARE(f.memo()->toPlainText(), "zůstane");
    }
}

void TestCategoryTab::deleteWithoutSelectionAsksNothing()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("A");
    f.start();
    f.memo()->setPlainText("text");
    // The recorder would answer Yes, so an unwanted box would be counted and its deletion would
    // show in the row count, instead of the test hanging on an open dialog.
    BoxRecorder boxes(QMessageBox::Yes);
    // The handler runs to its end within the click: any box would be up by now.
    f.press("btnSmaz");
    QCOMPARE(boxes.boxes().size(), 0);
    QCOMPARE(f.db.count(f.c), 1);
    QCOMPARE(f.names(), QStringList{"A"});
    QCOMPARE(f.memo()->toPlainText(), "text");
}

void TestCategoryTab::deleteNameAlreadyGone()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("A");
    f.part("Zmizelý");
    f.start();
    f.click("Zmizelý");
    // The row is removed behind the window's back, so the list still offers a name the table no
    // longer has.
    f.db.exec(QString("DELETE FROM %1 WHERE Nazev_soucastky = 'Zmizelý'").arg(f.c.table));

    BoxRecorder boxes(QMessageBox::Yes);
    f.press("btnSmaz");
    // Only the question appears. Deleting nothing is not reported as an error, and the refill then
    // drops the stale name from the list.
    QCOMPARE(boxes.texts(), QStringList{"Opravdu chcete součástku Zmizelý odstranit?"});
    QCOMPARE(f.names(), QStringList{"A"});
    QCOMPARE(f.db.count(f.c), 1);
}

void TestCategoryTab::confirmationShowsNameAsPlainText()
{
    Fixture f("UT");
    f.part("<b>Tučný</b> & spol.");
    f.start();
    f.click("<b>Tučný</b> & spol.");

    QString shown;
    // The label can be examined only while the box is open, so the checks run in this callback. A
    // failed check returns from the callback alone, which leaves `shown` empty and makes the
    // comparison after the click fail as well.
    answerNextBox(QMessageBox::NoButton, [&](QMessageBox *box) {
        // This is the object name Qt itself gives to the text label of a QMessageBox.
        auto *label = box->findChild<QLabel *>("qt_msgbox_label");
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        shown = label->text();
    });
    f.press("btnSmaz");
    QCOMPARE(shown, "Opravdu chcete součástku <b>Tučný</b> & spol. odstranit?");
    QCOMPARE(f.db.count(f.c), 1);
}

void TestCategoryTab::engineErrorsAreShownAndKeepTheList()
{
    QFETCH(QString, code);
    Fixture f(code);
    f.part("A", 0, 1, "popis A");
    f.part("B");
    f.start();
    f.popis()->setChecked(true);
    f.click("A");
    // From here on every statement on this table fails. The steps below build on one another, each
    // starting from the selection and memo the previous one left.
    f.db.dropTable(f.c);

    // Each step passes its own recorder, so one box means one error for that step. The message has
    // to name the table, and the list must still show both parts.
    auto expectOneError = [&](BoxRecorder &boxes) {
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
        QCOMPARE(boxes.boxes().first().textFormat, Qt::PlainText);
        QVERIFY2(boxes.texts().first().contains(f.c.table), qPrintable(boxes.texts().first()));
        QCOMPARE(f.names(), (QStringList{"A", "B"}));
    };
    {
        // The description lookup fails: the memo keeps its text.
        BoxRecorder boxes;
        // The selection does move to "B" although its description cannot be read. The memo keeps
        // the text of "A", and the next step counts on exactly this state.
        f.click("B");
        expectOneError(boxes);
        QCOMPARE(f.memo()->toPlainText(), "popis A");
    }
    {
        // Deleting fails: the list and the memo stay as they were.
        BoxRecorder boxes(QMessageBox::Yes);
        f.press("btnSmaz");
        // Two boxes are due, the question and then the error. The count is retried because the
        // second may appear after the click has returned.
        QTRY_COMPARE(boxes.boxes().size(), 2);
        QCOMPARE(boxes.boxes().first().title, "Confirm");
        QCOMPARE(boxes.boxes().last().icon, QMessageBox::Critical);
        QCOMPARE(f.names(), (QStringList{"A", "B"}));
        QCOMPARE(f.selected(), "B");
        QCOMPARE(f.memo()->toPlainText(), "popis A");
    }
    {
        BoxRecorder boxes;
        f.w<QComboBox>(f.tc.otherSelector)->setCurrentIndex(f.tc.otherIndex);
        expectOneError(boxes);
        QCOMPARE(f.memo()->toPlainText(), "popis A");
    }
    {
        // "Třídit" and "Načíst" have emptied the memo before they fail.
        BoxRecorder boxes;
        f.filterRow(0, "0", "10");
        expectOneError(boxes);
        QCOMPARE(f.memo()->toPlainText(), QString());
    }
    {
        // The step before left the memo empty, so it gets some text again; otherwise the check
        // that "Načíst" empties it would prove nothing.
        f.memo()->setPlainText("x");
        BoxRecorder boxes;
        f.press("btnNacti");
        expectOneError(boxes);
        QCOMPARE(f.memo()->toPlainText(), QString());
    }
}

// On PostgreSQL a refill reads the count's change mark with the list, in one
// exchange with the server: the count is kept while nothing changed, counted
// again in a second exchange after another connection's commit, and in the
// same one after this program's own write. The exchanges are counted by a
// forwarder between the program and the server. The mark moves with a commit
// anywhere on the server, so ctest runs this test alone.
void TestCategoryTab::countUnderTheListIsExactInOneExchange()
{
    Fixture f("BT");
    if (!f.db.isPostgreSQL())
        QSKIP("SQLite's change mark costs no exchange");
    f.part("A", 0, 1);
    f.part("B", 0, 5);
    f.part("Jiný druh", 0, 5, {}, true);
    DatabaseTarget target = f.db.config().target(f.c.alias());
    // The proxy forwards to the real server without added delay and is there only to count. The
    // target is then pointed at the proxy's port, so the window's catalogue is the one connection
    // that goes through it.
    bench::DelayProxy proxy(target.host, target.port, std::chrono::microseconds(0));
    target.host = QStringLiteral("127.0.0.1");
    target.port = proxy.port();
    f.start(AliasConfig::allTo(target));
    auto *count = f.w<QLabel>("lblPocet" + f.c.code);
    QCOMPARE(count->text(), "2 z 3");

    // Stands for another program. Like the fixture's own connection it uses the unchanged
    // configuration and reaches the server directly, so its exchanges are not counted.
    Catalogue desk(f.db.config());
    const auto reload = [&] { f.press("btnNacti"); };
    const auto filter = [&] { f.filterRow(0, "4", "6"); };
    // One step changes something or nothing, refills the list, and then states the label and the
    // number of exchanges the refill alone may take.
    struct Step {
        const char *what;
        std::function<void()> act;
        std::function<void()> refill;
        QString label;
        qint64 exchanges;
    };
    // The steps share one table, so their order is part of the data. "C" makes it four parts with
    // three listed; removing "Jiný druh" leaves three, of which 4 to 6 matches "B" and "C";
    // removing "A" gives 2 z 2; the last insert adds to the total only.
    const QList<Step> steps{
        {"nothing changed", [] {}, reload, "2 z 3", 1},
        {"another connection's insert", [&] { f.part("C", 0, 5); }, reload, "3 z 4", 2},
        {"nothing changed since", [] {}, reload, "3 z 4", 1},
        {"another connection's delete, then Třídit", [&] { desk.execute(f.c, statements::remove(f.c, "Jiný druh")); },
         filter, "2 z 3", 2},
        {"Třídit again", [] {}, filter, "2 z 3", 1},
        {"this program's own delete", [&] { f.catalogue->execute(f.c, statements::remove(f.c, "A")); }, reload,
         "2 z 2", 1},
        {"another connection's insert of a part not listed",
         [&] { f.part("Jiný druh 2", 0, 5, {}, true); }, reload, "2 z 3", 2},
    };
    for (const Step &step : steps) {
        step.act();
        // The counter is read after the change and before the refill. This program's own delete
        // also passes through the proxy and would otherwise be counted as part of the refill.
        const qint64 before = proxy.roundTrips();
        step.refill();
        QVERIFY2(count->text() == step.label, qPrintable(QString("%1: %2").arg(step.what, count->text())));
        QVERIFY2(proxy.roundTrips() - before == step.exchanges,
                 qPrintable(QString("%1: %2 exchanges").arg(step.what).arg(proxy.roundTrips() - before)));
    }
}

// Supplies main() with the application object the widgets need. The class is declared in this
// source file, so its generated moc code has to be included below.
QTEST_MAIN(TestCategoryTab)
#include "tst_categorytab.moc"
