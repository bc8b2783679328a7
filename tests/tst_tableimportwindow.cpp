// frmImportTabulky through its real widgets on the run's engine: opened from
// the "Soubor" menu with the guess shown, the preview as the rows will be
// stored, the choices that change it, the import off the GUI thread with its
// progress and report, the mapping remembered and saved, broken files.

#include "appdriver.h"
#include "importreportdialog.h"
#include "mappinggrid.h"
#include "modals.h"
#include "preview.h"
#include "tablefixtures.h"
#include "tableimportwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

// Drives the table import window through a running App: a file is opened from the menu, choices
// are changed in its combos, and the preview, the report and the stored parts are checked. Tests
// that import first arm a helper that answers the modal report and copies it into a SeenReport,
// then click the import button and wait for the copy. Input comes from shared fixtures or from
// small files written into a temporary folder. Each test builds its own App, and init() empties
// the configuration folder before each, so that a mapping remembered by one test cannot change the
// guess in another.
class TestTableImportWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void menuOpensTheWindowWithTheGuess();
    void previewMarksCellsAndFollowsTheMapping();
    void importsWithReportAndRefillsTheLists();
    void unknownSubTypeValuesAreMappedOneByOne();
    void mappingIsRememberedAndSaved();
    void brokenFilesAreRefused();
    void cancelWritesNothing();
    void escapeAndCtrlWClose();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Serves as XDG_CONFIG_HOME for the whole run; its contents are wiped before each test, while
    // the path stays the same.
    QTemporaryDir m_config;
    // Kept for the whole run and not emptied between tests, so the files written here need names
    // of their own.
    QTemporaryDir m_dir;
};

namespace {

// A copy of what the report dialog showed, taken while it was open, so that tests can compare it
// after the dialog has closed.
struct SeenReport {
    bool shown = false;
    QString verdict;
    QStringList summary;   // "read|written|skipped"
    QStringList problems;  // "row|column|reason"
    QStringList notes;     // "row|column"
};

// Joins the chosen columns of each row with "|", so that a whole table compares as one string
// list: columns 2, 3 and 4 holding 5, 5 and 0 give "5|5|0". A null table gives an empty list, but
// a cell without an item in a chosen column would be dereferenced as null.
QStringList cells(QTableWidget *table, const QList<int> &columns)
{
    QStringList rows;
    for (int r = 0; table && r < table->rowCount(); ++r) {
        QStringList c;
        for (const int col : columns)
            c << table->item(r, col)->text();
        rows << c.join('|');
    }
    return rows;
}

// Has to be called before the click that starts the import. The callback writes into `seen` by
// reference, so the SeenReport must outlive the returned timer; callers declare the report first
// and keep the timer in a local beside it.
std::shared_ptr<QTimer> answerReport(SeenReport &seen)
{
    return onModal<ImportReportDialog>([&seen](ImportReportDialog *report) {
        seen.shown = true;
        seen.verdict = report->verdict();
        seen.summary = cells(report->findChild<QTableWidget *>("ImportSummary"), {2, 3, 4});
        seen.problems = cells(report->findChild<QTableWidget *>("ImportProblems"), {2, 3, 4});
        seen.notes = cells(report->findChild<QTableWidget *>("ImportNotes"), {2, 3});
        // Pressed last, after the texts have been copied out of the dialog's tables.
        report->findChild<QPushButton *>("btnZavrit")->click();
        return true;
    });
}

TableImportWindow *window(App &app)
{
    return app.windows->tableImport;
}

// Opens the file as a user does: "Soubor", "Importovat tabulku…", the file
// dialog; then waits until the whole file has been read through.
void open(App &app, const QString &path)
{
    // Armed before the action is triggered, because the file dialog has to be answered while the
    // trigger is still being handled.
    auto files = answerFileDialog({path});
    child<QAction>(app.windows->form1.get(), "Importovat_tabulku")->trigger();
    QTRY_VERIFY(window(app)->isVisible());
    // A big file takes a while under the sanitizers on a busy machine.
    QTRY_VERIFY2_WITH_TIMEOUT(!child<QLabel>(window(app), "lblStav")->text().contains("čte celý"),
                              qPrintable(child<QLabel>(window(app), "lblStav")->text()), 120000);
}

QComboBox *combo(App &app, const QString &name)
{
    return child<QComboBox>(window(app), name);
}

QTableWidget *preview(App &app)
{
    return child<QTableWidget>(window(app), "tblNahled");
}

// The position in the category's columns is also the preview's column. An unknown name gives -1,
// for which the table has no item, so a misspelt name ends in a null dereference rather than a
// failed comparison.
int column(const Category &c, const QString &name)
{
    return int(c.columnNames().indexOf(name));
}

// The preview's row of a part, by its name.
int rowOf(QTableWidget *table, const QString &name)
{
    // Column 0 holds the part's name; with duplicate names the first row wins.
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == name)
            return r;
    }
    // Aborts the whole test program, which is why no return value follows.
    qFatal("no preview row %s", qPrintable(name));
}

