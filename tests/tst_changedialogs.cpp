/*
 * Drives the change dialogs of the part categories BT, UT, OA, CFOA and TA through their widgets
 * and compares both the screen and the stored rows with what is expected. Most tests follow one
 * path: put parts in a test catalogue, start the application, select a name in the main window,
 * open the dialog, edit, press the save button, then read the rows back. Rows go in before the
 * application starts, so that its list can offer them. The last test builds a dialog directly on a
 * catalogue, without the main window. A dialog loads a part when it goes from hidden to visible,
 * so tests that want a second load hide it first.
 */
#include "appdriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

namespace {


// For UT this gives "Memo1UT", the object name by which the dialog's description box is found.
QString memoName(const Category &c)
{
    return "Memo1" + c.code;
}

// Read from the form descriptor because the name does not follow from the code alone: BT has
// "btnZmenBT", whereas UT has "btnPridejUT".
QString saveButton(const Category &c)
{
    return form(c).changeDialog.saveButtonName;
}

// The flags, in column order, with their check boxes' names.
QList<QPair<Column, QString>> flagBoxes(const Category &c)
{
    // Stays empty for a category without flag columns, such as BT or UT, so loops over the result
    // do nothing there.
    QList<QPair<Column, QString>> boxes;
    int number = 0;
    // The number grows before it is used, so boxes count from 1 in column order. For OA,
    // High_speed is CheckBox1, High_Zin is CheckBox2 and Nesym is CheckBox8.
    for (const Column &col : c.columnsOf(ColumnKind::Flag))
        boxes.append({col, QString("CheckBox%1").arg(++number)});
    return boxes;
}

// A part that the main window lists under its initial sub-type.
void addListedPart(App &app, const Category &c, const QString &name, const QList<double> &numbers = {})
{
    // A category with a sub-type column stores the first item of its first selector; the others
    // get flag names instead. The description is "popis " plus the name, for example "popis K1",
    // which showKonecAndClose() compares against.
    app.db.addPart(c, name, c.subTypeColumn() ? QStringList{c.selectors[0].items[0]} : QStringList{"High_Zin", "Sym"},
                   numbers, "popis " + name);
}

// Entry i is the index to choose in the main window's selector i, so {4, 0} sets the first to 4
// and the second to 0. The list may be shorter than the selectors, which leaves the rest as they
// are, but must not be longer.
void setMainSelection(App &app, const Category &c, const QList<int> &selection)
{
    for (int i = 0; i < selection.size(); ++i)
        child<QComboBox>(app.tab(c), form(c).selectors[i].objectName)->setCurrentIndex(selection[i]);
}

// Opens the change dialog on a listed part, as the user does.
ChangeDialog *openOn(App &app, const Category &c, const QString &name)
{
    // The selection has to come before the button press, since the dialog opens for the name
    // selected at that moment. The name must therefore already be listed. If the dialog is still
    // open, the press does not reload it.
    app.select(c, name);
    app.pressChange(c);
    return app.changeDialog(c);
}

// Declares the first data column, so in each data function that uses it the category code has to
// be the first value of a row.
void addCodes()
{
    QTest::addColumn<QString>("code");
}

// The name is put in exactly as typed: an empty name gives „“, and trailing spaces or markup stay
// in the text.
QString noPart(const QString &name)
{
    return "V katalogu není součástka s názvem „" + name + "“. Nic nebylo změněno.";
}

// For tests that need no other data: one row per category, tagged with its code, so a failure
// names the category.
void addFiveCodes()
{
    addCodes();
    for (const Category &c : categories())
        QTest::newRow(qPrintable(c.code)) << c.code;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot with the suffix _data first to fill the
// rows for its namesake. Each test function makes its own application or catalogue object, and for
// data-driven tests this happens again for each row.
class TestChangeDialogs : public QObject
{
    Q_OBJECT

private slots:
    void formFromDescriptor_data();
    void formFromDescriptor();
    void loadAndSaveRoundTrip_data();
    void loadAndSaveRoundTrip();
    void editedValuesAreStored_data() { addFiveCodes(); }
    void editedValuesAreStored();
    void checksInTheirOrder_data();
    void checksInTheirOrder();
    void renamedNameBoxChangesNothing_data() { addFiveCodes(); }
    void renamedNameBoxChangesNothing();
    void firstFaultAnswers_data();
    void firstFaultAnswers();
    void badNumberIsRefused_data() { addFiveCodes(); }
    void badNumberIsRefused();
    void unmatchedSubTypeIsKept_data();
    void unmatchedSubTypeIsKept();
    void vanishedPartLoadsEmpty_data() { addFiveCodes(); }
    void vanishedPartLoadsEmpty();
    void failedLookupLeavesTheFieldsBefore();
    void showKonecAndClose_data();
    void showKonecAndClose();
    void loadsTheNameItIsGiven();
};

// An empty combo name means that the dialog has no sub-type box to check. The client size is a
// lower limit, and flags is the exact number of check boxes. Only BT expects the Tab key to write
// a tab into the memo.
void TestChangeDialogs::formFromDescriptor_data()
{
    addCodes();
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("tabIsText");
    QTest::addColumn<QSize>("client");
    QTest::newRow("BT") << "BT" << "frmZmenitBT" << "btnZmenBT" << "ComboBox1ZmenBT" << 0 << true << QSize(191, 413);
    QTest::newRow("UT") << "UT" << "Form2" << "btnPridejUT" << "ComboBox1ZmenUT" << 0 << false << QSize(186, 359);
    QTest::newRow("OA") << "OA" << "frmZmenitOA" << "btnPridejOA" << "" << 8 << false << QSize(189, 570);
    QTest::newRow("CFOA") << "CFOA" << "frmZmenitCFOA" << "btnPridejCFOA" << "" << 2 << false << QSize(189, 453);
    QTest::newRow("TA") << "TA" << "frmZmenitTA" << "btnPridejTA" << "" << 2 << false << QSize(190, 453);
}

void TestChangeDialogs::formFromDescriptor()
{
    QFETCH(QString, code);
    QFETCH(QString, dialogName);
    QFETCH(QString, button);
    QFETCH(QString, combo);
    QFETCH(int, flags);
    QFETCH(bool, tabIsText);
    QFETCH(QSize, client);
    const Category &c = category(code);
    App app;
    app.start();
    // The dialog can be fetched before it has been opened, which lets the test check its initial
    // hidden state.
    ChangeDialog *dialog = app.changeDialog(c);

    QCOMPARE(dialog->objectName(), dialogName);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QString("Změnit součástku"));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(dialog->width() >= client.width() && dialog->height() >= client.height());
    QCOMPARE(child<QPushButton>(dialog, button)->text(), QString("Změnit"));
    QCOMPARE(child<QPushButton>(dialog, "btnKonec" + code)->text(), QString("Konec"));
    // One box for the name plus one per parameter, and no more. UT with three parameters has boxes
    // 1 to 4, and box 5 must not exist.
    QVERIFY(dialog->findChild<QLineEdit *>(edit(c, parameterCount(c) + 1)));
    QVERIFY(!dialog->findChild<QLineEdit *>(edit(c, parameterCount(c) + 2)));
    QCOMPARE(dialog->findChildren<QCheckBox *>().size(), flags);
    if (!combo.isEmpty()) {
        auto *box = child<QComboBox>(dialog, combo);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->count(), c.selectors.first().items.size());
    }

