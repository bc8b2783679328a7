// "Porovnat" and the comparison window frmPorovnani, through the real
// widgets: columns added from every tab, the six-part limit, the question
// when another category comes, removing a column, parts deleted or changed
// meanwhile, and the best and worst marks of each row.

#include "appdriver.h"
#include "comparison.h"
#include "comparisonwindow.h"
#include "workerhold.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <optional>

using namespace partanex;
using namespace partanex::test;

// QTest data columns carry their values through Qt's meta-type system, so types used in
// addColumn() and QFETCH have to be known to it. The macro specialises a template of Qt's and
// therefore stands outside any namespace.
Q_DECLARE_METATYPE(partanex::Better)
Q_DECLARE_METATYPE(QList<partanex::Mark>)
Q_DECLARE_METATYPE(QList<std::optional<double>>)

namespace {

// A NULL has to be passed explicitly: a number left off the end of part()'s list becomes 1, not
// NULL.
const QVariant Null;
constexpr Mark N = Mark::None;
constexpr Mark B = Mark::Best;
constexpr Mark W = Mark::Worst;

// The sub-type a tab shows at start: its value, or the flags it asks for.
QStringList initialSubType(const Category &c)
{
    // One entry per selector, in selector order. part() depends on that: it takes the first entry
    // as the value of a sub-type column, or uses the entries as names of flag columns.
    QStringList result;
    for (const Selector &s : c.selectors)
        result << s.items.value(s.initialIndex);
    return result;
}

// The program under test with its database, plus readers that turn the comparison table into plain
// lists. Tests add parts first and then call app.start(); a part added later needs the tab loaded
// again before compare() can select it, as deletedAndChangedPartsWhenShown() does.
struct Fixture {
    App app;

    // A part of the tab's initial sub-type; numbers per filter row, an
    // invalid QVariant stores NULL, missing ones are 1.
    void part(const Category &c, const QString &name, const QVariantList &numbers = {},
              const QString &description = {})
    {
        QVariantMap values{{NameColumn, name}, {DescriptionColumn, description}};
        const QList<Column> &rows = c.filterRows();
        // Numbers are matched to filter rows by position. With {45} for BT the first row, "Uce
        // max[V]", gets 45 and the remaining rows get 1.
        for (int r = 0; r < rows.size(); ++r)
            values.insert(rows[r].name, r < numbers.size() ? numbers[r] : QVariant(1.0));
        const QStringList subType = initialSubType(c);
        // A category keeps its sub-type either in one column, as a value, or in several flag
        // columns. Filling in what the tab shows at start lets the part be found there without
        // touching the selectors.
        if (const Column *sub = c.subTypeColumn())
            values.insert(sub->name, subType.value(0));
        else
            for (const QString &flag : subType)
                values.insert(flag, "a");
        app.db.add(c, values);
    }

    ComparisonWindow *window() const { return app.windows->comparison; }
    // Looked up on each call instead of being kept, so the helpers below read the table as it is
    // at that moment.
    QTableWidget *table() const { return child<QTableWidget>(window(), "tblPorovnani"); }
    QStringList columns() const
    {
        QStringList names;
        for (int i = 0; i < table()->columnCount(); ++i)
            names << table()->horizontalHeaderItem(i)->text();
        return names;
    }
    QStringList rowLabels() const
    {
        // The list includes the first row, whose label is empty, so parameter rows start at index
        // 1.
        QStringList labels;
        for (int i = 0; i < table()->rowCount(); ++i)
            labels << table()->verticalHeaderItem(i)->text();
        return labels;
    }
    // The row of a parameter by its label ("Au[dB]"), or "Popis".
    int row(const QString &label) const
    {
        // indexOf() gives -1 for an unknown label. Passed on, that would make item() return null
        // and crash in the callers, so a mistyped label ends the program with its name instead.
        const int r = int(rowLabels().indexOf(label));
        if (r < 0)
            qFatal("no row %s", qPrintable(label));
        return r;
    }
    QStringList texts(const QString &label) const
    {
        // One text per column, left to right. Each cell of the row must have an item, because the
        // pointer is used unchecked.
        QStringList result;
        for (int p = 0; p < table()->columnCount(); ++p)
            result << table()->item(row(label), p)->text();
        return result;
    }
    QList<Mark> marks(const QString &label) const
    {
        QList<Mark> result;
        // The window stores the mark as an int under its own role. A cell without that data reads
        // as 0 and cannot be told from the Mark that has this value.
        for (int p = 0; p < table()->columnCount(); ++p)
            result << Mark(table()->item(row(label), p)->data(ComparisonWindow::MarkRole).toInt());
        return result;
    }

