// "Náhrada" on every tab, through the real widgets: the filter rows filled
// from the selected part's values by each parameter's better side, the
// tolerance window, and the list of candidates that "Třídit" then shows. The
// fixtures are small enough that each answer is known by hand.

#include "appdriver.h"
#include "numberreader.h"
#include "substitute.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

namespace {

const QVariant Null;

struct FixturePart {
    QString name;
    QVariantList numbers;  // one per filter row; an invalid QVariant stores NULL
    bool otherSubType = false;
};

// A tab's fixture, the part whose substitutes are asked for ("Vzor") and the
// answer worked out by hand: per filter row whether it is ticked and its
// bounds (rows left unticked keep the "7" the test put there), and the names
// listed.
struct SubstituteCase {
    QString code;
    QStringList subType;       // the tab's initial sub-type (value or flags)
    QStringList otherSubType;  // one the initial selection leaves out
    QList<FixturePart> parts;
    QList<bool> ticked;
    QStringList from;
    QStringList to;
    QStringList listed;
};

// Parts of the other sub-type hold the table's extremes: the bounds come from
// the whole table, the list from the tab's sub-type.
const QList<SubstituteCase> &cases()
{
    static const QList<SubstituteCase> all{
        // Every parameter higher-is-better; Beta not given.
        {"BT", {"NPN"}, {"PNP"},
         {{"Vzor", {45, 300, 0.1, 0.5, -10}},
          {"Silnější", {80, 300, 0.2, 0.625, 50}},
          {"Pomalejší", {45, 150, 0.1, 0.5, 800}},
          {"Slabší", {30, 300, 0.5, 1, 200}},
          {"Vf", {20, 900, 0.05, 0.3, 60}},
          {"Neznámé ft", {60, -10, 0.2, 1, 100}},
          {"Výkonový PNP", {140, 3, 10, 90, 40}, true}},
         {true, true, true, true, false},
         {"45", "300", "0,1", "0,5", "7"},
         {"140", "900", "10", "90", "7"},
         {"Silnější", "Vzor"}},
        // Ptot missing altogether (NULL).
        {"UT", {"N-FET"}, {"P-MOSFET"},
         {{"Vzor", {25, 0.01, Null}},
          {"Lepší", {30, 0.02, 0.3}},
          {"Malý proud", {40, 0.005, 0.4}},
          {"Bez Uds", {-10, 0.05, 0.3}},
          {"Nižší Uds", {20, 0.02, 0.3}},
          {"Výkonový P-MOSFET", {100, 20, 150}, true}},
         {true, true, false},
         {"25", "0,01", "7"},
         {"100", "20", "7"},
         {"Lepší", "Vzor"}},
        // Ucc within ±20 %, Icc lower-is-better; the smallest Icc is 0,05:
        // the not-given -10 is no value, so "Nezadaný odběr" stays out.
        {"OA", {"High_Zin", "Sym"}, {"High_Zin", "Nesym"},
         {{"Vzor", {100, 1, 0.5, 30, 2}},
          {"Lepší", {110, 3, 13, 36, 1.8}},
          {"Úsporný", {90, 1, 0.5, 30, 0.5}},
          {"Nízkonapěťový", {100, 1, 0.5, 5, 0.05}},
          {"Vysoké napětí", {100, 1, 0.5, 44, 1}},
          {"Nezadaný odběr", {100, 1, 0.5, 30, -10}},
          {"Rychlý nesymetrický", {140, 200, 3000, 12, 20}, true}},
         {true, true, true, true, true},
         {"100", "1", "0,5", "24", "0,05"},
         {"140", "200", "3000", "36", "2"},
         {"Lepší", "Vzor"}},
        // Rin+ not given; Rin- lower-is-better; Ucc 12 ± 2,4.
        {"CFOA", {"Sym"}, {"Nesym"},
         {{"Vzor", {100, 1000, 12, -10, 30}},
          {"Lepší", {300, 2500, 10, 10, 20}},
          {"Pomalý", {50, 1000, 12, 1000, 30}},
          {"Vysokonapěťový", {100, 1000, 30, 1000, 10}},
          {"Větší Rin-", {100, 1000, 12, 1000, 31}},
          {"Rychlý nesymetrický", {1500, 6000, 12, 100, 5}, true}},
         {true, true, true, false, true},
         {"100", "1000", "9,6", "7", "5"},
         {"1500", "6000", "14,4", "7", "30"},
         {"Lepší", "Vzor"}},
        // Ucc 0: a window of [0, 0] whatever the tolerance.
        {"TA", {"Sym"}, {"Nesym"},
         {{"Vzor", {2, 26, 15, 0.65, 0}},
          {"Lepší", {2, 30, 20, 2, 0}},
          {"Pomalý", {1, 30, 20, 2, 0}},
          {"Napájený", {2, 30, 20, 2, 36}},
          {"Malý Rout", {2, 30, 10, 2, 0}},
          {"Bez Ucc", {2, 30, 20, 2, Null}},
          {"Širokopásmový nesymetrický", {700, 500, 60, 30, 12}, true}},
         {true, true, true, true, true},
         {"2", "26", "15", "0,65", "0"},
         {"700", "500", "60", "30", "0"},
         {"Lepší", "Vzor"}},
    };
    return all;
}

const SubstituteCase &caseFor(const QString &code)
{
    for (const SubstituteCase &sc : cases())
        if (sc.code == code)
            return sc;
    qFatal("no case for %s", qPrintable(code));
}

// The case's parts in a fresh catalogue, the program started on the tab.
struct Fixture {
    App app;
    const SubstituteCase &sc;
    const Category &c;