void choose(QComboBox *box, const QString &text)
{
    // Looks for the exact text, case included. A missing item aborts here, since setting index -1
    // would just clear the selection and let the test fail later for a less obvious reason.
    const int index = box->findText(text);
    if (index < 0)
        qFatal("%s has no item %s", qPrintable(box->objectName()), qPrintable(text));
    box->setCurrentIndex(index);
}

} // namespace

QString TestTableImportWindow::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    // The byte count is compared as well, so a short write cannot pass for a smaller fixture. The
    // file is flushed and closed when `f` goes out of scope, before the caller can open the path.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestTableImportWindow::initTestCase()
{
    // The names and the configuration path are set once, before the first App exists, so that no
    // test starts with other settings.
    QApplication::setApplicationDisplayName(QStringLiteral("Partanex"));
    QApplication::setApplicationName(QStringLiteral("Partanex"));
    // Remembered mappings go into a configuration of the test's own.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

void TestTableImportWindow::init()
{
    // Removing recursively takes the folder itself away too, so it has to be created again for the
    // next test.
    QDir(m_config.path()).removeRecursively();
    QDir().mkpath(m_config.path());
}

void TestTableImportWindow::menuOpensTheWindowWithTheGuess()
{
    App app;
    app.start();
    open(app, tableFixture("digikey-bt.csv"));
    TableImportWindow *w = window(app);
    QCOMPARE(w->objectName(), QString("frmImportTabulky"));
    QVERIFY2(child<QLabel>(w, "lblSoubor")->text().contains("zjištěno kódování UTF-8, oddělovač čárka"),
             qPrintable(child<QLabel>(w, "lblSoubor")->text()));
    // The item's data carries the category code, while its visible text is a longer title such as
    // the one chosen for UT in the next test.
    QCOMPARE(combo(app, "cmbKategorie")->currentData().toString(), QString("BT"));
    QCOMPARE(combo(app, "cmbKodovani")->currentText(), QString("UTF-8"));
    QCOMPARE(combo(app, "cmbOddelovac")->currentText(), QString("čárka"));
    QCOMPARE(combo(app, "cmbDuplicity")->currentText(), QString("Přeskočit"));
    QVERIFY(child<MappingGrid>(w, "grdMapovani"));
    QCOMPARE(combo(app, "cmbSloupecMax_napeti_CE")->currentText(),
             QString("Voltage - Collector Emitter Breakdown (Max)"));
    QCOMPARE(combo(app, "cmbSloupecPolarita")->currentText(), QString("Transistor Type"));
    QVERIFY(child<QCheckBox>(w, "chkPopis25")->isChecked());  // Package / Case
    QVERIFY(child<QCheckBox>(w, "chkPopis5")->isChecked());   // Mfr
    QVERIFY(!child<QCheckBox>(w, "chkPopis12")->isChecked()); // Package, the packaging

    // The rows as they will be stored, in Czech form; "-" is the catalogue's -10.
    const Category &bt = category("BT");
    QTableWidget *table = preview(app);
    QCOMPARE(table->rowCount(), 5);
    // Rows are labelled by their place in the file with the header as 1, so the first data row is
    // 2. The report counts the same way.
    QCOMPARE(table->verticalHeaderItem(0)->text(), QString("2"));
    const int tip = rowOf(table, "TIP120");
    QCOMPARE(table->item(tip, column(bt, "Max_proud_kolektorem"))->text(), QString("5"));
    QCOMPARE(table->item(tip, column(bt, "Tranzitni_kmitocet"))->text(), QString("-10"));
    QVERIFY(table->item(tip, column(bt, "Tranzitni_kmitocet"))->toolTip().contains("uloží se -10"));
    QCOMPARE(table->item(rowOf(table, "2N3906"), column(bt, "Max_vykonova_ztrata"))->text(), QString("0,625"));
    // A range's end is chosen, and the cell says so.
    QTableWidgetItem *beta = table->item(rowOf(table, "2N3055G"), column(bt, "Proudovy_zes_cinitel"));
    QCOMPARE(beta->text(), QString("20"));
    QCOMPARE(beta->data(PreviewMarkRole).toString(), QString("note"));
    QVERIFY2(beta->toolTip().contains("uložena dolní mez 20"), qPrintable(beta->toolTip()));
    QVERIFY2(child<QLabel>(w, "lblStav")->text().contains("Datových řádků v souboru: 5."),
             qPrintable(child<QLabel>(w, "lblStav")->text()));
    QVERIFY(child<QPushButton>(w, "btnImportovat")->isEnabled());

    // Every mnemonic of the window's own buttons and labels is its own.
    QStringList keys;
    // Collects the character after the first "&" in lower case, as Alt+letter does not tell cases
    // apart. Texts without one give an empty string, dropped below. Labels count only with a
    // buddy, since without one QLabel does not treat "&" as a mnemonic. Letters i, z, i would make
    // a set of 2 against a list of 3 and fail.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        keys << QRegularExpression("&(.)").match(b->text()).captured(1).toLower();
    for (QLabel *l : w->findChildren<QLabel *>()) {
        if (l->buddy())
            keys << QRegularExpression("&(.)").match(l->text()).captured(1).toLower();
    }
    keys.removeAll(QString());
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
}

void TestTableImportWindow::previewMarksCellsAndFollowsTheMapping()
{
    App app;
    // Stored before the program starts, so that the first row of the file meets a name the
    // catalogue already has.
    app.db.addPart(category("BT"), "KEPT", {"NPN"});
    app.start();
    // KEPT is preview row 0, WORD row 1 and AMPS row 2. WORD has "lots" for a voltage and AMPS has
    // volts in the current column, which makes the two unreadable values counted further down.
    const QString path = write("marks.csv", "Part,Polarity,Vce,Ic\n"
                                            "KEPT,NPN,45 V,0.1\n"
                                            "WORD,PNP,lots,0.1\n"
                                            "AMPS,PNP,30,2 V\n");
    open(app, path);
    const Category &bt = category("BT");
    QTableWidget *table = preview(app);
    QTableWidgetItem *word = table->item(1, column(bt, "Max_napeti_CE"));
    QCOMPARE(word->text(), QString("lots"));
    QCOMPARE(word->data(PreviewMarkRole).toString(), QString("bad"));
    QVERIFY2(word->toolTip().contains("„lots“: Hodnota musí začínat číslem."), qPrintable(word->toolTip()));
    // The catalogue's names, once the worker has looked them up.
    QTRY_COMPARE(table->item(0, 0)->data(PreviewMarkRole).toString(), QString("stored"));
    QVERIFY2(table->item(0, 0)->toolTip().contains("přeskočí"), qPrintable(table->item(0, 0)->toolTip()));
    choose(combo(app, "cmbDuplicity"), "Nahradit");
    // Checked without waiting: a changed choice has to reach the preview before setCurrentIndex
    // returns. The table is looked up afresh after each choice.
    QVERIFY2(preview(app)->item(0, 0)->toolTip().contains("nahradí"), qPrintable(preview(app)->item(0, 0)->toolTip()));
    QVERIFY2(child<QLabel>(window(app), "lblStav")->text().contains("nelze přečíst: 2"),
             qPrintable(child<QLabel>(window(app), "lblStav")->text()));

    // Uce mapped to nothing: the bad cell is gone, the column not given.
    choose(combo(app, "cmbSloupecMax_napeti_CE"), MappingGrid::noneText());
    // A column mapped to nothing is stored as the not-given -10, and the cell carries no mark
    // because nothing in the file was misread.
    QCOMPARE(preview(app)->item(1, column(bt, "Max_napeti_CE"))->text(), QString("-10"));
    QVERIFY(preview(app)->item(1, column(bt, "Max_napeti_CE"))->data(PreviewMarkRole).toString().isEmpty());
    // Another category: the mapping is guessed again for it.
    choose(combo(app, "cmbKategorie"), "UT – Unipolární tranzistory");
    QCOMPARE(preview(app)->columnCount(), int(category("UT").columns.size()));
    QCOMPARE(combo(app, "cmbSloupecNazev_soucastky")->currentText(), QString("Part"));
}

void TestTableImportWindow::importsWithReportAndRefillsTheLists()
{
    App app;
    const Category &bt = category("BT");
    // Stored as PNP with other numbers and a description, so that replacing it shows: the list is
    // empty at the start, and TIP120 appears in it once the import has made it an NPN part.
    app.db.addPart(bt, "TIP120", {"PNP"}, {1, 1, 1, 1, 1}, "stará");
    app.start();
    QCOMPARE(app.listed(bt), QStringList{});
    open(app, tableFixture("digikey-bt.csv"));
    choose(combo(app, "cmbDuplicity"), "Nahradit");

    SeenReport report;
    auto answer = answerReport(report);
    QTest::mouseClick(child<QPushButton>(window(app), "btnImportovat"), Qt::LeftButton);
    QTRY_VERIFY(report.shown);
    QCOMPARE(report.verdict, QString("Import je dokončen."));
    // Read, written, skipped. The replaced TIP120 counts as written, so none of the five rows is
    // skipped.
    QCOMPARE(report.summary, QStringList{"5|5|0"});
    QCOMPARE(report.notes, QStringList{"5|Proudovy_zes_cinitel"});
    // The NPN parts, in whichever order the engine keeps them.
    QTRY_COMPARE(app.listed(bt).size(), 3);
    QStringList listed = app.listed(bt);
    listed.sort();
    QCOMPARE(listed, (QStringList{"2N3055G", "BC547BTA", "TIP120"}));
    // Compares all stored rows with the fixture's expected ones, so a leftover of the old TIP120
    // or a second copy of it would fail here.
    for (const TableFixture &f : tableFixtures()) {
        if (f.file == "digikey-bt.csv")
            QCOMPARE(storedLines(app.db, bt), f.rows);
    }
}

void TestTableImportWindow::unknownSubTypeValuesAreMappedOneByOne()
{
    // Mouser's MOSFETs say "Si" for their technology: the channel alone
    // does not tell the type, so each distinct text gets a combo.
    App app;
    app.start();
    // Four rows but three distinct type texts: "N-Channel Si" twice, "P-Channel Si" once and
    // "N-Channel JFET" once. The last is recognised as N-FET without help, which leaves two texts
    // to be mapped.
    const QString path = write("mouser-ut.csv",
                               "Mfr. Part #,Transistor Polarity,Technology,Vds - Drain-Source Breakdown Voltage,"
                               "Id - Continuous Drain Current,Pd - Power Dissipation\n"
                               "2N7002,N-Channel,Si,60 V,115 mA,200 mW\n"
                               "BSS84,P-Channel,Si,- 50 V,- 130 mA,360 mW\n"
                               "BSS138,N-Channel,Si,50 V,200 mA,360 mW\n"
                               "J113,N-Channel,JFET,35 V,2 mA,350 mW\n");
    open(app, path);
    QCOMPARE(combo(app, "cmbKategorie")->currentData().toString(), QString("UT"));
    QCOMPARE(combo(app, "cmbSloupecTyp")->currentText(), QString("Transistor Polarity"));
    QCOMPARE(combo(app, "cmbSloupecTyp2")->currentText(), QString("Technology"));
    // Two combos and no third: one for each unrecognised text, not one for each row.
    QTRY_VERIFY(window(app)->findChild<QComboBox *>("cmbHodnotaTypu2"));
    QVERIFY(!window(app)->findChild<QComboBox *>("cmbHodnotaTypu3"));
    // With no name given, findChildren lists the labels in the order they were added, so the first
    // one belongs to cmbHodnotaTypu1. Its text is the two mapped columns joined by a space.
    const QLabel *first = qobject_cast<QLabel *>(
        child<QWidget>(window(app), "grdHodnotyTypu")->findChildren<QLabel *>().first());
    QCOMPARE(first->text(), QString("„N-Channel Si“:"));
    QCOMPARE(combo(app, "cmbHodnotaTypu1")->currentText(), MappingGrid::skipText());
    choose(combo(app, "cmbHodnotaTypu1"), "N-MOSFET");
    const Category &ut = category("UT");
    // Row 2 is BSS138, which shares its text with 2N7002, so one choice settles both. Row 1 is
    // BSS84, whose text is still left at skip and therefore stays bad.
    QCOMPARE(preview(app)->item(2, column(ut, "Typ"))->text(), QString("N-MOSFET"));
    QCOMPARE(preview(app)->item(1, column(ut, "Typ"))->data(PreviewMarkRole).toString(), QString("bad"));

    SeenReport report;
    auto answer = answerReport(report);
    QTest::mouseClick(child<QPushButton>(window(app), "btnImportovat"), Qt::LeftButton);
    QTRY_VERIFY(report.shown);
    // Four rows read, three written, and BSS84 skipped. Its problem names row 3: the header is 1
    // and 2N7002 is 2.
    QCOMPARE(report.summary, QStringList{"4|3|1"});
    QCOMPARE(report.problems, QStringList{"3|Typ|typ „P-Channel Si“ není žádný z typů N-FET, P-FET, N-MOSFET, "
                                          "P-MOSFET; přiřaďte ho v mapování"});
    // Values are stored in base units with a decimal comma: 115 mA becomes 0,115 and 200 mW
    // becomes 0,2. J113 gets N-FET from its own text, not from the choice made for "N-Channel Si".
    QCOMPARE(storedLines(app.db, ut),
             (QStringList{"2N7002|60|0,115|0,2||N-MOSFET", "BSS138|50|0,2|0,36||N-MOSFET", "J113|35|0,002|0,35||N-FET"}));
}

void TestTableImportWindow::mappingIsRememberedAndSaved()
{
    App app;
    app.start();
    const QString path = tableFixture("lab-bt-units.csv");
    open(app, path);
    // isHidden() asks about the label's own state, whether or not its window is on screen. Nothing
    // is remembered yet, because init() emptied the configuration.
    QVERIFY(child<QLabel>(window(app), "lblMapovani")->isHidden());
    // The user leaves the package out of the description and imports.
    child<QCheckBox>(window(app), "chkPopis8")->setChecked(false);
    SeenReport report;
    auto answer = answerReport(report);
    QTest::mouseClick(child<QPushButton>(window(app), "btnImportovat"), Qt::LeftButton);
    QTRY_VERIFY(report.shown);
    // Closed so that the wait for a visible window in open() really proves the second opening.
    window(app)->close();

    // The same headers again: the choice is offered, and saved for the tool.
    open(app, path);
    QVERIFY(!child<QLabel>(window(app), "lblMapovani")->isHidden());
    QVERIFY(!child<QCheckBox>(window(app), "chkPopis8")->isChecked());
    const QString saved = m_dir.filePath("lab.ini");
    auto files = answerFileDialog({saved});
    QTest::mouseClick(child<QPushButton>(window(app), "btnUlozitMapovani"), Qt::LeftButton);
    // Read right after the click with no wait, so the mapping has to be on disk by the time the
    // button's handler returns.
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Matched as one block, so the order of the keys, the spaces around "=" and the plain line
    // feeds are part of what is checked.
    QVERIFY2(text.contains("[table]\ncategory = BT\nencoding = UTF-8\nseparator = ;\n"), qPrintable(text));
    QVERIFY2(text.contains("Proudovy_zes_cinitel = hFEmin\n"), qPrintable(text));
    QVERIFY2(!text.contains("[description]"), qPrintable(text));
    // "Odhadnout znovu" brings the guess back.
    QTest::mouseClick(child<QPushButton>(window(app), "btnOdhadnout"), Qt::LeftButton);
    QVERIFY(child<QCheckBox>(window(app), "chkPopis8")->isChecked());
}

void TestTableImportWindow::brokenFilesAreRefused()
{
    App app;
    app.start();
    // No table at all: an error box, and no window.
    const QString binary = write("photo.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    BoxRecorder boxes;
    auto files = answerFileDialog({binary});
    child<QAction>(app.windows->form1.get(), "Importovat_tabulku")->trigger();
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QVERIFY2(boxes.texts().first().contains("nulové bajty"), qPrintable(boxes.texts().first()));
    QVERIFY(!window(app)->isVisible());

    // A row that breaks the table: shown, and nothing can be imported.
    QByteArray bytes = "Part,Polarity,Vce\nA1,NPN,45\n";
    for (int i = 0; i < 3000; ++i)
        bytes += QStringLiteral("P%1,NPN,45\n").arg(i).toUtf8();
    bytes += "LATE,NPN\n";
    open(app, write("ragged.csv", bytes));
    QTRY_VERIFY2(child<QLabel>(window(app), "lblStav")->text().contains("má 2 polí, ale záhlaví 3"),
                 qPrintable(child<QLabel>(window(app), "lblStav")->text()));
    QVERIFY(!child<QPushButton>(window(app), "btnImportovat")->isEnabled());

    // The encoding changed by hand to one the file is not in.
    open(app, tableFixture("excel-cz-oa.csv"));
    QCOMPARE(combo(app, "cmbKodovani")->currentText(), QString("Windows-1250"));
    choose(combo(app, "cmbKodovani"), "UTF-8");
    // Changing the encoding starts another reading of the file, so both the error and the later
    // return of the import button are waited for.
    QTRY_VERIFY2(child<QLabel>(window(app), "lblStav")->text().contains("není v kódování UTF-8"),
                 qPrintable(child<QLabel>(window(app), "lblStav")->text()));
    QVERIFY(!child<QPushButton>(window(app), "btnImportovat")->isEnabled());
    choose(combo(app, "cmbKodovani"), "Windows-1250");
    QTRY_VERIFY(child<QPushButton>(window(app), "btnImportovat")->isEnabled());
    // Reading and previewing alone must not store anything, even after the file has become
    // importable again.
    QCOMPARE(app.db.count(category("OA")), 0);
}

void TestTableImportWindow::cancelWritesNothing()
{
    App app;
    app.start();
    // Large enough that the import is still running when the progress dialog turns up and its
    // button is pressed.
    QByteArray bytes = "Part,Polarity,Vce,Ic,Power,hFE,ft\n";
    for (int i = 0; i < 200000; ++i)
        bytes += QStringLiteral("P%1,NPN,45 V,100 mA,500 mW,110 @ 2mA,300MHz\n").arg(i).toUtf8();
    open(app, write("big.csv", bytes));

    SeenReport report;
    auto answer = answerReport(report);
    // Armed along with the report's helper before the click, because the two dialogs come one
    // after the other: progress first, then the report, which is shown for a cancelled import too.
    auto cancel = onModal<QProgressDialog>([](QProgressDialog *p) {
        p->findChild<QPushButton *>()->click();
        return true;
    });
    QTest::mouseClick(child<QPushButton>(window(app), "btnImportovat"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(report.shown, 120000);
    QVERIFY2(report.verdict.startsWith("Import byl přerušen."), qPrintable(report.verdict));
    // Exactly zero, not just fewer than 200000: rows handled before the cancel must not remain
    // either.
    QCOMPARE(app.db.count(category("BT")), 0);
}

void TestTableImportWindow::escapeAndCtrlWClose()
{
    App app;
    app.start();
    // Both keys are tried on the same App, so the second round also shows that a window closed by
    // Escape can be opened again.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        open(app, tableFixture("tme-ta.txt"));
        // Qt lets a window's shortcuts fire only while that window is active, so it is activated
        // explicitly before the keys are sent.
        QApplication::setActiveWindow(window(app));
        QTest::keySequence(window(app), keys);
        QTRY_VERIFY(!window(app)->isVisible());
    }
}

QTEST_MAIN(TestTableImportWindow)
#include "tst_tableimportwindow.moc"