    app.pressChange(c);
    QVERIFY(dialog->isVisible());
    // The dialog must not be modal: other tests select names and press buttons in the main window
    // while it is open.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    auto *memo = child<QPlainTextEdit>(dialog, memoName(c));
    // The key needs the memo focused. Where Tab is not text, the memo has to stay empty after it.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    QCOMPARE(memo->toPlainText(), tabIsText ? QString("\t") : QString());
    // Without this, BT's tab would take up one of the 255 characters and the next comparison would
    // fail.
    memo->clear();
    // Types five characters more than the memo takes; the surplus must be dropped and the first
    // 255 kept.
    typeText(memo, QString(260, 'y'));
    QCOMPARE(memo->toPlainText(), QString(255, 'y'));
}

void TestChangeDialogs::loadAndSaveRoundTrip_data()
{
    // A stored part, how its dialog shows it (numbers with a decimal comma, as
    // a Czech user writes them), and what a save that touches nothing writes
    // back.
    addCodes();
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QList<int>>("mainSelection");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("comboText");
    QTest::addColumn<QVariantMap>("saved");
    // Line breaks (one at the very end), a tab and both kinds of quotes must survive loading and
    // saving unchanged.
    const QString description = "Řádek 1\nIt's 'quoted'\tand \"more\"\n";
    // The two values a save writes for a flag: "a" when ticked, a single space when not.
    const QString a = "a", no = " ";

    // Both the stored -10 and the left-out Max_vykonova_ztrata show as an empty box, and an empty
    // box is saved as -10. The value 0.000025 must show as "0,000025", without an exponent.
    // Selector index 1 makes the main window list the PNP part.
    QTest::newRow("BT PNP, -10 and a missing value")
        << "BT"
        << QVariantMap{{"Nazev_soucastky", "BC'557"}, {"Max_napeti_CE", 45.0}, {"Tranzitni_kmitocet", -10.0},
                       {"Max_proud_kolektorem", 0.1}, {"Proudovy_zes_cinitel", 0.000025},
                       {"Popis", description}, {"Polarita", "PNP"}}
        << QList<int>{1} << QStringList{"45", "", "0,1", "", "0,000025"} << QStringList{} << "PNP"
        << QVariantMap{{"Max_napeti_CE", 45.0}, {"Tranzitni_kmitocet", -10.0}, {"Max_proud_kolektorem", 0.1},
                       {"Max_vykonova_ztrata", -10.0}, {"Proudovy_zes_cinitel", 0.000025},
                       {"Popis", description}, {"Polarita", "PNP"}};
    // The large number must appear with all its digits, not in exponent form, and must be read
    // back as the same value.
    QTest::newRow("UT")
        << "UT"
        << QVariantMap{{"Nazev_soucastky", "IRF 540"}, {"Napeti_drain_source", 99999999.0}, {"Proud_Id", 33.5},
                       {"Max_vykonova_ztrata", -10.0}, {"Popis", description}, {"Typ", "N-MOSFET"}}
        << QList<int>{2} << QStringList{"99999999", "33,5", ""} << QStringList{} << "N-MOSFET"
        << QVariantMap{{"Napeti_drain_source", 99999999.0}, {"Proud_Id", 33.5}, {"Max_vykonova_ztrata", -10.0},
                       {"Popis", description}, {"Typ", "N-MOSFET"}};
    // Just the exact value "a" ticks a box: "A", "x", the empty string and a space leave it
    // unticked, and saving turns them all into a space. That leaves High_Zin (2), Low_power (5)
    // and Sym (7). The supply voltage 0 shows as "0", unlike -10, which shows as an empty box.
    QTest::newRow("OA flags other than a")
        << "OA"
        << QVariantMap{{"Nazev_soucastky", "OP07"}, {"Zesileni", 120.0}, {"Sirka_pasma", 0.6},
                       {"Rychlost_prebehu", -10.0}, {"Napajeci_napeti", 0.0}, {"Popis", description},
                       {"High_speed", "A"}, {"High_Zin", "a"}, {"Hi_accuracy", ""}, {"Low_noise", " "},
                       {"Low_power", "a"}, {"Other", "x"}, {"Sym", "a"}, {"Nesym", " "}}
        << QList<int>{4, 0} << QStringList{"120", "0,6", "", "0", ""}
        << QStringList{"CheckBox2", "CheckBox5", "CheckBox7"} << ""
        << QVariantMap{{"Zesileni", 120.0}, {"Sirka_pasma", 0.6}, {"Rychlost_prebehu", -10.0},
                       {"Napajeci_napeti", 0.0}, {"Proudovy_odber", -10.0}, {"Popis", description},
                       {"High_speed", no}, {"High_Zin", a}, {"Hi_accuracy", no}, {"Low_noise", no},
                       {"Low_power", a}, {"Other", no}, {"Sym", a}, {"Nesym", no}};
    // Sym and Nesym may both be set, and an empty description has to come back empty.
    QTest::newRow("CFOA both supplies")
        << "CFOA"
        << QVariantMap{{"Nazev_soucastky", "AD844"}, {"Sirka_pasma", 60.0}, {"Rychlost_prebehu", 2000.0},
                       {"Napajeci_napeti", 15.0}, {"Rin_neinv", 10000.0}, {"Rin_inv", 50.0}, {"Popis", ""},
                       {"Sym", "a"}, {"Nesym", "a"}}
        << QList<int>{1} << QStringList{"60", "2000", "15", "10000", "50"} << QStringList{"CheckBox1", "CheckBox2"}
        << ""
        << QVariantMap{{"Sirka_pasma", 60.0}, {"Rychlost_prebehu", 2000.0}, {"Napajeci_napeti", 15.0},
                       {"Rin_neinv", 10000.0}, {"Rin_inv", 50.0}, {"Popis", ""}, {"Sym", a}, {"Nesym", a}};
    // Of the negative numbers here only -10 gives an empty box; -15.5 is shown as "-15,5". The
    // empty Sym value comes back from the save as a space.
    QTest::newRow("TA")
        << "TA"
        << QVariantMap{{"Nazev_soucastky", "CA3080"}, {"Sirka_pasma", 2.0}, {"Vstupni_odpor", 26.0},
                       {"Vystupni_odpor", 15.0}, {"Vystupni_proud", -10.0}, {"Napajeci_napeti", -15.5},
                       {"Popis", description}, {"Sym", ""}, {"Nesym", "a"}}
        << QList<int>{1} << QStringList{"2", "26", "15", "", "-15,5"} << QStringList{"CheckBox2"} << ""
        << QVariantMap{{"Sirka_pasma", 2.0}, {"Vstupni_odpor", 26.0}, {"Vystupni_odpor", 15.0},
                       {"Vystupni_proud", -10.0}, {"Napajeci_napeti", -15.5}, {"Popis", description},
                       {"Sym", no}, {"Nesym", a}};
}