    explicit Fixture(const QString &code) : sc(caseFor(code)), c(category(code))
    {
        for (const FixturePart &p : sc.parts) {
            QVariantMap values{{NameColumn, p.name}, {DescriptionColumn, "popis " + p.name}};
            const QList<Column> &rows = c.filterRows();
            for (int r = 0; r < rows.size(); ++r)
                values.insert(rows[r].name, p.numbers.value(r));
            const QStringList &subType = p.otherSubType ? sc.otherSubType : sc.subType;
            if (const Column *sub = c.subTypeColumn())
                values.insert(sub->name, subType.value(0));
            else
                for (const QString &flag : subType)
                    values.insert(flag, "a");
            app.db.add(c, values);
        }
        app.start();
        app.showTab(c);
    }

    CategoryTab *tab() const { return app.tab(c); }
    QLineEdit *from(int row) const { return child<QLineEdit>(tab(), QString("Edit%1%2").arg(2 * row + 1).arg(c.code)); }
    QLineEdit *to(int row) const { return child<QLineEdit>(tab(), QString("Edit%1%2").arg(2 * row + 2).arg(c.code)); }
    QCheckBox *tick(int row) const { return child<QCheckBox>(tab(), QString("CheckBox%1%2").arg(row + 1).arg(c.code)); }
    QSpinBox *tolerance() const { return child<QSpinBox>(tab(), "spnTolerance" + c.code); }
    int rows() const { return int(c.filterRows().size()); }

    // Every row ticked and holding 7 in both boxes, as a user may leave them.
    void fillEveryRow() const
    {
        for (int r = 0; r < rows(); ++r) {
            tick(r)->setChecked(true);
            from(r)->setText("7");
            to(r)->setText("7");
        }
    }
    QStringList texts(QLineEdit *(Fixture::*box)(int) const) const
    {
        QStringList result;
        for (int r = 0; r < rows(); ++r)
            result << (this->*box)(r)->text();
        return result;
    }
    QList<bool> ticks() const
    {
        QList<bool> result;
        for (int r = 0; r < rows(); ++r)
            result << tick(r)->isChecked();
        return result;
    }
    QStringList listed() const
    {
        QStringList names = app.listed(c);
        names.sort();
        return names;
    }
    // Selects the part and presses "Náhrada"; returns the texts of the
    // message boxes it showed.
    QStringList substitute(const QString &name) const { return app.clickFor(c, name, "btnNahrada" + c.code); }
};

} // namespace

class TestSubstitute : public QObject
{
    Q_OBJECT

private slots:
    void fillsBoundsAndLists_data() { addRowPerCategory(); }
    void fillsBoundsAndLists();
    void toleranceSetsTheWindow_data();
    void toleranceSetsTheWindow();
    void windowBoundsReadAsTyped_data();
    void windowBoundsReadAsTyped();
    void withoutAPartNothingChanges_data();
    void withoutAPartNothingChanges();
};

void TestSubstitute::fillsBoundsAndLists()
{
    QFETCH(QString, code);
    Fixture f(code);
    QCOMPARE(child<QPushButton>(f.tab(), "btnNahrada" + code)->text(), "Náh&rada");
    QCOMPARE(f.tolerance()->value(), 20);
    f.fillEveryRow();
    child<QCheckBox>(f.tab(), "CheckBoxPopis" + code)->setChecked(true);

    QCOMPARE(f.substitute("Vzor"), QStringList{});
    QCOMPARE(f.ticks(), f.sc.ticked);
    QCOMPARE(f.texts(&Fixture::from), f.sc.from);
    QCOMPARE(f.texts(&Fixture::to), f.sc.to);
    QCOMPARE(f.listed(), f.sc.listed);
    // It ran "Třídit": the description of the selected part is gone.
    QCOMPARE(f.app.mainMemo(f.c)->toPlainText(), QString());

    // The boxes hold what the filter used: "Třídit" again lists the same.
    QTest::mouseClick(child<QPushButton>(f.tab(), "btnTridit" + code), Qt::LeftButton);
    QCOMPARE(f.listed(), f.sc.listed);

    // Loosening a bound and pressing "Třídit" widens the list: each fixture
    // has a part that only the first row's From keeps out.
    f.from(0)->setText("0");
    QTest::mouseClick(child<QPushButton>(f.tab(), "btnTridit" + code), Qt::LeftButton);
    QVERIFY2(f.listed().size() > f.sc.listed.size(), qPrintable(f.listed().join(", ")));
}

