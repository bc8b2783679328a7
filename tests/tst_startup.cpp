/*
 * Starts the program's windows over small test catalogues and checks what a user meets first: the
 * initial lists, the controls with their names and captions, the spinners, the menu, the Tab
 * order, the Alt letters and the titles. Tests of the start itself go through startUp(), which
 * opens the tables, fills the windows and returns an exit code; the others build a MainWindow or
 * the whole set with Windows::create() and look at it directly. Each test makes its own
 * TestCatalogue, so dropping a table in one does not reach the next. Widgets are found by object
 * name, mostly a fixed stem with a number from 1 or a category code. The application object is the
 * one thing they share, set up once in initTestCase().
 */
#include "adddialog.h"
#include "catalogue.h"
#include "categoryform.h"
#include "categorytab.h"
#include "changedialog.h"
#include "componentdialog.h"
#include "mainwindow.h"
#include "namelist.h"
#include "messageboxes.h"
#include "testcatalogue.h"
#include "updown.h"
#include "windows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace partanex;
using partanex::test::TestCatalogue;

namespace {

// Takes the list box's number, 1 to 5 in tab order, and reads the names from the model behind the
// view. The list must exist, as nothing here checks for null.
QStringList listed(MainWindow &w, int tab)
{
    auto *list = w.findChild<QListView *>(QStringLiteral("DBListBox%1").arg(tab));
    auto *model = qobject_cast<NameList *>(list->model());
    return model->stringList();
}

// Parts for every initial sub-type, and one for another sub-type each.
void fillInitialSubTypes(TestCatalogue &db)
{
    // In each pair the first part fits the selectors' starting choice and the second does not. For
    // OA both selectors count: TL071 has High_Zin and Sym, while LM358 with Low_power and Nesym
    // misses both.
    db.addPart(category("BT"), "BC547", {"NPN"});
    db.addPart(category("BT"), "BC557", {"PNP"});
    db.addPart(category("UT"), "J310", {"N-FET"});
    db.addPart(category("UT"), "IRF9540", {"P-MOSFET"});
    db.addPart(category("OA"), "TL071", {"High_Zin", "Sym"});
    db.addPart(category("OA"), "LM358", {"Low_power", "Nesym"});
    db.addPart(category("CFOA"), "AD844", {"Sym"});
    db.addPart(category("CFOA"), "CFOA-NESYM", {"Nesym"});
    db.addPart(category("TA"), "LM13700", {"Sym"});
    db.addPart(category("TA"), "TA-NESYM", {"Nesym"});
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsInOrderWithInitialLists();
    void mainWindowControls_data();
    void mainWindowControls();
    void selectorsAndMenu();
    void spinners_data();
    void spinners();
    void emptyTables();
    void missingTableStopsStartUp();
    void failingListStatementInFormCreate();
    void closingForm1EndsTheProgram();
    void tabFollowsTheLayout();
    void mnemonicsDoNotClash();
    void mainWindowKeepsItsControlsInView();
    void titlesCarryTheProgramNameOnce();
};

// Runs once before the other tests. The window titles and message box captions checked below
// depend on the application name set up here.
void TestStartup::initTestCase()
{
    setUpApplication(*qApp);
}

void TestStartup::windowsInOrderWithInitialLists()
{
    TestCatalogue db;
    fillInitialSubTypes(db);
    // The catalogue is declared before the windows built on it, so on leaving the function the
    // windows are destroyed first.
    Catalogue catalogue(db.config());
    std::unique_ptr<Windows> windows;
    QCOMPARE(startUp(catalogue, windows), 0);
    MainWindow &w = *windows->form1;
    QCOMPARE(w.objectName(), QStringLiteral("Form1"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Partanex"));
    QVERIFY(w.isVisible());
    QCOMPARE(w.findChild<QTabWidget *>("PageControl1")->currentIndex(), 0);

    // The names are collected in the order of the two lists, which is the category order BT, UT,
    // OA, CFOA, TA. Tests that pick a dialog by index rely on it: changeDialogs[4] is the one for
    // TA.
    QStringList addNames, changeNames;
    for (AddDialog *d : windows->addDialogs) {
        addNames << d->objectName();
        QVERIFY(!d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Nová součástka"));
    }
    for (ChangeDialog *d : windows->changeDialogs) {
        changeNames << d->objectName();
        QVERIFY(!d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Změnit součástku"));
    }
    QCOMPARE(addNames, (QStringList{"frmPridejBT", "frmPridejUT", "frmPridejOA", "frmPridejCFOA", "frmPridejTA"}));
    QCOMPARE(changeNames, (QStringList{"frmZmenitBT", "Form2", "frmZmenitOA", "frmZmenitCFOA", "frmZmenitTA"}));

    // The fixture has two parts in each table, and only the one matching the initial selectors may
    // be listed: BC547 is NPN and shows, BC557 is PNP and does not.
    QCOMPARE(listed(w, 1), QStringList{"BC547"});
    QCOMPARE(listed(w, 2), QStringList{"J310"});
    QCOMPARE(listed(w, 3), QStringList{"TL071"});
    QCOMPARE(listed(w, 4), QStringList{"AD844"});
    QCOMPARE(listed(w, 5), QStringList{"LM13700"});
    // Filling a list must not select its first row, and with nothing selected the description
    // stays empty.
    for (int i = 1; i <= 5; ++i) {
        QVERIFY(w.findChild<QListView *>(QStringLiteral("DBListBox%1").arg(i))->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(w.findChild<QPlainTextEdit *>(QStringLiteral("Memo%1").arg(i))->toPlainText().isEmpty());
    }

    // The main window's buttons show the dialogs without blocking.
    w.findChild<QPushButton *>("btnPridatBT")->click();
    QVERIFY(windows->addDialogs[0]->isVisible());
    QVERIFY(!windows->addDialogs[0]->isModal());
    w.findChild<QPushButton *>("btnZmenitTA")->click();
    QVERIFY(windows->changeDialogs[4]->isVisible());
}

void TestStartup::mainWindowControls_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("addButton");
    QTest::addColumn<QString>("addCaption");
    // The names and captions are expected exactly as they stand, with the space at the end of
    // "Přidat " and with btnPridatBT where the other tabs have btnPridej.
    QTest::newRow("BT") << "BT" << 1
                        << QStringList{"Uce max[V]:", "ft[MHz]:", "Ic max[A]:", "P tot[W]:", "Beta[-]:"}
                        << "btnPridatBT" << "Přidat ";
    QTest::newRow("UT") << "UT" << 2 << QStringList{"Uds[V]:", "Id[A]:", "Ptot[W]:"} << "btnPridejUT" << "Přidat";
    QTest::newRow("OA") << "OA" << 3
                        << QStringList{"Au[dB]:", "GBW[MHz]:", "SR[V/us]:", "Ucc[V]:", "Icc[mA]:"}
                        << "btnPridejOA" << "Přidat";
    QTest::newRow("CFOA") << "CFOA" << 4
                          << QStringList{"BW[MHz]:", "SR[V/us]:", "Ucc[V]:", "Rin+[kOhm]:", "Rin-[Ohm]:"}
                          << "btnPridejCFOA" << "Přidat";
    QTest::newRow("TA") << "TA" << 5
                        << QStringList{"GBW[MHz]:", "Rin[kOhm]:", "Rout[MOhm]:", "Iout[mA]:", "Ucc[V]:"}
                        << "btnPridejTA" << "Přidat";
}

void TestStartup::mainWindowControls()
{
    QFETCH(QString, code);
    QFETCH(int, tab);
    QFETCH(QStringList, captions);
    QFETCH(QString, addButton);
    QFETCH(QString, addCaption);
    TestCatalogue db;
    Catalogue catalogue(db.config());
    // The window is made directly, without startUp() or formCreate(), so what is checked comes
    // from its constructor alone.
    MainWindow w(catalogue, db.folder());
    QWidget *page = w.findChild<QWidget *>(QStringLiteral("TabSheet%1").arg(tab));
    QVERIFY(page);
    auto *pages = w.findChild<QTabWidget *>("PageControl1");
    // Object names count the tabs from 1, the tab widget from 0.
    QCOMPARE(pages->indexOf(page), tab - 1);

    auto *group = page->findChild<QGroupBox *>();
    QCOMPARE(group->title(), QStringLiteral("Parametry třídění:"));
    QStringList labels;
    for (QLabel *l : group->findChildren<QLabel *>())
        labels << l->text();
    QVERIFY(labels.contains("Od:") && labels.contains("Do:"));
    // Filter row k owns the boxes 2k-1 and 2k and the tick k: row 3 of BT is Edit5BT, Edit6BT and
    // CheckBox3BT.
    for (int k = 1; k <= captions.size(); ++k) {
        QVERIFY2(labels.contains(captions[k - 1]), qPrintable(captions[k - 1]));
        for (int box : {2 * k - 1, 2 * k}) {
            auto *edit = page->findChild<QLineEdit *>(QStringLiteral("Edit%1%2").arg(box).arg(code));
            QVERIFY2(edit, qPrintable(QStringLiteral("Edit%1%2").arg(box).arg(code)));
            QCOMPARE(edit->text(), QStringLiteral("0"));
            QVERIFY(!edit->isReadOnly());
        }
        auto *check = page->findChild<QCheckBox *>(QStringLiteral("CheckBox%1%2").arg(k).arg(code));
        QVERIFY(check);
        QVERIFY(!check->isChecked());
        QVERIFY(check->text().isEmpty());
    }
    // There must be no box beyond the last row: with the three captions of UT, Edit7UT must not
    // exist.
    QVERIFY(!page->findChild<QLineEdit *>(QStringLiteral("Edit%1%2").arg(2 * captions.size() + 1).arg(code)));

    QVERIFY(page->findChild<QListView *>(QStringLiteral("DBListBox%1").arg(tab)));
    auto *memo = page->findChild<QPlainTextEdit *>(QStringLiteral("Memo%1").arg(tab));
    QVERIFY(memo && memo->isReadOnly());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    auto *popis = page->findChild<QCheckBox *>(QStringLiteral("CheckBoxPopis") + code);
    QCOMPARE(popis->text(), QStringLiteral("Popis:"));
    QVERIFY(!popis->isChecked());

    const QList<QPair<QString, QString>> buttons{{addButton, addCaption},
                                                 {"btnSmaz" + code, "Smazat"},
                                                 {"btnZmenit" + code, "Změnit"},
                                                 {"btnTridit" + code, "Třídit"},
                                                 {"btnNacti" + code, "Načíst"},
                                                 {"btnZobrazPdf" + code, "Datasheet"}};
    for (const auto &[name, caption] : buttons) {
        auto *b = page->findChild<QPushButton *>(name);
        QVERIFY2(b, qPrintable(name));
        QCOMPARE(b->text(), caption);
    }
}

void TestStartup::selectorsAndMenu()
{
    TestCatalogue db;
    Catalogue catalogue(db.config());
    MainWindow w(catalogue, db.folder());
    // Each entry holds the combo box's name, its items in order and the item chosen at the start.
    // The start is not always the first item: High_Zin is the fifth of six.
    const QList<std::tuple<QString, QStringList, QString>> selectors{
        {"ComboBox1BT", {"NPN", "PNP"}, "NPN"},
        {"ComboBox1UT", {"N-FET", "P-FET", "N-MOSFET", "P-MOSFET"}, "N-FET"},
        {"ComboBox1OA", {"High_speed", "Hi_accuracy", "Low_noise", "Low_power", "High_Zin", "Other"}, "High_Zin"},
        {"ComboBox2OA", {"Sym", "Nesym"}, "Sym"},
        {"ComboBox1CFOA", {"Sym", "Nesym"}, "Sym"},
        {"ComboBox1TA", {"Sym", "Nesym"}, "Sym"}};
    for (const auto &[name, items, initial] : selectors) {
        auto *combo = w.findChild<QComboBox *>(name);
        QVERIFY2(combo, qPrintable(name));
        QVERIFY(!combo->isEditable());
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        QCOMPARE(texts, items);
        QCOMPARE(combo->currentText(), initial);
    }

    QCOMPARE(w.menuBar()->objectName(), QStringLiteral("MainMenu1"));
    auto *help = w.findChild<QMenu *>("Napoveda");
    QCOMPARE(help->title(), QStringLiteral("&Nápověda"));
    auto *parameters = w.findChild<QMenu *>("Popis_parametru");
    QCOMPARE(parameters->title(), QStringLiteral("Popis parametrů"));
    QStringList items;
    // Joining name and text lets one comparison check both, together with the order of the menu.
    for (QAction *a : parameters->actions())
        items << a->objectName() + "=" + a->text();
    QCOMPARE(items, (QStringList{"BT_napoveda=Bipolární tranzistory", "UT_napoveda=Unipolární tranzistory",
                                 "OA_napoveda=Operační zesilovače", "CFOA_napoveda=CFOA",
                                 "TA_napoveda=Transadmitanční zesilovače"}));
}

void TestStartup::spinners_data()
{
    QTest::addColumn<QString>("code");
    // Lists the filter rows, counted from 1, whose spinners step by ten; the others step by one.
    // For BT, 2 and 5 stand for the boxes Edit3BT, Edit4BT, Edit9BT and Edit10BT.
    QTest::addColumn<QList<int>>("stepsOfTen");
    QTest::newRow("BT") << "BT" << QList<int>{2, 5};
    QTest::newRow("UT") << "UT" << QList<int>{2};
    QTest::newRow("OA") << "OA" << QList<int>{1, 2, 3, 5};
    QTest::newRow("CFOA") << "CFOA" << QList<int>{1, 2, 4};
    QTest::newRow("TA") << "TA" << QList<int>{1};
}

// Walks through both boxes of each filter row and clicks the spinner's own buttons, so the step,
// the limits 0 and 100 and the link between spinner and box are tested together.
void TestStartup::spinners()
{
    QFETCH(QString, code);
    QFETCH(QList<int>, stepsOfTen);
    TestCatalogue db;
    Catalogue catalogue(db.config());
    MainWindow w(catalogue, db.folder());
    const int rows = int(category(code).filterRows().size());
    for (int k = 1; k <= rows; ++k) {
        const int step = stepsOfTen.contains(k) ? 10 : 1;
        for (int box : {2 * k - 1, 2 * k}) {
            auto *edit = w.findChild<QLineEdit *>(QStringLiteral("Edit%1%2").arg(box).arg(code));
            auto *spinner = w.findChild<UpDown *>(QStringLiteral("UpDown%1%2").arg(box).arg(code));
            QVERIFY(spinner);
            QCOMPARE(spinner->singleStep(), step);
            auto *up = spinner->findChild<QToolButton *>("up");
            auto *down = spinner->findChild<QToolButton *>("down");

            // Down at 0 stays at "0".
            down->click();
            QCOMPARE(edit->text(), QStringLiteral("0"));
            // Up all the way: 0, step, 2*step ... 100, and no wrap past 100.
            QStringList seen{edit->text()};
            // Two clicks more than needed to reach the top. With step 10 that makes 12 clicks and
            // 13 recorded texts: entry 10 is "100", and the last must still be "100" and not have
            // wrapped to 0.
            for (int i = 0; i < 100 / step + 2; ++i) {
                up->click();
                seen << edit->text();
            }
            QCOMPARE(seen.at(1), QString::number(step));
            QCOMPARE(seen.at(100 / step), QStringLiteral("100"));
            QCOMPARE(seen.last(), QStringLiteral("100"));
            // Stepping down from the top gives 90 or 99, so the surplus clicks above were not
            // stored up beyond 100.
            down->click();
            QCOMPARE(edit->text(), QString::number(100 - step));

            // Typed text is kept, and a typed whole number is where stepping starts.
            edit->setText("42");
            up->click();
            QCOMPARE(edit->text(), QString::number(42 + step));
            // A decimal comma makes this no whole number, yet setting it must not make the spinner
            // rewrite the box.
            edit->setText("2,5");
            QCOMPARE(edit->text(), QStringLiteral("2,5"));
            // 250 lies above the range, so a step up lands on the limit of 100 and not on 250 plus
            // the step.
            edit->setText("250");
            up->click();
            QCOMPARE(edit->text(), QStringLiteral("100"));
        }
    }
}

void TestStartup::emptyTables()
{
    TestCatalogue db;
    Catalogue catalogue(db.config());
    std::unique_ptr<Windows> windows;
    // Has to exist before startUp(), as a box shown during the start would otherwise go
    // unrecorded.
    test::BoxRecorder boxes;
    QCOMPARE(startUp(catalogue, windows), 0);
    QVERIFY(boxes.boxes().isEmpty());
    for (int i = 1; i <= 5; ++i)
        QVERIFY(listed(*windows->form1, i).isEmpty());
}

void TestStartup::missingTableStopsStartUp()
{
    TestCatalogue db;
    fillInitialSubTypes(db);
    // Dropped before the catalogue opens its tables, so the start fails before a window is handed
    // over. Compare failingListStatementInFormCreate(), where the table goes missing later.
    db.dropTable(category("BT"));
    Catalogue catalogue(db.config());
    std::unique_ptr<Windows> windows;
    // The answer is arranged before startUp(), because the message box holds up the caller until
    // somebody presses OK.
    auto seen = test::answerNextBox(QMessageBox::Ok);
    QCOMPARE(startUp(catalogue, windows), 1);
    // A failed start returns 1 and leaves the pointer empty, so the caller has no half-made set of
    // windows to deal with.
    QVERIFY(!windows);
    QVERIFY(seen->shown);
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->title, QStringLiteral("Partanex"));
    QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(seen->text.contains(QStringLiteral("Bipolarni_tranzistory")), qPrintable(seen->text));
    // No window of the program may remain on screen; a message box is the one kind of visible
    // top-level widget tolerated.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || qobject_cast<QMessageBox *>(w), qPrintable(w->objectName()));
}

void TestStartup::failingListStatementInFormCreate()
{
    TestCatalogue db;
    fillInitialSubTypes(db);
    Catalogue catalogue(db.config());
    // All five tables are still there, so opening succeeds, and the failure can only come from a
    // later statement.
    catalogue.openTables();
    // The OA table goes missing after the tables were opened: its list
    // statement fails in the middle of the five refreshes.
    db.dropTable(category("OA"));
    MainWindow w(catalogue, db.folder());
    auto seen = test::answerNextBox(QMessageBox::Ok);
    // The constructor leaves the lists empty; formCreate() fills them, one category after another.
    w.formCreate();
    QVERIFY(seen->shown);
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QVERIFY2(seen->text.contains(QStringLiteral("Operacni_zesilovace")), qPrintable(seen->text));
    // BT and UT come before OA and are filled. The fixture also has parts for CFOA and TA, so
    // their empty lists show that the refreshes stopped at the failure and did not skip over it.
    QCOMPARE(listed(w, 1), QStringList{"BC547"});
    QCOMPARE(listed(w, 2), QStringList{"J310"});
    QVERIFY(listed(w, 3).isEmpty());
    QVERIFY(listed(w, 4).isEmpty());
    QVERIFY(listed(w, 5).isEmpty());
}

void TestStartup::closingForm1EndsTheProgram()
{
    TestCatalogue db;
    fillInitialSubTypes(db);
    Catalogue catalogue(db.config());
    // Windows::create() makes the windows without showing the main one, so it is shown by hand
    // below.
    std::unique_ptr<Windows> windows = Windows::create(catalogue);
    MainWindow *form1 = windows->form1.get();
    form1->show();

    // The message loop runs as in the program; each step comes from it.
    QStringList steps;
    bool timedOut = false;
    // A timer of 0 ms fires once the message loop is running, so the clicks happen inside exec()
    // as they do in the program.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(form1->findChild<QPushButton *>("btnPridatBT"), Qt::LeftButton);
        // The page has to be switched before its buttons are clicked, since those on a page not
        // shown cannot take a mouse click.
        form1->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
        QTest::mouseClick(form1->findChild<QPushButton *>("btnZmenitUT"), Qt::LeftButton);
        form1->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(2);
        QTest::mouseClick(form1->findChild<QPushButton *>("btnPridejOA"), Qt::LeftButton);
        // A visible dialog prints as 1, so "open: 1 1 1" means that all three are open at once and
        // none has blocked the next.
        steps << QString("open: %1 %2 %3")
                     .arg(windows->addDialogs[0]->isVisible())
                     .arg(windows->changeDialogs[1]->isVisible())
                     .arg(windows->addDialogs[2]->isVisible());
        // A dialog's Konec and its close button do not end the program.
        QTest::mouseClick(windows->addDialogs[2]->findChild<QPushButton *>("btnKonecOA"), Qt::LeftButton);
        windows->addDialogs[0]->close();
        // The 200 ms give the loop time to end if closing the dialogs had wrongly asked for it. In
        // that case "still running" would never be added and the comparison of the steps would
        // fail.
        QTimer::singleShot(200, [&] {
            steps << "still running";
            form1->close();
        });
    });
    QTimer::singleShot(20000, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });

    // exec() returns 0 when closing the main window ends the loop. The twenty-second timer ends it
    // with 1, so a program that does not quit fails the test and does not hang it.
    const int exitCode = QCoreApplication::exec();

    QCOMPARE(timedOut, false);
    QCOMPARE(exitCode, 0);
    QCOMPARE(steps, (QStringList{"open: 1 1 1", "still running"}));
}

namespace {

// A widget that hands its focus to another (a spin box to its editor) is no
// stop of its own; Tab stops at the editor instead, which stands for it.
bool takesTab(const QWidget *w)
{
    // The policy is a set of bits, so it is masked and not compared: a strong focus policy
    // contains the Tab bit too. isVisibleTo() asks whether the widget would show once its window
    // does, which lets dialogs be examined without showing them.
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window()) && !w->focusProxy();
}

QString stopName(const QWidget *w)
{
    const QWidget *owner = w->parentWidget();
    // If the parent passes its focus on to this widget, the parent's name is given, since that is
    // the name the expected lists use. Otherwise the widget stands under its own name.
    return owner && owner->focusProxy() == w ? owner->objectName() : w->objectName();
}

// The names of the widgets Tab visits under `root`, from `first` on, in the
// order Tab visits them.
QStringList tabChain(QWidget *root, QWidget *first)
{
    // The focus chain is a ring through the whole window, so widgets outside `root` are passed
    // over and the walk ends when it is back at the start. `first` must not be null and is itself
    // visited first.
    QStringList names;
    QWidget *w = first;
    do {
        if (takesTab(w) && root->isAncestorOf(w))
            names << stopName(w);
        w = w->nextInFocusChain();
    } while (w != first);
    return names;
}

// The names in `expected` that take Tab, in order.
QStringList focusable(QWidget *root, const QStringList &expected)
{
    // Filters the expected names by the same rule as tabChain(), so the two lists differ only
    // where the order does. A name with no widget under `root` is dropped. For a widget with a
    // focus proxy the proxy is tested but the name asked for is kept, which agrees with
    // stopName().
    QStringList names;
    for (const QString &name : expected) {
        auto *w = root->findChild<QWidget *>(name);
        if (w && w->focusProxy())
            w = w->focusProxy();
        if (w && takesTab(w))
            names << name;
    }
    return names;
}

} // namespace