// Loads a stored part, compares each widget with the row's expectations, then saves without
// editing and compares the stored row with `saved`.
void TestChangeDialogs::loadAndSaveRoundTrip()
{
    QFETCH(QString, code);
    QFETCH(QVariantMap, stored);
    QFETCH(QList<int>, mainSelection);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, ticked);
    QFETCH(QString, comboText);
    QFETCH(QVariantMap, saved);
    const Category &c = category(code);
    const QString name = stored.value(NameColumn).toString();
    App app;
    app.db.add(c, stored);
    app.start();
    // The part has to be listed before openOn() can select it, so the main window's selectors are
    // set to match it first.
    setMainSelection(app, c, mainSelection);
    ChangeDialog *dialog = openOn(app, c, name);

    QCOMPARE(child<QLineEdit>(dialog, edit(c, 1))->text(), name);
    // Box 1 holds the name, so parameter i, counted from 0, is in box i + 2.
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(child<QLineEdit>(dialog, edit(c, i + 2))->text(), boxes[i]);
    QCOMPARE(child<QPlainTextEdit>(dialog, memoName(c))->toPlainText(), stored.value(DescriptionColumn).toString());
    for (const auto &[column, box] : flagBoxes(c))
        QCOMPARE(child<QCheckBox>(dialog, box)->isChecked(), ticked.contains(box));
    if (!comboText.isEmpty())
        QCOMPARE(child<QComboBox>(dialog, form(c).changeDialog.comboName)->currentText(), comboText);

    // Gives the main window's memo a different text, so the checks below show both that the save
    // took the dialog's own description and that it left this memo alone.
    app.mainMemo(c)->setPlainText("popis v hlavním okně");
    const QStringList listBefore = app.listed(c);
    QCOMPARE(press(dialog, saveButton(c)).size(), 0);

    const QList<QVariantMap> rows = app.db.rows(c);
    QCOMPARE(rows.size(), 1);
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        const QVariant value = rows[0].value(it.key());
        // Numbers are compared as doubles and the rest as text, so the type in which the database
        // returns a value does not matter.
        if (it.value().typeId() == QMetaType::Double)
            QCOMPARE(value.toDouble(), it.value().toDouble());
        else
            QCOMPARE(value.toString(), it.value().toString());
    }
    // `saved` has no name entry, so the name is checked separately.
    QCOMPARE(rows[0].value(NameColumn).toString(), name);
    // A save changes nothing in the main window.
    QCOMPARE(app.listed(c), listBefore);
    QCOMPARE(app.mainMemo(c)->toPlainText(), QString("popis v hlavním okně"));
    QVERIFY(dialog->isVisible());
}