    // Selects the part on its tab and presses "Porovnat", answering any box
    // with `answer`; returns what the boxes said.
    QStringList compare(const Category &c, const QString &name,
                        QMessageBox::StandardButton answer = QMessageBox::Ok) const
    {
        // Button names end in the category code, so one helper serves all tabs. An empty result
        // means that no box appeared, which is what comparing it with QStringList{} checks.
        return app.clickFor(c, name, "btnPorovnat" + c.code, answer);
    }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot named with _data fills the table for its
// namesake. Tests that need the program build their own Fixture, so parts and columns are not
// carried from one data row to the next.
class TestComparison : public QObject
{
    Q_OBJECT

private slots:
    void markValues_data();
    void markValues();
    void marksInTheWindow_data();
    void marksInTheWindow();
    // The rows come from a shared helper, and the test fetches its "code" column from them, so it
    // runs once per category.
    void collectsUpToSixParts_data() { addRowPerCategory(); }
    void collectsUpToSixParts();
    void anotherCategoryAsks_data();
    void anotherCategoryAsks();
    void removingAColumn();
    void deletedAndChangedPartsWhenShown();
    void followsWritesAndCommits();
    void failedAndCancelledReadsShowNoOldValues();
    void desktopHabits_data();
    void desktopHabits();
};

void TestComparison::markValues_data()
{
    // The column names and types must match the QFETCH calls in markValues() exactly; a mismatch
    // shows up only when the test runs.
    QTest::addColumn<QList<std::optional<double>>>("values");
    QTest::addColumn<Better>("better");
    QTest::addColumn<QList<Mark>>("expected");
    using V = QList<std::optional<double>>;
    // An empty optional stands for a missing value, which is different from 0: zeros are ranked,
    // as the "zeros" row shows.
    const std::optional<double> none;
    QTest::newRow("higher") << V{3, 1, 2} << Better::Higher << QList<Mark>{B, W, N};
    QTest::newRow("lower") << V{3, 1, 2} << Better::Lower << QList<Mark>{W, B, N};
    QTest::newRow("neither") << V{3, 1, 2} << Better::Neither << QList<Mark>{N, N, N};
    // 100 and 99.1 differ by 0.9, within 1 % of 100, so both are best. 50 and 50.4 differ by 0.4,
    // within 0.504, so both are worst.
    QTest::newRow("ties within 1 % share the mark")
        << V{100, 99.1, 50, 50.4} << Better::Higher << QList<Mark>{B, B, W, W};
    // The difference is 1 and the allowance 1 % of 101, that is 1.01. Best and worst then count as
    // equal and neither is marked.
    QTest::newRow("1 % of the larger is still equal") << V{100, 101} << Better::Higher << QList<Mark>{N, N};
    // Here the difference is 1.1 and the allowance only 1.011, so the two values are told apart.
    QTest::newRow("just over 1 % is a lead") << V{100, 101.1} << Better::Higher << QList<Mark>{W, B};
    QTest::newRow("all equal within 1 %: no marks") << V{1, 1.005, 1} << Better::Higher << QList<Mark>{N, N, N};
    QTest::newRow("one value: no marks") << V{none, 5, none} << Better::Lower << QList<Mark>{N, N, N};
    QTest::newRow("missing values take no part") << V{none, 5, 2} << Better::Higher << QList<Mark>{N, B, W};
    // The allowance is taken from the magnitude: 1 % of 5.04 is 0.0504, and -5 and -5.04 differ by
    // 0.04. A signed 1 % would be negative and nothing could be equal.
    QTest::newRow("negative values") << V{-5, -5.04, -20} << Better::Higher << QList<Mark>{B, B, W};
    // For two zeros the allowance is 0 as well, so a difference equal to the allowance must count
    // as a tie.
    QTest::newRow("zeros") << V{0, 0, 2} << Better::Lower << QList<Mark>{B, B, W};
    // 99.3 is within 1 % of both 100 and 98.5, which are not within 1 % of
    // each other: the better mark wins.
    QTest::newRow("equal to both ends") << V{100, 99.3, 98.5} << Better::Higher << QList<Mark>{B, B, W};
}

void TestComparison::markValues()
{
    QFETCH(QList<std::optional<double>>, values);
    QFETCH(Better, better);
    QFETCH(QList<Mark>, expected);
    // The namespace is needed: inside the class the plain name means this test slot and hides the
    // function being tested.
    QCOMPARE(partanex::markValues(values, better), expected);
}

void TestComparison::marksInTheWindow_data()
{
    // Four operational amplifiers, one row of the window per case: what each
    // column shows and how it is marked.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<Mark>>("expected");
    // -10 is displayed like other numbers but is left out of the ranking. That is why 90 is the
    // worst here although -10 is lower.
    QTest::newRow("Au higher, -10 takes no part")
        << "Au[dB]" << QStringList{"100", "120", "90", "-10"} << QList<Mark>{N, B, W, N};
    // Numbers are shown with a decimal comma. 10 and 10,05 differ by 0,05, within the allowance of
    // 0,1005, so they share the best mark; the NULL cell has neither text nor mark.
    QTest::newRow("GBW equal within 1 %, NULL empty")
        << "GBW[MHz]" << QStringList{"10", "10,05", "5", ""} << QList<Mark>{B, B, W, N};
    QTest::newRow("SR all equal within 1 %")
        << "SR[V/us]" << QStringList{"1", "1,005", "1", "1"} << QList<Mark>{N, N, N, N};
    QTest::newRow("Ucc has no better side") << "Ucc[V]" << QStringList{"30", "36", "5", "12"} << QList<Mark>{N, N, N, N};
    // 0,05 and 0,0504 differ by 0,0004, within 0,000504, and share the best mark. 1,8 is more than
    // 1 % away from 2, so it does not share the worst one.
    QTest::newRow("Icc lower") << "Icc[mA]" << QStringList{"2", "1,8", "0,05", "0,0504"} << QList<Mark>{W, N, B, B};
}

void TestComparison::marksInTheWindow()
{
    QFETCH(QString, label);
    QFETCH(QStringList, texts);
    QFETCH(QList<Mark>, expected);
    Fixture f;
    const Category &oa = category("OA");
    // The numbers follow the parameter rows in order: Au, GBW, SR, Ucc, Icc. The label check below
    // confirms that order, on which the texts expected by the data rows depend.
    f.part(oa, "A", {100, 10, 1, 30, 2}, "první");
    f.part(oa, "B", {120, 10.05, 1.005, 36, 1.8}, "druhý\nna dva řádky");
    f.part(oa, "C", {90, 5, 1, 5, 0.05});
    f.part(oa, "D", {-10, Null, 1, 12, 0.0504});
    f.app.start();
    for (const QString &name : QStringList{"A", "B", "C", "D"})
        QCOMPARE(f.compare(oa, name), QStringList{});

    QCOMPARE(f.columns(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(f.rowLabels(), (QStringList{"", "Au[dB]", "GBW[MHz]", "SR[V/us]", "Ucc[V]", "Icc[mA]", "Popis"}));
    QCOMPARE(f.texts("Popis"), (QStringList{"první", "druhý\nna dva řádky", "", ""}));
    QCOMPARE(f.texts(label), texts);
    QCOMPARE(f.marks(label), expected);
    // The mark is not colour alone: it is said in the tooltip, and the best
    // is bold.
    for (int p = 0; p < expected.size(); ++p) {
        const QTableWidgetItem *item = f.table()->item(f.row(label), p);
        // An unmarked cell must have an empty tooltip, so a mark left over from an earlier state
        // would be noticed too.
        const QString tip = expected[p] == B ? "nejlepší" : expected[p] == W ? "nejhorší" : "";
        QCOMPARE(item->toolTip(), tip);
        QCOMPARE(item->font().bold(), expected[p] == B);
    }
}

void TestComparison::collectsUpToSixParts()
{
    QFETCH(QString, code);
    const Category &c = category(code);
    Fixture f;
    // Seven parts, one more than the comparison takes, with differing descriptions so that a
    // column can be tied to its part.
    for (int i = 1; i <= 7; ++i)
        f.part(c, QString("Díl %1").arg(i), {}, QString("popis %1").arg(i));
    f.app.start();
    QVERIFY(!f.window()->isVisible());
    QCOMPARE(child<QPushButton>(f.app.tab(c), "btnPorovnat" + code)->text(), "&Porovnat");

    // Nothing selected: nothing happens.
    QCOMPARE(f.compare(c, {}), QStringList{});
    QVERIFY(!f.window()->isVisible());

    QCOMPARE(f.compare(c, "Díl 1"), QStringList{});
    QVERIFY(f.window()->isVisible());
    QCOMPARE(f.window()->objectName(), "frmPorovnani");
    QCOMPARE(f.columns(), QStringList{"Díl 1"});
    // The expected labels are built from the category itself, framed by the empty first row and
    // "Popis", so the test fits any category it is run for.
    QStringList labels{""};
    for (const Column &col : c.filterRows())
        labels << col.label();
    labels << "Popis";
    QCOMPARE(f.rowLabels(), labels);
    QCOMPARE(f.texts(c.filterRows().first().label()), QStringList{"1"});
    QCOMPARE(f.texts("Popis"), QStringList{"popis 1"});

    // The same part again is not added again.
    QCOMPARE(f.compare(c, "Díl 1"), QStringList{});
    QCOMPARE(f.columns(), QStringList{"Díl 1"});

    for (int i = 2; i <= 6; ++i)
        QCOMPARE(f.compare(c, QString("Díl %1").arg(i)), QStringList{});
    QCOMPARE(f.columns().size(), 6);

    // The refusal is a single box that names the part. The columns must stay as they were: the
    // seventh part neither replaces one nor is added.
    const QStringList refused = f.compare(c, "Díl 7");
    QCOMPARE(refused, QStringList{"Porovnat lze nejvýše 6 součástek. Odeberte některou, než přidáte „Díl 7“."});
    QCOMPARE(f.columns(), (QStringList{"Díl 1", "Díl 2", "Díl 3", "Díl 4", "Díl 5", "Díl 6"}));
    QVERIFY(f.window()->isVisible());
}

void TestComparison::anotherCategoryAsks_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("columns");
    // The first parameter label tells which category's rows are in the table, so the test also
    // notices columns changed without their rows.
    QTest::addColumn<QString>("firstRow");
    QTest::newRow("Yes starts anew") << QMessageBox::Yes << QStringList{"J310"} << "Uds[V]";
    QTest::newRow("No keeps the comparison") << QMessageBox::No << QStringList{"BC547", "BC337"} << "Uce max[V]";
}

void TestComparison::anotherCategoryAsks()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, columns);
    QFETCH(QString, firstRow);
    const Category &bt = category("BT");
    const Category &ut = category("UT");
    Fixture f;
    f.part(bt, "BC547");
    f.part(bt, "BC337");
    f.part(ut, "J310");
    f.app.start();
    f.compare(bt, "BC547");
    f.compare(bt, "BC337");