void TestStartup::tabFollowsTheLayout()
{
    TestCatalogue db;
    Catalogue catalogue(db.config());
    std::unique_ptr<Windows> windows = Windows::create(catalogue);
    windows->form1->show();
    for (const Category &c : categories()) {
        // A tab: each filter row as it reads (From, its tick, To), the
        // selectors, the tolerance, the list, "Popis:", the description, then the buttons
        // row by row.
        QWidget *tab = windows->form1->findChild<QWidget *>(QString("TabSheet%1").arg(c.index() + 1));
        QStringList expected;
        // Row 2 of BT, for example, adds Edit3BT, CheckBox2BT and Edit4BT.
        for (int k = 1; k <= c.filterRows().size(); ++k)
            expected << QString("Edit%1%2").arg(2 * k - 1).arg(c.code) << QString("CheckBox%1%2").arg(k).arg(c.code)
                     << QString("Edit%1%2").arg(2 * k).arg(c.code);
        for (const SelectorForm &s : form(c).selectors)
            expected << s.objectName;
        expected << "chkVsechnyTypy" + c.code << "spnTolerance" + c.code;
        const QString n = QString::number(c.index() + 1);
        expected << "DBListBox" + n << "CheckBoxPopis" + c.code << "Memo" + n;
        // findChildren() follows the object tree and not the screen, so the buttons are sorted by
        // where they stand.
        QList<QPushButton *> buttons = tab->findChildren<QPushButton *>();
        std::sort(buttons.begin(), buttons.end(), [tab](QPushButton *a, QPushButton *b) {
            // Buttons may sit in different containers, whose own coordinates cannot be compared;
            // both corners are mapped to the tab first.
            const QPoint pa = a->mapTo(tab, QPoint()), pb = b->mapTo(tab, QPoint());
            // Top to bottom, then left to right. Two buttons count as one row only if their top
            // edges have exactly the same y.
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        for (QPushButton *b : buttons)
            expected << b->objectName();
        QCOMPARE(tabChain(tab, tab->findChild<QWidget *>("Edit1" + c.code)), focusable(tab, expected));
    }
    for (ComponentDialog *dialog : windows->dialogs()) {
        // A dialog: the boxes top to bottom, the description, the sub-type or
        // the flags, then its two buttons.
        const Category &c = dialog->category();
        // dialogs() gives add and change dialogs alike, so the object name tells which descriptor
        // applies.
        const bool add = dialog->objectName() == form(c).addDialog.objectName;
        const DialogDescriptor &descriptor = add ? form(c).addDialog : form(c).changeDialog;
        QStringList expected;
        // One box more than there are filter rows, because the part's name comes first: the five
        // rows of BT give Edit1BT to Edit6BT.
        for (int k = 1; k <= c.filterRows().size() + 1; ++k)
            expected << QString("Edit%1%2").arg(k).arg(c.code);
        expected << "Memo1" + c.code;
        // A dialog without a sub-type combo box has an empty name here.
        if (!descriptor.comboName.isEmpty())
            expected << descriptor.comboName;
        // The flag ticks carry no category code, so CheckBox1 is a name that several dialogs may
        // share. The search has to stay within one dialog.
        for (int k = 1; k <= c.columnsOf(ColumnKind::Flag).size(); ++k)
            expected << QString("CheckBox%1").arg(k);
        expected << descriptor.saveButtonName << "btnKonec" + c.code;
        QCOMPARE(tabChain(dialog, dialog->findChild<QWidget *>("Edit1" + c.code)), focusable(dialog, expected));
    }
}

namespace {

// The letter after a single "&" of a caption, lower-cased; none for "&&".
QChar mnemonic(const QString &text)
{
    // Stops one character early, so an "&" at the very end has no letter after it and is not read
    // past.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            // Skips the second "&" as well, or it would be taken for the start of a mnemonic: "A
            // && &B" gives 'b'.
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

} // namespace

void TestStartup::mnemonicsDoNotClash()
{
    // Within what one tab shows with the menu bar above it, no two controls
    // share an Alt+letter; the buttons beyond the original's have one, and
    // the original's captions stay exactly as they were.
    TestCatalogue db;
    Catalogue catalogue(db.config());
    std::unique_ptr<Windows> windows = Windows::create(catalogue);
    MainWindow &w = *windows->form1;
    w.show();
    // The menu's letters, such as 'n' of "&Nápověda", are taken on every tab, so each tab's list
    // starts from a copy of them. Tabs may reuse each other's letters, as only one is shown at a
    // time.
    QStringList menuLetters;
    for (QAction *a : w.menuBar()->actions())
        menuLetters << QString(mnemonic(a->text()));
    const QStringList original{"btnSmaz", "btnZmenit", "btnTridit", "btnNacti", "btnZobrazPdf"};
    const QStringList beyond{"btnTabulka", "btnGraf", "btnNahrada", "btnPorovnat", "chkVsechnyTypy"};
    for (const Category &c : categories()) {
        CategoryTab *tab = w.tab(c);
        QStringList letters = menuLetters;
        // The common base class takes in push buttons, tool buttons and check boxes in one pass.
        for (QAbstractButton *b : tab->findChildren<QAbstractButton *>()) {
            const QChar letter = mnemonic(b->text());
            if (letter.isNull())
                continue;
            // The letter is checked before it is added, or each button would clash with itself.
            QVERIFY2(!letters.contains(QString(letter)), qPrintable(c.code + ": " + b->objectName() + " " + b->text()));
            letters << QString(letter);
        }
        // Looks a control up and stops the program if it is missing. QVERIFY would not do inside
        // this helper, as it leaves a function without returning a value.
        const auto button = [tab](const QString &name) {
            auto *b = tab->findChild<QAbstractButton *>(name);
            if (!b)
                qFatal("no control %s", qPrintable(name));
            return b;
        };
        for (const QString &name : beyond)
            QVERIFY2(!mnemonic(button(name + c.code)->text()).isNull(), qPrintable(name));
        for (const QString &name : original)
            QVERIFY(mnemonic(button(name + c.code)->text()).isNull());
        // The add button's name differs between the tabs, so both name and caption come from the
        // category's form and not from the lists above.
        QCOMPARE(button(form(c).addButtonName)->text(), form(c).addButtonCaption);
    }
}

void TestStartup::mainWindowKeepsItsControlsInView()
{
    // However small the desktop tries to make it, every control fits.
    TestCatalogue db;
    Catalogue catalogue(db.config());
    std::unique_ptr<Windows> windows = Windows::create(catalogue);
    MainWindow &w = *windows->form1;
    w.show();
    // The layout's limits take effect when the window is shown, so the size is tried only after it
    // is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize fits = w.sizeHint();
    // Far below the size hint. The window has to refuse this and stay at least as large as its
    // layout asks.
    w.resize(200, 150);
    // Lets the resize events run before the size is read.
    QCoreApplication::processEvents();
    QVERIFY2(w.width() >= fits.width() && w.height() >= fits.height(),
             qPrintable(QString("%1x%2 < %3x%4").arg(w.width()).arg(w.height()).arg(fits.width()).arg(fits.height())));
    // Checks the limit itself too, since the size alone could be right merely because the resize
    // had not been carried out.
    QVERIFY(w.minimumWidth() >= fits.width() && w.minimumHeight() >= fits.height());
}

void TestStartup::titlesCarryTheProgramNameOnce()
{
    // Title bars append an explicitly set display name to every title:
    // "Nová součástka — Partanex" would not fit a dialog. Only the name is
    // set; the boxes are still captioned with it.
    QCOMPARE(QGuiApplication::applicationDisplayName(), "Partanex");
    // Without an explicit display name Qt answers with the application name. If the display name
    // follows this change, none has been set explicitly.
    QCoreApplication::setApplicationName("Jiný");
    const QString followed = QGuiApplication::applicationDisplayName();
    // The name is put back before the comparison, because a failing QCOMPARE leaves the function
    // at once and later code would see "Jiný".
    QCoreApplication::setApplicationName("Partanex");
    QCOMPARE(followed, "Jiný");
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