// Edits K1 and checks two things: every edited or untouched field has the right stored value, and
// the neighbouring part K2 is exactly as before.
void TestChangeDialogs::editedValuesAreStored()
{
    QFETCH(QString, code);
    const Category &c = category(code);
    App app;
    addListedPart(app, c, "K1", {1, 2, 3, 4, 5});
    addListedPart(app, c, "K2", {6, 7, 8, 9, 10});
    app.start();
    const QMap<QString, QVariantMap> before = app.db.rowsByName(c);
    const QStringList listBefore = app.listed(c);
    ChangeDialog *dialog = openOn(app, c, "K1");

    // An empty box must be stored as -10, and " 3,5 " as 3.5 despite the spaces and the comma. The
    // next parameter is not touched and must keep its 3.
    type(dialog, edit(c, 2), "");
    type(dialog, edit(c, 3), " 3,5 ");
    auto *memo = child<QPlainTextEdit>(dialog, memoName(c));
    memo->clear();
    typeText(memo, "nový popis\ns 'apostrofy'");
    QString lastSubType;
    if (!form(c).changeDialog.comboName.isEmpty()) {
        auto *combo = child<QComboBox>(dialog, form(c).changeDialog.comboName);
        // K1 was stored under the first sub-type, so choosing the last one makes a change that the
        // stored row can show.
        combo->setCurrentIndex(combo->count() - 1);
        lastSubType = combo->currentText();
    }
    // Tick only the first usage flag and the last supply flag.
    QStringList wanted;
    bool usageSeen = false;
    for (const auto &[column, box] : flagBoxes(c)) {
        // OA gets High_speed and Nesym; CFOA and TA have no usage flags and get just Nesym. This
        // satisfies the dialog's own checks for a usage and a supply, without which the save would
        // be refused.
        const bool tick = (column.group == FlagGroup::Usage && !usageSeen) || column.name == "Nesym";
        // Must follow the line above: setting it earlier would leave even the first usage flag
        // unticked.
        usageSeen = usageSeen || column.group == FlagGroup::Usage;
        child<QCheckBox>(dialog, box)->setChecked(tick);
        if (tick)
            wanted << column.name;
    }

    QCOMPARE(press(dialog, saveButton(c)).size(), 0);

    const QMap<QString, QVariantMap> after = app.db.rowsByName(c);
    // A save must neither add, remove nor rename a part.
    QCOMPARE(after.keys(), before.keys());
    QCOMPARE(after["K2"], before["K2"]);
    const QVariantMap &row = after["K1"];
    QCOMPARE(row.value(NameColumn).toString(), QString("K1"));
    const QList<Column> numbers = c.columnsOf(ColumnKind::Number);
    QCOMPARE(row.value(numbers[0].name).toDouble(), -10.0);
    QCOMPARE(row.value(numbers[1].name).toDouble(), 3.5);
    QCOMPARE(row.value(numbers[2].name).toDouble(), 3.0);
    QCOMPARE(row.value(DescriptionColumn).toString(), QString("nový popis\ns 'apostrofy'"));
    if (const Column *sub = c.subTypeColumn())
        QCOMPARE(row.value(sub->name).toString(), lastSubType);
    for (const Column &flag : c.columnsOf(ColumnKind::Flag))
        QCOMPARE(row.value(flag.name).toString(), wanted.contains(flag.name) ? QString("a") : QString(" "));
    // The main window still lists the part under its old sub-type until it
    // is reloaded.
    QCOMPARE(app.listed(c), listBefore);
}