void TestSubstitute::toleranceSetsTheWindow_data()
{
    // The OA fixture's Ucc is 30; the other parts' supplies are 36, 30, 5,
    // 44 and 30 (the last with Icc not given).
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("0 %") << 0 << "30" << "30" << QStringList{"Vzor"};
    QTest::newRow("20 %") << 20 << "24" << "36" << QStringList{"Lepší", "Vzor"};
    QTest::newRow("50 %") << 50 << "15" << "45" << QStringList{"Lepší", "Vysoké napětí", "Vzor"};
    QTest::newRow("100 %") << 100 << "0" << "60" << QStringList{"Lepší", "Nízkonapěťový", "Vysoké napětí", "Vzor"};
}

void TestSubstitute::toleranceSetsTheWindow()
{
    QFETCH(int, percent);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, listed);
    Fixture f("OA");
    QSpinBox *spin = f.tolerance();
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 100);
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(percent));
    QCOMPARE(spin->value(), percent);

    QCOMPARE(f.substitute("Vzor"), QStringList{});
    const int ucc = 3;
    QCOMPARE(f.from(ucc)->text(), from);
    QCOMPARE(f.to(ucc)->text(), to);
    QCOMPARE(f.listed(), listed);
}

void TestSubstitute::windowBoundsReadAsTyped_data()
{
    // A supply voltage and the window's texts in the boxes: what a person
    // would type, never the arithmetic's last-digit noise.
    QTest::addColumn<double>("ucc");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("3,3 V ± 10 %") << 3.3 << 10 << "2,97" << "3,63";
    QTest::newRow("1,8 V ± 33 %") << 1.8 << 33 << "1,206" << "2,394";
    QTest::newRow("negative supply") << -5.0 << 15 << "-5,75" << "-4,25";
    QTest::newRow("0 V") << 0.0 << 50 << "0" << "0";
    QTest::newRow("0 %") << 3.3 << 0 << "3,3" << "3,3";
}

void TestSubstitute::windowBoundsReadAsTyped()
{
    QFETCH(double, ucc);
    QFETCH(int, percent);
    QFETCH(QString, from);
    QFETCH(QString, to);
    const Category &oa = category("OA");
    QVariantList part;
    for (const Column &col : oa.columns)
        part << (col.name == "Napajeci_napeti" ? QVariant(ucc) : col.kind == ColumnKind::Number ? QVariant(1.0) : QVariant("a"));
    const int uccRow = 3;
    const SubstituteRow row = substituteRows(oa, part, {}, percent).at(uccRow);
    QVERIFY(row.ticked);
    QCOMPARE(numberBoxText(row.from), from);
    QCOMPARE(numberBoxText(row.to), to);
    QVERIFY(row.from <= ucc && ucc <= row.to);
}

void TestSubstitute::withoutAPartNothingChanges_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("deletedMeanwhile");
    for (const Category &c : categories()) {
        QTest::addRow("%s nothing selected", qPrintable(c.code)) << c.code << false;
        QTest::addRow("%s part deleted meanwhile", qPrintable(c.code)) << c.code << true;
    }
}

void TestSubstitute::withoutAPartNothingChanges()
{
    QFETCH(QString, code);
    QFETCH(bool, deletedMeanwhile);
    Fixture f(code);
    f.fillEveryRow();
    const QStringList before = f.listed();

    QString selected;
    if (deletedMeanwhile) {
        selected = "Vzor";
        f.app.select(f.c, selected);
        f.app.db.exec(QString("DELETE FROM %1 WHERE Nazev_soucastky = 'Vzor'").arg(f.c.table));
    }
    const QStringList boxes = f.substitute({});
    if (deletedMeanwhile) {
        // An error box says the part is gone; the filter does not run.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains("„Vzor“"), qPrintable(boxes.first()));
    } else {
        QCOMPARE(boxes, QStringList{});
    }
    QCOMPARE(f.ticks(), QList<bool>(f.rows(), true));
    QCOMPARE(f.texts(&Fixture::from), QStringList(f.rows(), "7"));
    QCOMPARE(f.texts(&Fixture::to), QStringList(f.rows(), "7"));
    QCOMPARE(f.listed(), before);
}

QTEST_MAIN(TestSubstitute)
#include "tst_substitute.moc"