    // Set up before the click that brings up the box. compare() would return only the text, while
    // this test also checks the icon and the buttons offered.
    auto seen = answerNextBox(answer);
    f.app.select(ut, "J310");
    f.app.click(ut, "btnPorovnatUT");
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, "Porovnání obsahuje jinou kategorii. Začít nové?");
    QCOMPARE(seen->icon, QMessageBox::Question);
    QCOMPARE(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(f.columns(), columns);
    // Index 1 skips the row with the empty label. value() gives an empty string if the table is
    // too short, so the comparison fails instead of crashing.
    QCOMPARE(f.rowLabels().value(1), firstRow);
}

void TestComparison::removingAColumn()
{
    const Category &bt = category("BT");
    const Category &ut = category("UT");
    Fixture f;
    f.part(bt, "Střední", {45});
    f.part(bt, "Nejslabší", {20});
    f.part(bt, "Nejsilnější", {80});
    f.part(ut, "J310");
    f.app.start();
    for (const QString &name : QStringList{"Střední", "Nejslabší", "Nejsilnější"})
        f.compare(bt, name);
    // Of 45, 20 and 80 the middle one has no mark. After 20 is removed below, 45 becomes the
    // worst, which shows that marks are worked out again and not just moved along.
    QCOMPARE(f.marks("Uce max[V]"), (QList<Mark>{N, W, B}));

    // The worst goes: the marks follow what is left.
    QTest::mouseClick(child<QPushButton>(f.window(), "btnOdebrat2"), Qt::LeftButton);
    QCOMPARE(f.columns(), (QStringList{"Střední", "Nejsilnější"}));
    QCOMPARE(f.texts("Uce max[V]"), (QStringList{"45", "80"}));
    QCOMPARE(f.marks("Uce max[V]"), (QList<Mark>{W, B}));

    // The buttons are numbered by present column, from 1. "Nejsilnější" has moved up to column 2,
    // so the same button name now removes it; "Střední" is still column 1.
    QTest::mouseClick(child<QPushButton>(f.window(), "btnOdebrat2"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(f.window(), "btnOdebrat1"), Qt::LeftButton);
    QCOMPARE(f.columns(), QStringList{});
    QVERIFY(child<QLabel>(f.window(), "lblPorovnani")->text().contains("prázdné"));

    // An empty comparison takes another category without asking.
    QCOMPARE(f.compare(ut, "J310"), QStringList{});
    QCOMPARE(f.columns(), QStringList{"J310"});
}

void TestComparison::deletedAndChangedPartsWhenShown()
{
    const Category &ta = category("TA");
    Fixture f;
    f.part(ta, "CA3080", {2, 26, 15, 2, 36}, "klasický OTA");
    f.part(ta, "LM13700", {2, 26, 15, 2, 36});
    f.part(ta, "OPA861", {80, 455, 54, 15, 12});
    f.app.start();
    for (const QString &name : QStringList{"CA3080", "LM13700", "OPA861"})
        f.compare(ta, name);
    // Closing only hides the window: its columns stay and can still be read below.
    f.window()->close();

    // Written straight to the database and not announced with tableChanged(), so only showing the
    // window again can bring these changes in.
    f.app.db.exec(QString("DELETE FROM %1 WHERE Nazev_soucastky = 'OPA861'").arg(ta.table));
    f.app.db.exec(QString("UPDATE %1 SET Sirka_pasma = 3 WHERE Nazev_soucastky = 'LM13700'").arg(ta.table));
    // Nothing is read while the window is hidden...
    QCOMPARE(f.texts("GBW[MHz]"), (QStringList{"2", "2", "80"}));

    // ... and everything when it is shown again.
    f.window()->show();
    QCOMPARE(f.columns(), (QStringList{"CA3080", "LM13700", "OPA861"}));
    // The read finishes some time after show(), so the texts are waited for. The deleted part
    // keeps its column and its name in the header; only its cells say so.
    QTRY_COMPARE(f.texts("GBW[MHz]"), (QStringList{"2", "3", "smazána"}));
    QCOMPARE(f.texts("Popis"), (QStringList{"klasický OTA", "", "smazána"}));
    // The deleted part takes no part in the marks.
    QCOMPARE(f.marks("GBW[MHz]"), (QList<Mark>{W, B, N}));
    // The two parts left were given the same numbers, so their values tie and get no marks.
    QCOMPARE(f.marks("Rin[kOhm]"), (QList<Mark>{N, N, N}));

    // Adding a part reads the others again too.
    f.app.db.exec(QString("UPDATE %1 SET Sirka_pasma = 1 WHERE Nazev_soucastky = 'CA3080'").arg(ta.table));
    f.part(ta, "Nový", {4});
    // The new part went straight into the database, so the tab is loaded again before the part can
    // be selected there.
    f.app.click(ta, "btnNactiTA");
    f.compare(ta, "Nový");
    QCOMPARE(f.texts("GBW[MHz]"), (QStringList{"1", "3", "smazána", "4"}));
}

void TestComparison::followsWritesAndCommits()
{
    // Shown, the comparison reads its parts again after every write to
    // their table: this program's own, and another desk's commit once the
    // catalogue announces it.
    const Category &bt = category("BT");
    Fixture f;
    f.part(bt, "A", {45});
    f.part(bt, "B", {80});
    f.part(bt, "C", {20});
    f.part(category("UT"), "J310");
    f.app.start();
    for (const QString &name : QStringList{"A", "B", "C"})
        f.compare(bt, name);
    const QString label = "Uce max[V]";
    QCOMPARE(f.texts(label), (QStringList{"45", "80", "20"}));
    QCOMPARE(f.marks(label), (QList<Mark>{N, B, W}));

    // One write and the row expected after it. Steps share a single Fixture and build on each
    // other, so their order matters: the 90 typed in the first is still expected in the last.
    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList texts;
        QList<Mark> marks;
    };
    const QList<Step> steps{
        {"this program's change dialog", [&] {
             f.app.select(bt, "A");
             f.app.pressChange(bt);
             ChangeDialog *dialog = f.app.changeDialog(bt);
             type(dialog, edit(bt, 2), "90");
             // The size is that of the list of boxes, so saving must raise none. A failed QCOMPARE
             // returns from the lambda only; the loop still goes on to its own checks.
             QCOMPARE(press(dialog, form(bt).changeDialog.saveButtonName).size(), 0);
             dialog->hide();
         },
         {"90", "80", "20"}, {B, N, W}},
        {"another desk's commit to the table: -10 takes no part", [&] {
             // The SQL changes the data and the call after it plays the announcement. With -10 out
             // of the ranking, 80 moves from no mark to worst.
             f.app.db.exec(QString("UPDATE %1 SET Max_napeti_CE = -10 WHERE Nazev_soucastky = 'C'").arg(bt.table));
             f.window()->tableChanged(bt.table);
         },
         {"90", "80", "-10"}, {B, W, N}},
        {"another desk's delete, announced without its table", [&] {
             f.app.db.exec(QString("DELETE FROM %1 WHERE Nazev_soucastky = 'B'").arg(bt.table));
             // Without a table name the comparison cannot rule its own table out, so it has to
             // read. Only 90 is left to rank, and a single value gets no mark.
             f.window()->tableChanged();
         },
         {"90", "smazána", "-10"}, {N, N, N}},
    };
    for (const Step &step : steps) {
        step.act();
        // Waits, because reads end later. The message adds the texts found, which QTRY_VERIFY2
        // would not print itself; the inner brackets make a QString first, since two C strings
        // cannot be added.
        QTRY_VERIFY2(f.texts(label) == step.texts, qPrintable(step.what + (": " + f.texts(label).join(' '))));
        QVERIFY2(f.marks(label) == step.marks, step.what);
    }

    // A commit to another table reads nothing.
    f.app.db.exec(QString("UPDATE %1 SET Max_napeti_CE = 1 WHERE Nazev_soucastky = 'A'").arg(bt.table));
    f.window()->tableChanged(category("UT").table);
    // Checked directly after the call, without waiting, so a read just started would be seen here.
    QVERIFY(!f.window()->isReading());
    QCOMPARE(f.texts(label), (QStringList{"90", "smazána", "-10"}));
}

void TestComparison::failedAndCancelledReadsShowNoOldValues()
{
    const Category &bt = category("BT");
    Fixture f;
    f.part(bt, "A", {45}, "první");
    f.part(bt, "B", {80});
    f.app.start();
    f.compare(bt, "A");
    f.compare(bt, "B");
    const QString label = "Uce max[V]";
    QCOMPARE(f.texts(label), (QStringList{"45", "80"}));
    auto *status = child<QLabel>(f.window(), "lblStavPorovnani");
    QVERIFY(!status->isVisible());
    // Records from here to the end of the test, so the last check covers the failed read, the
    // cancelled one and the recovery.
    BoxRecorder boxes;

    // The table goes away under a read: marked cells and the reason, no box.
    f.app.db.exec(QString("ALTER TABLE %1 RENAME TO stranou").arg(bt.table));
    f.window()->tableChanged(bt.table);
    QTRY_COMPARE(f.texts(label), (QStringList{"?", "?"}));
    QCOMPARE(f.texts("Popis"), (QStringList{"?", "?"}));
    QCOMPARE(f.marks(label), (QList<Mark>{N, N}));
    // The cell shows only "?", and the reason is in its tooltip, in the place where marked cells
    // say best or worst.
    QVERIFY(f.table()->item(f.row(label), 0)->toolTip().startsWith("Hodnotu se nepodařilo načíst: "));
    QVERIFY(status->isVisible());
    QVERIFY2(status->text().startsWith("Hodnoty součástek se nepodařilo načíst"), qPrintable(status->text()));
    QCOMPARE(boxes.boxes().size(), 0);

    // The next change reads again.
    f.app.db.exec(QString("ALTER TABLE stranou RENAME TO %1").arg(bt.table));
    f.window()->tableChanged(bt.table);
    QTRY_COMPARE(f.texts(label), (QStringList{"45", "80"}));
    QCOMPARE(f.marks(label), (QList<Mark>{W, B}));
    QVERIFY(!status->isVisible());

    // A read held up shows the busy cursor and keeps what is shown; past a
    // moment a line can cancel it, and then no value stays that may be old.
    {
        // Holds the reads up until the closing brace, so the checks in this block cannot be
        // overtaken by a read that finishes quickly.
        WorkerHold hold(f.app.windows->form1->reads());
        f.window()->tableChanged(bt.table);
        QVERIFY(f.window()->isReading());
        QCOMPARE(f.window()->cursor().shape(), Qt::BusyCursor);
        QCOMPARE(f.texts(label), (QStringList{"45", "80"}));
        // The panel with the cancel button appears only after a delay, so it has to be waited for
        // before the click.
        QTRY_VERIFY(child<QWidget>(f.window(), "pnlNacitani")->isVisible());
        QTest::mouseClick(child<QPushButton>(f.window(), "btnZrusitNacitani"), Qt::LeftButton);
        // Cancelling takes effect in the window at once, although the worker is still held and has
        // not finished.
        QVERIFY(!f.window()->isReading());
        QCOMPARE(f.window()->cursor().shape(), Qt::ArrowCursor);
        // "…" means not read and differs from the "?" of a failed read. The old 45 and 80 must go,
        // since the cancelled read might have replaced them.
        QCOMPARE(f.texts(label), (QStringList{"…", "…"}));
        QCOMPARE(f.texts("Popis"), (QStringList{"…", "…"}));
        QVERIFY2(status->text().startsWith("Načítání hodnot bylo zrušeno."), qPrintable(status->text()));
    }
    // With the hold gone the cancelled read can run to its end. Waiting for idle and then
    // processing events gives a late result its chance to arrive, and the check after that proves
    // it is dropped.
    QTRY_VERIFY(f.app.windows->form1->reads().idle());
    QCoreApplication::processEvents();
    QCOMPARE(f.texts(label), (QStringList{"…", "…"}));

    // Shown again, it reads again.
    f.window()->close();
    f.window()->show();
    QTRY_COMPARE(f.texts(label), (QStringList{"45", "80"}));
    QCOMPARE(f.texts("Popis"), (QStringList{"první", ""}));
    QVERIFY(!status->isVisible());
    QCOMPARE(boxes.boxes().size(), 0);
}

void TestComparison::desktopHabits_data()
{
    // The key is kept as a plain int and the modifiers as the full flags type. The rows convert
    // explicitly because a streamed value must have exactly its column's type.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestComparison::desktopHabits()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    const Category &bt = category("BT");
    Fixture f;
    QStringList names;
    // Fills the comparison to its limit, so that the largest number of remove buttons competes for
    // keys.
    for (int i = 1; i <= Comparison::MaxParts; ++i) {
        names << QString("Díl %1").arg(i);
        f.part(bt, names.last());
    }
    f.app.start();
    for (const QString &name : std::as_const(names))
        f.compare(bt, name);
    QCOMPARE(f.columns(), names);

    // Six "Odebrat" buttons, each with a key of its own: the number of its
    // column. No two buttons of the window share one.
    QStringList letters;
    // findChildren() also returns hidden buttons, so a button that is shown only at times must
    // have a key of its own too.
    for (QAbstractButton *b : f.window()->findChildren<QAbstractButton *>()) {
        if (b->text().isEmpty() || b->objectName().isEmpty())
            continue;  // the table's corner button; "Odebrat" buttons on their way out
        const QChar letter = mnemonic(b->text());
        QVERIFY2(!letter.isNull(), qPrintable(b->objectName()));
        QVERIFY2(!letters.contains(QString(letter)), qPrintable(b->objectName() + " " + b->text()));
        letters << QString(letter);
    }
    // The remove buttons and one other. The count also guards the loop: had it skipped a button it
    // should check, the number would be too low.
    QCOMPARE(letters.size(), Comparison::MaxParts + 1);
    QCOMPARE(child<QPushButton>(f.window(), "btnOdebrat2")->text(), "Odebrat &2");

    // Keyboard shortcuts work only in the active window, so the key press has to wait for
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(f.window()));
    QTest::keyClick(f.table(), Qt::Key_2, Qt::AltModifier);
    // Alt+2 removes the second column, which is index 1 in the list: "Díl 2" goes and the order of
    // the others stays.
    names.removeAt(1);
    QTRY_COMPARE(f.columns(), names);

    QVERIFY(QTest::qWaitForWindowActive(f.window()));
    // With the focus in the table the key reaches the table first. The window must close even so,
    // and the main window must stay open.
    f.table()->setFocus();
    QTest::keyClick(f.table(), Qt::Key(key), modifiers);
    QVERIFY(!f.window()->isVisible());
    QVERIFY(f.app.windows->form1->isVisible());
}

// Creates the QApplication that widgets need and runs the slots. The moc output is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestComparison)
#include "tst_comparison.moc"