void TestChangeDialogs::checksInTheirOrder_data()
{
    // The dialog is loaded, its name box emptied, every flag unticked and a
    // parameter changed; each step then changes one thing and presses the
    // save button. An empty message means no box was shown.
    addCodes();
    // Steps and messages run in parallel, and the steps add up because the dialog stays open.
    // savedAt is the index of the first step that saves. For OA the name, a usage (Other) and a
    // supply (Nesym) are given in turn, so step 3 is the first to write.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("savedAt");
    // BT makes no check: its empty name box names no part, which it says.
    QTest::newRow("BT") << "BT" << QStringList{"", "name=K1"} << QStringList{noPart(""), ""} << 1;
    QTest::newRow("UT") << "UT" << QStringList{"", "name=K1"} << QStringList{NameMissing, ""} << 1;
    QTest::newRow("OA") << "OA" << QStringList{"", "name=K1", "tick=CheckBox6", "tick=CheckBox8"}
                        << QStringList{NameMissing, UsageMissing, SupplyMissing, ""} << 3;
    QTest::newRow("CFOA") << "CFOA" << QStringList{"", "name=K1", "tick=CheckBox2"}
                          << QStringList{NameMissing, SupplyMissing, ""} << 2;
    QTest::newRow("TA") << "TA" << QStringList{"", "name=K1", "tick=CheckBox1"}
                        << QStringList{NameMissing, SupplyMissing, ""} << 2;
}

void TestChangeDialogs::checksInTheirOrder()
{
    QFETCH(QString, code);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(int, savedAt);
    const Category &c = category(code);
    App app;
    addListedPart(app, c, "K1", {1, 2, 3, 4, 5});
    app.start();
    const QList<QVariantMap> original = app.db.rows(c);
    ChangeDialog *dialog = openOn(app, c, "K1");
    // Emptying the name and the flags creates the faults that the steps then remove one at a time.
    // The 77 makes it visible in the catalogue whether a press saved.
    type(dialog, edit(c, 1), "");
    type(dialog, edit(c, 2), "77");
    for (QCheckBox *flag : dialog->findChildren<QCheckBox *>())
        flag->setChecked(false);

    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps[i];
        // Both prefixes are five characters long, hence mid(5). An empty step changes nothing and
        // just presses the button.
        if (step.startsWith("name="))
            type(dialog, edit(c, 1), step.mid(5));
        else if (step.startsWith("tick="))
            child<QCheckBox>(dialog, step.mid(5))->setChecked(true);

        const QList<SeenBox> boxes = press(dialog, saveButton(c));

        if (messages[i].isEmpty()) {
            QCOMPARE(boxes.size(), 0);
        } else {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].text, messages[i]);
            QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
            QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        const double stored = app.db.rows(c)[0].value(c.columnsOf(ColumnKind::Number)[0].name).toDouble();
        // With savedAt 2, as for CFOA, the stored value is still 1 after steps 0 and 1 and becomes
        // 77 at step 2.
        QCOMPARE(stored, i >= savedAt ? 77.0 : 1.0);
        // A refused save must leave the whole row untouched, not just the first number.
        if (i < savedAt)
            QCOMPARE(app.db.rows(c), original);
        // A message must not cost the user what was typed, and a save must not clear it either.
        QCOMPARE(child<QLineEdit>(dialog, edit(c, 2))->text(), QString("77"));
    }
}

void TestChangeDialogs::renamedNameBoxChangesNothing()
{
    // The name box names the part to change; a name no part bears changes
    // nothing, and the dialog says so and keeps what the user typed.
    QFETCH(QString, code);
    const Category &c = category(code);
    App app;
    // K1 and k1 differ only in case and are both stored, so a loose comparison of names would have
    // rows to hit by mistake.
    addListedPart(app, c, "K1");
    addListedPart(app, c, "k1");
    app.start();
    const QList<QVariantMap> before = app.db.rows(c);
    ChangeDialog *dialog = openOn(app, c, "K1");
    // "K1 " shows that a trailing space counts, and "<b>K1</b>" that markup is shown as typed,
    // which is why the message's text format is checked too.
    for (const QString &other : {QString("Neexistuje"), QString("K1 "), QString("k1x"), QString("<b>K1</b>")}) {
        type(dialog, edit(c, 1), other);
        type(dialog, edit(c, 2), "5");
        const QList<SeenBox> boxes = press(dialog, saveButton(c));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, noPart(other));
        QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(boxes[0].textFormat, Qt::PlainText);
        QVERIFY(dialog->isVisible());
        QCOMPARE(child<QLineEdit>(dialog, edit(c, 1))->text(), other);
        QCOMPARE(child<QLineEdit>(dialog, edit(c, 2))->text(), QString("5"));
    }
    QCOMPARE(app.db.rows(c), before);
}

void TestChangeDialogs::firstFaultAnswers_data()
{
    // Two faults at once: the dialog's own checks come before the number
    // check, in the dialog's order.
    addCodes();
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("untickFlags");
    QTest::addColumn<QString>("message");
    // Only the start of the number message; the test compares with startsWith(), so the rest,
    // which names the field, is left out.
    const QString badNumber = "Hodnota „dva“ v poli";
    // BT has no check for an empty name, so the bad number answers first, ahead of the message
    // that no part bears the name.
    QTest::newRow("BT: no check, the number") << "BT" << "" << false << badNumber;
    QTest::newRow("UT: name") << "UT" << "" << false << NameMissing;
    // Here name, usage, supply and number are all wrong at once, and the name must win. The next
    // row supplies the name and moves on to the usage.
    QTest::newRow("OA: name") << "OA" << "" << true << NameMissing;
    QTest::newRow("OA: usage") << "OA" << "K1" << true << UsageMissing;
    QTest::newRow("CFOA: supply") << "CFOA" << "K1" << true << SupplyMissing;
    QTest::newRow("TA: name") << "TA" << "" << false << NameMissing;
}

void TestChangeDialogs::firstFaultAnswers()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, untickFlags);
    QFETCH(QString, message);
    const Category &c = category(code);
    App app;
    addListedPart(app, c, "K1");
    app.start();
    const QList<QVariantMap> before = app.db.rows(c);
    ChangeDialog *dialog = openOn(app, c, "K1");
    type(dialog, edit(c, 1), name);
    // "dva" is a word, not a number, so this fault is present in every row alongside those of the
    // name and the flags.
    type(dialog, edit(c, 2), "dva");
    if (untickFlags) {
        for (QCheckBox *flag : dialog->findChildren<QCheckBox *>())
            flag->setChecked(false);
    }

    const QList<SeenBox> boxes = press(dialog, saveButton(c));

    // Exactly one message: the first fault ends the attempt, and the later ones are not reported.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith(message), qPrintable(boxes[0].text));
    QCOMPARE(app.db.rows(c), before);
}

void TestChangeDialogs::badNumberIsRefused()
{
    QFETCH(QString, code);
    const Category &c = category(code);
    const Column last = c.columnsOf(ColumnKind::Number).last();
    // The name takes box 1, so the last of n parameters is in box n + 1. Together with `last`,
    // this ties the box to the label that the message must quote.
    const QString box = edit(c, parameterCount(c) + 1);
    App app;
    addListedPart(app, c, "K1");
    app.start();
    const QList<QVariantMap> before = app.db.rows(c);
    ChangeDialog *dialog = openOn(app, c, "K1");
    // A valid change ahead of the bad one: it must not be stored on its own, as either all the
    // fields are saved or none.
    type(dialog, edit(c, 2), "42");
    type(dialog, box, "deset");

    const QList<SeenBox> boxes = press(dialog, saveButton(c));

    QCOMPARE(boxes.size(), 1);
    const QString field = "„" + last.label() + "“";
    QVERIFY2(boxes[0].text.contains(field) && boxes[0].text.contains("není číslo"), qPrintable(boxes[0].text));
    QCOMPARE(app.db.rows(c), before);
    QCOMPARE(child<QLineEdit>(dialog, box)->text(), QString("deset"));
    QCOMPARE(child<QLineEdit>(dialog, edit(c, 2))->text(), QString("42"));
}

void TestChangeDialogs::unmatchedSubTypeIsKept_data()
{
    addCodes();
    QTest::addColumn<QString>("stored");
    // These values equal no item of the sub-type box; "npn" shows that case matters in the
    // comparison. Only BT and UT appear because this test needs a sub-type column.
    QTest::newRow("BT lower case") << "BT" << "npn";
    QTest::newRow("BT empty") << "BT" << "";
    QTest::newRow("UT unknown") << "UT" << "JFET";
}

void TestChangeDialogs::unmatchedSubTypeIsKept()
{
    QFETCH(QString, code);
    QFETCH(QString, stored);
    const Category &c = category(code);
    const QString subType = c.subTypeColumn()->name;
    App app;
    // Listed by the filter without criteria, which no sub-type narrows.
    const QList<double> probe = code == "BT" ? QList<double>{-99} : QList<double>{99999999};
    app.db.addPart(c, "U1", {stored}, probe);
    app.start();
    app.click(c, "btnTridit" + code);
    QCOMPARE(app.listed(c), QStringList{"U1"});
    ChangeDialog *dialog = openOn(app, c, "U1");
    auto *combo = child<QComboBox>(dialog, form(c).changeDialog.comboName);
    // Index -1 means that nothing is chosen: the dialog must not fall back to the first item for a
    // value it does not know.
    QCOMPARE(combo->currentIndex(), -1);

    // Saving with nothing chosen must keep the stored sub-type. Otherwise, changing just a number
    // would overwrite "JFET".
    QCOMPARE(press(dialog, saveButton(c)).size(), 0);
    QCOMPARE(app.db.rows(c)[0].value(subType).toString(), stored);

    // Once the user does choose an item, it is stored in place of the unknown value.
    combo->setCurrentIndex(1);
    QCOMPARE(press(dialog, saveButton(c)).size(), 0);
    QCOMPARE(app.db.rows(c)[0].value(subType).toString(), combo->itemText(1));
}

void TestChangeDialogs::vanishedPartLoadsEmpty()
{
    QFETCH(QString, code);
    const Category &c = category(code);
    App app;
    addListedPart(app, c, "K1", {1, 2, 3, 4, 5});
    addListedPart(app, c, "K2");
    app.start();
    ChangeDialog *dialog = openOn(app, c, "K1");
    // Hides the dialog so that the next opening loads again. OA keeps its boxes filled here, so
    // for it the later check for empty boxes also covers leftovers of K1.
    QCOMPARE(press(dialog, "btnKonec" + code).size(), 0);
    // Konec does not untick flags, and ticking them all makes sure that loading the vanished part
    // has something to clear.
    for (QCheckBox *flag : dialog->findChildren<QCheckBox *>())
        flag->setChecked(true);
    // Deleted directly in the database after the main window has filled its list, so K2 can still
    // be selected there although its row is gone.
    app.db.exec(QString("DELETE FROM %1 WHERE Nazev_soucastky = 'K2'").arg(c.table));

    openOn(app, c, "K2");

    for (int k = 1; k <= parameterCount(c) + 1; ++k)
        QVERIFY(child<QLineEdit>(dialog, edit(c, k))->text().isEmpty());
    QVERIFY(child<QPlainTextEdit>(dialog, memoName(c))->toPlainText().isEmpty());
    for (QCheckBox *flag : dialog->findChildren<QCheckBox *>())
        QVERIFY(!flag->isChecked());
}

// The field look-ups go to the server together: one that fails (here a
// column renamed away under the dialog) still leaves the fields before it
// with the part's values and those from it on as they were, with the
// engine's message.
void TestChangeDialogs::failedLookupLeavesTheFieldsBefore()
{
    // BT has no flags, which leaves the name, the numbers, the description and the sub-type to
    // look up.
    const Category &c = category("BT");
    App app;
    addListedPart(app, c, "K1", {1, 2, 3, 4, 5});
    addListedPart(app, c, "K2", {6, 7, 8, 9, 10});
    app.start();
    ChangeDialog *dialog = openOn(app, c, "K2");
    // Hides the dialog so that K1 is really loaded below. For BT this also empties the boxes, so
    // K2's values cannot be mistaken for new ones.
    QCOMPARE(press(dialog, "btnKonecBT").size(), 0);
    // Marks the boxes of the third and fourth numbers. The third look-up is the one that will
    // fail, so both marks must survive.
    child<QLineEdit>(dialog, edit(c, 4))->setText("x");
    child<QLineEdit>(dialog, edit(c, 5))->setText("y");
    // Index 2 is the third number, shown in box 4 because the name takes box 1 and the first two
    // numbers take boxes 2 and 3.
    const QString broken = c.columnsOf(ColumnKind::Number)[2].name;
    app.db.exec(QString("ALTER TABLE %1 RENAME COLUMN %2 TO Prejmenovano").arg(c.table, broken));

    // Has to exist before the dialog is opened, since the message appears during the load.
    BoxRecorder boxes;
    openOn(app, c, "K1");

    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY2(boxes.texts().first().contains(broken, Qt::CaseInsensitive), qPrintable(boxes.texts().first()));
    const QStringList shown{child<QLineEdit>(dialog, edit(c, 1))->text(), child<QLineEdit>(dialog, edit(c, 2))->text(),
                            child<QLineEdit>(dialog, edit(c, 3))->text(), child<QLineEdit>(dialog, edit(c, 4))->text(),
                            child<QLineEdit>(dialog, edit(c, 5))->text()};
    // Name, 1 and 2 come from K1; from the failing field on, the marks remain.
    QCOMPARE(shown, (QStringList{"K1", "1", "2", "x", "y"}));
    app.db.exec(QString("ALTER TABLE %1 RENAME COLUMN Prejmenovano TO %2").arg(c.table, broken));
}

void TestChangeDialogs::showKonecAndClose_data()
{
    addCodes();
    QTest::addColumn<bool>("emptiesBoxes");
    QTest::addColumn<bool>("hidesFirst");
    // emptiesBoxes tells whether Konec clears the text boxes and the memo, hidesFirst whether the
    // dialog is already hidden when that happens. OA clears nothing, so the test does not look at
    // its second value.
    QTest::newRow("BT") << "BT" << true << false;
    QTest::newRow("UT") << "UT" << true << false;
    QTest::newRow("OA") << "OA" << false << false;
    QTest::newRow("CFOA") << "CFOA" << true << true;
    QTest::newRow("TA") << "TA" << true << true;
}

// Follows one dialog through its openings and closings: no selection, K1, a second press while
// open, Konec, no selection again, the close button, and K2. The widget pointers are fetched once
// because the same dialog object is reused throughout.
void TestChangeDialogs::showKonecAndClose()
{
    QFETCH(QString, code);
    QFETCH(bool, emptiesBoxes);
    QFETCH(bool, hidesFirst);
    const Category &c = category(code);
    App app;
    addListedPart(app, c, "K1", {1, 2, 3, 4, 5});
    addListedPart(app, c, "K2", {6, 7, 8, 9, 10});
    app.start();
    ChangeDialog *dialog = app.changeDialog(c);
    auto *nameBox = child<QLineEdit>(dialog, edit(c, 1));
    auto *memo = child<QPlainTextEdit>(dialog, memoName(c));
    const QList<QCheckBox *> flags = dialog->findChildren<QCheckBox *>();
    QComboBox *combo =
        form(c).changeDialog.comboName.isEmpty() ? nullptr : child<QComboBox>(dialog, form(c).changeDialog.comboName);

    // No name selected: only the memo is emptied.
    app.pressChange(c);
    QVERIFY(dialog->isVisible());
    QVERIFY(nameBox->text().isEmpty());
    typeText(memo, "x");
    // Needed before the next opening, since a visible dialog would not load K1.
    dialog->close();

    openOn(app, c, "K1");
    QCOMPARE(nameBox->text(), QString("K1"));
    QCOMPARE(memo->toPlainText(), QString("popis K1"));

    // Pressing "Změnit" again while open does not reload, even for another name.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    typeText(memo, " upraveno");
    app.select(c, "K2");
    app.pressChange(c);
    QCOMPARE(nameBox->text(), QString("K1"));
    QCOMPARE(memo->toPlainText(), QString("popis K1 upraveno"));

    // Set after loading, which would have overwritten them, so that the checks below can tell that
    // Konec leaves flags and sub-type alone.
    for (QCheckBox *flag : flags)
        flag->setChecked(true);
    if (combo)
        combo->setCurrentIndex(1);
    // Stays without a value if the name box does not change, as with OA. Otherwise it holds
    // whether the dialog was visible at the moment the box was emptied: true for BT and UT, false
    // for CFOA and TA.
    std::optional<bool> visibleWhenEmptied;
    connect(nameBox, &QLineEdit::textChanged, dialog, [&] { visibleWhenEmptied = dialog->isVisible(); });
    const QList<QVariantMap> before = app.db.rows(c);
    QCOMPARE(press(dialog, "btnKonec" + code).size(), 0);
    // Ends the recording, because later steps change the name box again.
    disconnect(nameBox, nullptr, dialog, nullptr);

    QVERIFY(!dialog->isVisible());
    // Konec discards the edits: the memo text and the ticked flags must not reach the catalogue.
    QCOMPARE(app.db.rows(c), before);
    QCOMPARE(visibleWhenEmptied.has_value(), emptiesBoxes);
    if (emptiesBoxes)
        QCOMPARE(*visibleWhenEmptied, !hidesFirst);
    for (int k = 1; k <= parameterCount(c) + 1; ++k)
        QCOMPARE(child<QLineEdit>(dialog, edit(c, k))->text().isEmpty(), emptiesBoxes);
    QCOMPARE(memo->toPlainText().isEmpty(), emptiesBoxes);
    for (QCheckBox *flag : flags)
        QVERIFY(flag->isChecked());
    if (combo)
        QCOMPARE(combo->currentIndex(), 1);

    // Shown again with no name selected: everything as Konec left it but the memo.
    app.click(c, "btnNacti" + code);
    // Reloading the list drops its selection, which is the precondition for opening the dialog
    // without a name.
    QCOMPARE(app.tab(c)->selectedIndex(), -1);
    app.pressChange(c);
    QCOMPARE(nameBox->text(), emptiesBoxes ? QString() : QString("K1"));
    // "1" is K1's first number, still there for OA, whose boxes Konec does not empty.
    QCOMPARE(child<QLineEdit>(dialog, edit(c, 2))->text(), emptiesBoxes ? QString() : QString("1"));
    QVERIFY(memo->toPlainText().isEmpty());
    for (QCheckBox *flag : flags)
        QVERIFY(flag->isChecked());

    // The title bar's close button hides and empties nothing.
    type(dialog, edit(c, 1), "Z9");
    typeText(memo, "jiný");
    dialog->close();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(nameBox->text(), QString("Z9"));
    QCOMPARE(memo->toPlainText(), QString("jiný"));

    // The next opening with a name selected loads it over everything.
    openOn(app, c, "K2");
    QCOMPARE(nameBox->text(), QString("K2"));
    QCOMPARE(child<QLineEdit>(dialog, edit(c, 2))->text(), QString("6"));
    QCOMPARE(memo->toPlainText(), QString("popis K2"));
    // Covers the whole sequence: no opening, closing or Konec has written to the catalogue.
    QCOMPARE(app.db.rows(c), before);
}

void TestChangeDialogs::loadsTheNameItIsGiven()
{
    // The dialog alone, with no main window: it loads the name it is opened
    // for, and only when it goes from hidden to visible.
    const Category &ut = category("UT");
    TestCatalogue db;
    db.addPart(ut, "J1", {"N-FET"}, {25, 0.05, 0.3}, "první");
    db.addPart(ut, "J2", {"P-FET"}, {40, 0.01, 0.2}, "druhý");
    Catalogue catalogue(db.config());
    // Declared after the catalogue it works on, so it is also destroyed before it.
    ChangeDialog dialog(ut, catalogue);
    auto *name = child<QLineEdit>(&dialog, "Edit1UT");
    auto *memo = child<QPlainTextEdit>(&dialog, "Memo1UT");

    dialog.openFor(QString("J1"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(name->text(), QString("J1"));
    QCOMPARE(memo->toPlainText(), QString("první"));

    dialog.openFor(QString("J2"));  // already open: only raised
    QCOMPARE(name->text(), QString("J1"));

    // openFor() on a visible dialog would just raise it again, so each new load below starts from
    // a hidden one.
    dialog.hide();
    dialog.openFor(std::nullopt);  // nothing selected: the memo is emptied, the rest kept
    QCOMPARE(name->text(), QString("J1"));
    QVERIFY(memo->toPlainText().isEmpty());

    dialog.hide();
    dialog.openFor(QString("J2"));
    QCOMPARE(name->text(), QString("J2"));
    // The sub-type is loaded along with the name; J1 was stored as "N-FET", so this value can only
    // come from J2.
    QCOMPARE(child<QComboBox>(&dialog, "ComboBox1ZmenUT")->currentText(), QString("P-FET"));
}

// Supplies main() with the application object the widgets need. The .moc include below belongs
// after the class, because it holds the generated code for the Q_OBJECT class defined in this
// source.
QTEST_MAIN(TestChangeDialogs)
#include "categoryform.h"
#include "tst_changedialogs.moc"
