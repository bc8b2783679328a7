// Two desks on one catalogue, through the real windows of one of them: the
// other desk is a catalogue of its own (its own connection, another user).
// A stale save is refused with what differs and each answer does what it
// says; a name box that names another part asks first; "Přejmenovat",
// "Zpět", the history window, the deleted parts and the label that tells of
// another desk's changes; and a catalogue without the history as it was.

#include "appdriver.h"
#include "changewatcher.h"
#include "historymodel.h"
#include "historywindow.h"
#include "modals.h"
#include "tablewindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

namespace {

// btValues() and the rows written out in these tests follow this category's column order, so the
// two belong together.
const Category &bt()
{
    return category("BT");
}

const Category &oa()
{
    return category("OA");
}

// The values stand in the order of the table's columns without the name; addPart() takes the same
// list with the name in front. The fixed 300, 0.5 and "NPN" match the part most tests store, so
// btValues(50, 0.25, 110) against {45, 300, 0.1, 0.5, 110} differs in Uce and Ic alone. All seven
// are written, so a part added with fewer values gets the rest filled in too.
QVariantList btValues(double uce, double ic, double beta, const QString &description = "popis")
{
    return {uce, 300.0, ic, 0.5, beta, description, "NPN"};
}

// The other desk: its own connection, another user.
std::unique_ptr<Catalogue> colleague(const TestCatalogue &db)
{
    // USER belongs to the whole process, so it is swapped only around the construction and put
    // back before anything else runs. The "kolega@" the tests look for therefore depends on the
    // catalogue taking its user while it is constructed, not at the time of a write.
    const QByteArray own = qgetenv("USER");
    qputenv("USER", "kolega");
    auto desk = std::make_unique<Catalogue>(db.config());
    qputenv("USER", own);
    return desk;
}

QString text(QWidget *window, const QString &box)
{
    // Boxes are found by object name inside the given window.
    return child<QLineEdit>(window, box)->text();
}

double stored(App &app, const Category &c, const QString &name, const QString &column)
{
    // A missing part or column does not fail here: the maps give an empty value, which reads as
    // 0.0. Expected values should therefore not be 0.
    return app.db.rowsByName(c).value(name).value(column).toDouble();
}

// Opens the change dialog on a listed part, as the user does.
ChangeDialog *openOn(App &app, const Category &c, const QString &name)
{
    // The selection has to come before the button, because the dialog loads the part that is
    // selected at that moment. Without a selection it opens with nothing loaded, which
    // nameBoxNamingAnotherPart() uses.
    app.select(c, name);
    app.pressChange(c);
    return app.changeDialog(c);
}

// Answers the next QInputDialog with `answer` (OK), or cancels it.
std::shared_ptr<QTimer> typeIntoNextInput(const std::optional<QString> &answer)
{
    // This has to be set up before the click that opens the dialog, since the modal dialog keeps
    // that click from returning; callers hold the returned timer until the click is over. The
    // answer is captured by value because the lambda runs after this function has returned. An
    // empty string and std::nullopt are different answers: "" presses OK on an empty box,
    // std::nullopt presses Cancel.
    return onModal<QInputDialog>([answer](QInputDialog *d) {
        if (answer) {
            d->setTextValue(*answer);
            d->accept();
        } else {
            d->reject();
        }
        return true;
    });
}

// The program with its windows and its documents in a folder of the test's.
void startWithDocuments(App &app, const QString &folder)
{
    // Stands in for app.start() where a test needs its own documents folder. The catalogue comes
    // first because the windows are created on a reference to it; App owns both.
    app.catalogue = std::make_unique<Catalogue>(app.db.config());
    app.windows = Windows::create(*app.catalogue, folder);
    app.windows->form1->show();
}

HistoryWindow *historyWindow(App &app, const Category &c)
{
    // The windows are kept one to a category, at the category's index.
    return app.windows->historyWindows[c.index()];
}

QStringList column(QAbstractItemModel *model, int column)
{
    // Reads the displayed texts from the top row down, so the result also shows the sort order. An
    // empty model gives an empty list.
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, column).data().toString();
    return values;
}

} // namespace

// Each test builds an App of its own, so no test depends on what another one stored. Qt Test runs
// a slot once for each row of the _data slot of the same name.
class TestHistoryWindows : public QObject
{
    Q_OBJECT

private slots:
    void staleSaveAsksWithTheDifferences_data();
    void staleSaveAsksWithTheDifferences();
    void partDeletedMeanwhileIsNotWritten();
    void saveIsPreparedAtTheLoad_data();
    void saveIsPreparedAtTheLoad();
    void nameBoxNamingAnotherPart_data();
    void nameBoxNamingAnotherPart();
    void renameAndUndoIt();
    void undoWalksBackThroughTheTab();
    void historyWindowRestoresAVersion();
    void deletedPartsComeBack();
    void otherDesksChangesAreShown();
    void withoutTheHistoryAsBefore();
    void readOnlyCatalogueRestoresNothing();
};

// A save writes the whole row and not just the edited box. That is why "Přepsat" ends with Uce 45:
// it puts back the 45 that A loaded over B's 50, along with A's Beta of 200.
void TestHistoryWindows::staleSaveAsksWithTheDifferences_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<double>("storedUce");      // after the answer
    QTest::addColumn<double>("storedBeta");
    QTest::addColumn<QString>("shownUce");      // the dialog's box after the answer
    QTest::addColumn<QString>("shownBeta");
    // Desk B stored Uce 50 and Ic 0,25 after desk A loaded 45 and 0,1; A
    // changed Beta to 200 and saves.
    QTest::newRow("Přepsat") << QMessageBox::Save << 45.0 << 200.0 << "45" << "200";
    // Reloading throws away what A typed: Beta goes from 200 back to the stored 110, and Uce shows
    // B's 50.
    QTest::newRow("Načíst znovu") << QMessageBox::Retry << 50.0 << 110.0 << "50" << "110";
    // Cancelling leaves both sides alone, so the boxes and the catalogue go on differing: 45 and
    // 200 on the screen, 50 and 110 stored.
    QTest::newRow("Zrušit") << QMessageBox::Cancel << 50.0 << 110.0 << "45" << "200";
}

void TestHistoryWindows::staleSaveAsksWithTheDifferences()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(double, storedUce);
    QFETCH(double, storedBeta);
    QFETCH(QString, shownUce);
    QFETCH(QString, shownBeta);
    App app;
    app.db.addHistory();
    app.db.addPart(bt(), "BC547", {"NPN"}, {45, 300, 0.1, 0.5, 110}, "popis");
    app.start();
    const std::unique_ptr<Catalogue> deskB = colleague(app.db);
    ChangeDialog *dialog = openOn(app, bt(), "BC547");
    // B's write has to fall between A's load and A's save, or there is nothing stale to ask about.
    // Beta is passed as the 110 already stored, so exactly two fields differ.
    deskB->changePart(bt(), "BC547", btValues(50, 0.25, 110));
    type(dialog, "Edit6BT", "200");

    QStringList buttons;
    // The button texts are read in the callback, while the box still exists. The "&" that marks a
    // button's shortcut key is removed, so the comparison is on the words alone.
    const auto seen = answerNextBox(answer, [&](QMessageBox *box) {
        for (const auto b : {QMessageBox::Save, QMessageBox::Retry, QMessageBox::Cancel})
            buttons << box->button(b)->text().remove('&');
    });
    QTest::mouseClick(child<QPushButton>(dialog, "btnZmenBT"), Qt::LeftButton);

    // The click returns only after the box has been answered, so what was seen is complete by now.
    QVERIFY(seen->shown);
    QCOMPARE(seen->title, QString("Součástka byla změněna"));
    QCOMPARE(seen->icon, QMessageBox::Question);
    QCOMPARE(buttons, QStringList({"Přepsat", "Načíst znovu", "Zrušit"}));
    QVERIFY2(seen->text.contains("Součástku „BC547“ mezitím změnil kolega@"), qPrintable(seen->text));
    // Each field that differs between what A loaded and what is stored now,
    // in the Czech form; Beta, which B left alone, is not among them.
    QVERIFY2(seen->text.contains("Uce max[V]: 45 → 50\nIc max[A]: 0,1 → 0,25\n"), qPrintable(seen->text));
    // A's own edit of Beta, 110 to 200, is not listed either: the question compares the loaded row
    // with the stored one, not with the boxes.
    QVERIFY(!seen->text.contains("Beta"));
    QCOMPARE(stored(app, bt(), "BC547", "Max_napeti_CE"), storedUce);
    QCOMPARE(stored(app, bt(), "BC547", "Proudovy_zes_cinitel"), storedBeta);
    QCOMPARE(text(dialog, "Edit2BT"), shownUce);
    QCOMPARE(text(dialog, "Edit6BT"), shownBeta);
    QVERIFY(dialog->isVisible());

    // The dialog now stands on what it wrote or reloaded: the next save goes
    // through without a question. After "Zrušit" it still stands on the old load.
    type(dialog, "Edit6BT", "300");
    const QList<SeenBox> next = press(dialog, "btnZmenBT");
    QCOMPARE(next.size(), answer == QMessageBox::Cancel ? 1 : 0);
    // In the "Zrušit" row the question comes up again, and the answer press() gives does not
    // overwrite, so Beta stays at 110. In the other two rows 300 is written straight away.
    QCOMPARE(stored(app, bt(), "BC547", "Proudovy_zes_cinitel"), answer == QMessageBox::Cancel ? 110.0 : 300.0);
}

void TestHistoryWindows::partDeletedMeanwhileIsNotWritten()
{
    App app;
    app.db.addHistory();
    app.db.addPart(bt(), "BC547", {"NPN"}, {45});
    app.start();
    ChangeDialog *dialog = openOn(app, bt(), "BC547");
    // This desk is a temporary that is gone at the end of the statement; its deletion stays in the
    // catalogue.
    colleague(app.db)->removePart(bt(), "BC547");
    type(dialog, "Edit2BT", "60");

    const QList<SeenBox> boxes = press(dialog, "btnZmenBT");

    // A single box and an empty table: the save neither offers to overwrite nor adds the part
    // again from the dialog's values.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith("Součástku „BC547“ mezitím smazal kolega@"), qPrintable(boxes[0].text));
    QVERIFY(boxes[0].text.endsWith("Nic nebylo změněno."));
    QCOMPARE(app.db.count(bt()), 0);
}

void TestHistoryWindows::saveIsPreparedAtTheLoad_data()
{
    // The table moved away is the history, not the parts, so the load can still read the part
    // while the statement that also needs the history cannot be prepared.
    QTest::addColumn<bool>("tableAwayAtTheLoad");
    QTest::addColumn<int>("preparedAfterTheLoad");
    QTest::newRow("prepared at the load") << false << 1;
    // The preparation fails: the load is whole all the same, and the save
    // prepares its statement itself.
    QTest::newRow("preparation failed") << true << 0;
}

// On PostgreSQL the change dialog's load prepares the save's statement, the
// one "Změnit" then runs (the save prepares no other), and writes nothing.
void TestHistoryWindows::saveIsPreparedAtTheLoad()
{
    QFETCH(bool, tableAwayAtTheLoad);
    QFETCH(int, preparedAfterTheLoad);
    App app;
    if (!app.db.isPostgreSQL())
        QSKIP("only PostgreSQL's connections prepare statements");
    app.db.addHistory();
    app.db.addPart(bt(), "BC547", {"NPN"}, {45, 300, 0.1, 0.5, 110}, "popis");
    app.start();
    // PostgreSQL lists in pg_prepared_statements only the statements of the session that asks, so
    // the query has to go through the program's own catalogue and not through the test's
    // connection. A query that gives no value counts as -1, which matches neither the expected 0
    // nor 1.
    const auto preparedChanges = [&] {
        return app.catalogue
            ->firstValue(bt(), {"SELECT count(*) FROM pg_prepared_statements WHERE statement ILIKE "
                                "'%upd AS (UPDATE Bipolarni_tranzistory SET%'",
                                {}})
            .value_or(-1)
            .toInt();
    };
    const auto records = [&] {
        return app.catalogue->firstValue(bt(), {"SELECT count(*) FROM Historie", {}}).value_or(-1).toInt();
    };
    // Counted before the history table is renamed, because the query could not read it afterwards.
    const int recordsBefore = records();
    QSqlDatabase other = app.db.connection();
    if (tableAwayAtTheLoad)
        QVERIFY(QSqlQuery(other).exec("ALTER TABLE Historie RENAME TO Historie_stranou"));
    ChangeDialog *dialog = openOn(app, bt(), "BC547");
    QCOMPARE(text(dialog, "Edit2BT"), QString("45"));
    QCOMPARE(text(dialog, "Edit6BT"), QString("110"));
    QCOMPARE(preparedChanges(), preparedAfterTheLoad);
    // The table has to be back before the save, which adds its record there.
    if (tableAwayAtTheLoad)
        QVERIFY(QSqlQuery(other).exec("ALTER TABLE Historie_stranou RENAME TO Historie"));
    // The load wrote nothing of its own.
    QCOMPARE(records(), recordsBefore);

    type(dialog, "Edit6BT", "200");
    QCOMPARE(press(dialog, "btnZmenBT").size(), 0);
    QCOMPARE(stored(app, bt(), "BC547", "Proudovy_zes_cinitel"), 200.0);
    // One statement in both rows: either the save ran the one prepared at the load, or, where that
    // had failed (0 before), it prepared its own.
    QCOMPARE(preparedChanges(), 1);
    QCOMPARE(records(), recordsBefore + 1);
}

// An empty "box" means that no box may appear, and then "answer" goes unused. The answer also
// tells the kinds of box apart: Yes and No belong to the question, Ok to a plain message.
void TestHistoryWindows::nameBoxNamingAnotherPart_data()
{
    QTest::addColumn<bool>("loaded");     // the dialog loaded UX-TEST1
    QTest::addColumn<QString>("typed");   // into the name box
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("box");     // the start of what the first box says; empty: none
    QTest::addColumn<bool>("written");    // TL071 took the dialog's values
    QTest::newRow("Ano writes") << true << "TL071" << QMessageBox::Yes << "V poli „Název:“ je „TL071“" << true;
    QTest::newRow("Ne writes nothing") << true << "TL071" << QMessageBox::No << "V poli „Název:“ je „TL071“" << false;
    QTest::newRow("no such part") << true << "TL072" << QMessageBox::Ok
                                  << "V katalogu není součástka s názvem „TL072“." << false;
    QTest::newRow("nothing loaded, as the Part says") << false << "TL071" << QMessageBox::Ok << "" << true;
}

void TestHistoryWindows::nameBoxNamingAnotherPart()
{
    QFETCH(bool, loaded);
    QFETCH(QString, typed);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, box);
    QFETCH(bool, written);
    App app;
    app.db.addHistory();
    app.db.addPart(oa(), "UX-TEST1", {"High_Zin", "Sym"}, {100, 1, 2, 15, 3}, "zkušební");
    app.db.addPart(oa(), "TL071", {"High_Zin", "Sym"}, {86, 3, 13, 15, 1.4}, "JFET, nízký šum");
    app.start();
    const QMap<QString, QVariantMap> before = app.db.rowsByName(oa());
    // openOn() below returns this same dialog, so its result is not needed.
    ChangeDialog *dialog = app.changeDialog(oa());
    if (loaded) {
        openOn(app, oa(), "UX-TEST1");
    } else {
        // Nothing is selected, so the dialog opens without a loaded part and the values are typed
        // by hand. The 100 is the same gain that UX-TEST1 has, so one check of the stored gain
        // serves all the rows.
        app.pressChange(oa());
        type(dialog, "Edit2OA", "100");
        child<QCheckBox>(dialog, "CheckBox2")->setChecked(true);
        child<QCheckBox>(dialog, "CheckBox7")->setChecked(true);
    }
    type(dialog, "Edit1OA", typed);

    // Has to exist before the click, because the click does not return while a box is waiting for
    // its answer.
    BoxRecorder boxes(answer);
    QTest::mouseClick(child<QPushButton>(dialog, "btnPridejOA"), Qt::LeftButton);

    // Checks both directions at once: a box where one is expected and none where it is not.
    QCOMPARE(boxes.boxes().isEmpty(), box.isEmpty());
    if (!box.isEmpty()) {
        const SeenBox first = boxes.boxes().first();
        QVERIFY2(first.text.startsWith(box), qPrintable(first.text));
        // UX-TEST1 holds 100 and "zkušební", TL071 holds 86 and "JFET, nízký šum", so both fields
        // are listed. Both parts have 15 for Ucc, so that field must be missing.
        if (answer != QMessageBox::Ok) {
            // The fields of TL071 that the save would change, old → new.
            QVERIFY2(first.text.contains("Au[dB]: 86 → 100\n"), qPrintable(first.text));
            QVERIFY2(first.text.contains("Popis: „JFET, nízký šum“ → „zkušební“"), qPrintable(first.text));
            QVERIFY(!first.text.contains("Ucc[V]"));
            QCOMPARE(first.buttons, QMessageBox::Yes | QMessageBox::No);
        }
    }
    const QMap<QString, QVariantMap> after = app.db.rowsByName(oa());
    // The part that was loaded stays as it was whatever the answer: another name in the box
    // neither renames it nor writes to it.
    QCOMPARE(after.value("UX-TEST1"), before.value("UX-TEST1"));
    QCOMPARE(after.value("TL071").value("Zesileni").toDouble(), written ? 100.0 : 86.0);
    // Parts put in through app.db leave no history records, so the single record is the one made
    // by the save.
    QCOMPARE(app.db.historyRecords().size(), written ? 1 : 0);
}

void TestHistoryWindows::renameAndUndoIt()
{
    App app;
    app.db.addHistory();
    app.db.addPart(bt(), "BC547", {"NPN"}, {45});
    app.db.addPart(bt(), "BC548", {"NPN"}, {30});
    QTemporaryDir documents;
    // The folder is appended without a separator of its own, and cleanPath() then tidies the
    // joined path.
    const QString sheets = QDir::cleanPath(documents.path() + form(bt()).datasheetFolder);
    QVERIFY(QDir().mkpath(sheets));
    // An empty file is enough, since only its name and existence are checked.
    QFile sheet(sheets + "/BC547.pdf");
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.close();
    startWithDocuments(app, documents.path());
    const QString button = "btnPrejmenovatBT";
    QCOMPARE(child<QPushButton>(app.tab(bt()), button)->text().remove('&'), QString("Přejmenovat"));

    // The add dialog's own refusals; the part keeps its name.
    const QList<std::pair<QString, QString>> refusals{{"", NameMissing},
                                                      {"BC548", "Součástka BC548 je již v databázi obsažena"}};
    for (const auto &[typed, message] : refusals) {
        // Each pass needs a new answer, set up before the click. The empty name goes in with OK
        // pressed and so reaches the refusal, unlike the cancel below, which gives no message at
        // all.
        const auto input = typeIntoNextInput(typed);
        QCOMPARE(app.clickFor(bt(), "BC547", button), QStringList{message});
    }
    {
        const auto cancel = typeIntoNextInput(std::nullopt);
        QCOMPARE(app.clickFor(bt(), "BC547", button), QStringList{});
    }
    QCOMPARE(app.db.allNames(bt()), QStringList({"BC547", "BC548"}));

    {
        const auto input = typeIntoNextInput(QString("BC547B"));
        QCOMPARE(app.clickFor(bt(), "BC547", button), QStringList{});
    }
    QVERIFY(app.db.rowsByName(bt()).contains("BC547B"));
    QCOMPARE(stored(app, bt(), "BC547B", "Max_napeti_CE"), 45.0);
    QCOMPARE(app.tab(bt())->selectedName(), std::optional<QString>("BC547B"));
    // The datasheet is found by the part's name, so the file has to move together with the part;
    // the old name must not stay behind as a copy.
    QVERIFY(QFile::exists(sheets + "/BC547B.pdf") && !QFile::exists(sheets + "/BC547.pdf"));
    QCOMPARE(app.db.historyRecords().last().value("Operace").toString(), QString("přejmenováno"));

    // Ctrl+Z in the tab takes the rename back, datasheet included.
    app.windows->form1->activateWindow();
    // Keyboard shortcuts work only in the active window, so the key must not be sent before the
    // window has become active.
    QVERIFY(QTest::qWaitForWindowActive(app.windows->form1.get()));
    app.list(bt())->setFocus();
    QTest::keyClick(app.list(bt()), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app.db.allNames(bt()).contains("BC547"), true);
    QCOMPARE(app.tab(bt())->selectedName(), std::optional<QString>("BC547"));
    QVERIFY(QFile::exists(sheets + "/BC547.pdf") && !QFile::exists(sheets + "/BC547B.pdf"));
    // Taking a change back adds a record of its own; it does not remove the record of the rename.
    QCOMPARE(app.db.historyRecords().last().value("Operace").toString(), QString("vráceno"));
}

void TestHistoryWindows::undoWalksBackThroughTheTab()
{
    App app;
    app.db.addHistory();
    app.db.addPart(bt(), "BC547", {"NPN"}, {45});
    app.db.addPart(bt(), "BC548", {"NPN"}, {30});
    app.start();
    // Kept for the last check, which compares whole rows and so would catch any column an undo
    // failed to bring back.
    const QMap<QString, QVariantMap> start = app.db.rowsByName(bt());
    const QString zpet = "btnZpetBT";
    QCOMPARE(child<QPushButton>(app.tab(bt()), zpet)->text().remove('&'), QString("Zpět"));
    // An empty name means that nothing is selected. The two parts above were stored directly in
    // the database, so they are no steps of this tab.
    QCOMPARE(app.clickFor(bt(), "", zpet), QStringList{"Na kartě „Bipolární tranzistory“ jste od spuštění programu nic "
                                                        "nezměnili, není co vrátit."});

    // An add, a change and a delete, as the user makes them.
    AddDialog *add = app.addDialog(bt());
    app.pressAdd(bt());
    type(add, "Edit1BT", "BC549");
    type(add, "Edit2BT", "25");
    QCOMPARE(press(add, "btnPridejBT").size(), 0);
    add->hide();
    ChangeDialog *change = openOn(app, bt(), "BC547");
    type(change, "Edit2BT", "65");
    QCOMPARE(press(change, "btnZmenBT").size(), 0);
    change->hide();
    // The one box is the question before deleting, answered with Yes.
    QCOMPARE(app.clickFor(bt(), "BC548", "btnSmazBT", QMessageBox::Yes).size(), 1);
    QStringList listed = app.listed(bt());
    listed.sort();
    QCOMPARE(listed, QStringList({"BC547", "BC549"}));

    // Back, newest first; the list is refilled as after each operation.
    QCOMPARE(app.clickFor(bt(), "BC549", zpet), QStringList{});
    // BC549 was selected, yet BC548 came back: the undo follows the order of the operations and
    // not the selection. The three steps were add BC549, change BC547 and delete BC548, so the
    // deletion goes first.
    QCOMPARE(app.db.allNames(bt()).size(), 3);
    QVERIFY(app.listed(bt()).contains("BC548"));
    QCOMPARE(app.tab(bt())->selectedIndex(), -1);
    QCOMPARE(app.clickFor(bt(), "", zpet), QStringList{});
    // The second step takes Uce from 65 back to 45.
    QCOMPARE(stored(app, bt(), "BC547", "Max_napeti_CE"), 45.0);

    // Another desk changes BC549 since this desk added it: its add is not
    // taken back, and the message names who and when.
    colleague(app.db)->changePart(bt(), "BC549", btValues(26, 0.1, 100));
    const QStringList refused = app.clickFor(bt(), "", zpet);
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused[0].startsWith("Změnu součástky „BC549“ nelze vrátit: součástku od té doby změnil kolega@"),
             qPrintable(refused[0]));
    QVERIFY(app.db.rowsByName(bt()).contains("BC549"));
    // The refused undo leaves BC549 in place, so it is removed by hand before the table can equal
    // the starting rows.
    app.db.exec("DELETE FROM Bipolarni_tranzistory WHERE Nazev_soucastky = 'BC549'");
    QCOMPARE(app.db.rowsByName(bt()), start);
}

void TestHistoryWindows::historyWindowRestoresAVersion()
{
    App app;
    app.db.addHistory();
    app.start();
    // Writing through the program's own catalogue records the changes under this desk's user,
    // without going through the dialogs.
    Catalogue &mine = *app.catalogue;
    mine.addPart(bt(), {"BC547", 45.0, 300.0, 0.1, 0.5, 110.0, "první", "NPN"});
    mine.changePart(bt(), "BC547", btValues(50, 0.1, 110, "druhý"));
    mine.changePart(bt(), "BC547", btValues(55, 0.2, 110, "třetí"));
    mine.addPart(bt(), {"BC548", 30.0, 300.0, 0.1, 0.5, 110.0, "jiná", "NPN"});
    // The list did not see these writes, so it is loaded before a part can be selected in it.
    app.click(bt(), "btnNactiBT");

    app.select(bt(), "BC547");
    app.click(bt(), "btnHistorieBT");
    HistoryWindow *window = historyWindow(app, bt());
    QVERIFY(window->isVisible());
    QCOMPARE(window->objectName(), QString("frmHistorieBT"));
    auto *table = child<QTableView>(window, "tblHistorieBT");
    // Column 2 holds the operation, newest first. Only BC547's three records are here; the later
    // add of BC548 is left out because BC547 was selected when the window opened.
    QCOMPARE(column(table->model(), 2), QStringList({"změněno", "změněno", "přidáno"}));
    QCOMPARE(table->model()->index(0, 4).data().toString(),
             QString("Uce max[V]: 50 → 55; Ic max[A]: 0,1 → 0,2; Popis: „druhý“ → „třetí“"));
    QVERIFY(table->model()->index(0, 1).data().toString().startsWith(history::osUser() + "@"));

    // The part as first added, made current again: a change of its own.
    table->selectRow(2);
    QCOMPARE(press(window, "btnObnovitBT").size(), 0);
    QCOMPARE(stored(app, bt(), "BC547", "Max_napeti_CE"), 45.0);
    QCOMPARE(app.db.rowsByName(bt()).value("BC547").value("Popis").toString(), QString("první"));
    QCOMPARE(column(table->model(), 2).first(), QString("obnoveno"));
    QCOMPARE(app.tab(bt())->selectedName(), std::optional<QString>("BC547"));

    // Another desk changes the part while the window shows it: the window's
    // restore refuses, names who, and shows the history as it is now.
    colleague(app.db)->changePart(bt(), "BC547", btValues(70, 0.1, 110, "kolegův"));
    // Row 1 is now the version with Uce 55, since the restore added a row on top. Had it been
    // restored, 55 would be stored below and not the colleague's 70.
    table->selectRow(1);
    const QList<SeenBox> boxes = press(window, "btnObnovitBT");
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains("od načtení historie ji změnil kolega@"), qPrintable(boxes[0].text));
    QCOMPARE(stored(app, bt(), "BC547", "Max_napeti_CE"), 70.0);
    QCOMPARE(column(table->model(), 2).first(), QString("změněno"));
    // Three records from the start, one for the restore and one for the colleague's change. The
    // refused restore adds none.
    QCOMPARE(table->model()->rowCount(), 5);

    // Nothing selected: the whole table; Esc and Ctrl+W close the window.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    // Loading the list again clears the selection, so the window opens for the whole table:
    // BC547's five records and the add of BC548 make six.
    app.click(bt(), "btnNactiBT");
    app.click(bt(), "btnHistorieBT");
    QCOMPARE(table->model()->rowCount(), 6);
    QVERIFY(column(table->model(), 3).contains("BC548"));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window->isVisible());
}

void TestHistoryWindows::deletedPartsComeBack()
{
    App app;
    app.db.addHistory();
    app.db.addPart(bt(), "BC547", {"NPN"}, {45}, "první");
    app.db.addPart(bt(), "BC548", {"NPN"}, {30}, "druhá");
    app.db.addPart(bt(), "BC549", {"NPN"}, {25}, "třetí");
    app.start();
    // The order of deletion matters twice: the records are picked by position below, and the
    // window sorts by it.
    for (const QString name : {"BC547", "BC549", "BC548"})
        app.catalogue->removePart(bt(), name);
    // Record 2 is the third deletion, that of BC548, as parts stored through app.db leave no
    // records. Its "Pred" holds the row from before the deletion, which is decoded and stored
    // again.
    app.catalogue->restore(bt(), std::nullopt, *history::decodeRow(
                                                   bt(), app.db.historyRecords().at(2).value("Pred").toString()));
    app.click(bt(), "btnNactiBT");
    app.click(bt(), "btnHistorieBT");
    HistoryWindow *window = historyWindow(app, bt());
    auto *deleted = child<QCheckBox>(window, "chkSmazaneBT");
    QCOMPARE(deleted->text().remove('&'), QString("Smazané součástky"));
    deleted->setChecked(true);
    auto *table = child<QTableView>(window, "tblHistorieBT");
    // Newest deletion first; BC548, deleted and brought back, is not deleted.
    QCOMPARE(column(table->model(), 0), QStringList({"BC549", "BC547"}));
    QCOMPARE(child<QPushButton>(window, "btnObnovitBT")->text().remove('&'), QString("Obnovit"));

    // Row 1 is BC547, the older deletion. Once it is restored it leaves the list and BC549 moves
    // up to row 0.
    table->selectRow(1);
    QCOMPARE(press(window, "btnObnovitBT").size(), 0);
    QCOMPARE(app.db.rowsByName(bt()).value("BC547").value("Popis").toString(), QString("první"));
    QCOMPARE(column(table->model(), 0), QStringList({"BC549"}));
    QVERIFY(app.listed(bt()).contains("BC547"));

    // The name is borne again by the time the user restores: refused.
    colleague(app.db)->addPart(bt(), {"BC549", 1.0, 1.0, 1.0, 1.0, 1.0, "nová", "NPN"});
    // The window still shows BC549 as deleted, because the colleague's add came after the list was
    // filled.
    table->selectRow(0);
    const QList<SeenBox> boxes = press(window, "btnObnovitBT");
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith("Součástku „BC549“ nelze obnovit: součástka tohoto názvu v katalogu opět je"),
             qPrintable(boxes[0].text));
    QCOMPARE(app.db.rowsByName(bt()).value("BC549").value("Popis").toString(), QString("nová"));
    // The refusal also refills the list: BC549 exists again, so no deleted part is left to show.
    QCOMPARE(column(table->model(), 0), QStringList{});
}

void TestHistoryWindows::otherDesksChangesAreShown()
{
    App app;
    app.db.addHistory();
    app.db.addPart(bt(), "BC547", {"NPN"}, {45});
    app.db.addPart(oa(), "TL071", {"High_Zin", "Sym"});
    app.start();
    // The poll and the wait come before any change, so that the counts below start from a
    // catalogue the watcher has already looked at.
    app.windows->watcher->poll();
    QTest::qWait(600);
    auto *btLabel = child<QLabel>(app.tab(bt()), "lblZmenenoBT");
    auto *oaLabel = child<QLabel>(app.tab(oa()), "lblZmenenoOA");
    const QStringList listed = app.listed(bt());

    // This desk's own change is no news.
    ChangeDialog *dialog = openOn(app, bt(), "BC547");
    type(dialog, "Edit2BT", "46");
    QCOMPARE(press(dialog, "btnZmenBT").size(), 0);
    // That nothing appears cannot be waited for with QTRY, so the test gives the watcher time
    // enough to have reported the change and only then looks.
    QTest::qWait(1200);
    QVERIFY(btLabel->isHidden());

    // The table window shows the stored values, the other desk's too.
    app.click(bt(), "btnTabulkaBT");
    auto *table = child<QTableView>(app.windows->tableWindows.first(), "tblParametryBT");
    // Reads the model afresh at each call, because the table is refilled while the test waits. A
    // part that is not there gives an empty list, so contains() is false and the QTRY checks go on
    // trying.
    const auto rowOf = [table](const QString &name) {
        QStringList texts;
        const QAbstractItemModel *m = table->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, 0).data().toString() != name)
                continue;
            for (int col = 0; col < m->columnCount(); ++col)
                texts.append(m->index(r, col).data().toString());
        }
        return texts;
    };
    QTRY_VERIFY(rowOf("BC547").contains("46"));

    const std::unique_ptr<Catalogue> deskB = colleague(app.db);
    // A change and an add in one table count as two changes; the delete in the other table is
    // counted on its own tab, as one.
    deskB->changePart(bt(), "BC547", btValues(50, 0.1, 110));
    deskB->addPart(bt(), {"BC550", 1.0, 1.0, 1.0, 1.0, 1.0, "", "NPN"});
    deskB->removePart(oa(), "TL071");
    QTRY_VERIFY_WITH_TIMEOUT(btLabel->isVisibleTo(app.tab(bt())) && btLabel->text().contains("2 změny"), 2000);
    QTRY_VERIFY2(rowOf("BC547").contains("50"), qPrintable(rowOf("BC547").join(' ')));
    // isVisibleTo() asks whether the label would show if its tab did, so the check holds even when
    // that tab is not the one in front.
    QTRY_VERIFY_WITH_TIMEOUT(oaLabel->isVisibleTo(app.tab(oa())), 2000);
    QVERIFY(btLabel->text().startsWith("Katalog změnil jiný uživatel – "));
    QVERIFY(oaLabel->text().contains("1 změna"));
    // The list stays as the user left it.
    QCOMPARE(app.listed(bt()), listed);

    app.click(bt(), "btnNactiBT");
    QVERIFY(btLabel->isHidden());
    QVERIFY(app.listed(bt()).contains("BC550"));
    // Sorting fills the list from the catalogue as loading does, so it takes the message away too.
    app.click(oa(), "btnTriditOA");
    QVERIFY(oaLabel->isHidden());
}

void TestHistoryWindows::withoutTheHistoryAsBefore()
{
    App app;
    app.db.addPart(bt(), "BC547", {"NPN"}, {45, 300, 0.1, 0.5, 110});
    app.start();
    // Both buttons need the history, so they are switched off and the tooltip names the command
    // that adds it.
    for (const QString name : {"btnZpetBT", "btnHistorieBT"}) {
        auto *b = child<QPushButton>(app.tab(bt()), name);
        QVERIFY(!b->isEnabled());
        QVERIFY2(b->toolTip().contains("partanex-catalogue upgrade"), qPrintable(b->toolTip()));
    }
    // The lost update of old: no question, the other desk's value overwritten.
    const std::unique_ptr<Catalogue> deskB = colleague(app.db);
    ChangeDialog *dialog = openOn(app, bt(), "BC547");
    deskB->changePart(bt(), "BC547", btValues(50, 0.1, 110));
    type(dialog, "Edit6BT", "200");
    // The whole row is written, so the 45 loaded before the colleague's change replaces the stored
    // 50. The same steps with a history bring up the question in
    // staleSaveAsksWithTheDifferences().
    QCOMPARE(press(dialog, "btnZmenBT").size(), 0);
    QCOMPARE(stored(app, bt(), "BC547", "Max_napeti_CE"), 45.0);
    // Renaming works, unrecorded.
    const auto input = typeIntoNextInput(QString("BC547A"));
    QCOMPARE(app.clickFor(bt(), "BC547", "btnPrejmenovatBT"), QStringList{});
    QCOMPARE(app.db.allNames(bt()), QStringList{"BC547A"});
    // A newly opened catalogue looks for itself, which shows that running the program did not add
    // a history to the database.
    QVERIFY(!Catalogue(app.db.config()).hasHistory(bt()));
    QTest::qWait(700);
    QVERIFY(child<QLabel>(app.tab(bt()), "lblZmenenoBT")->isHidden());
}

void TestHistoryWindows::readOnlyCatalogueRestoresNothing()
{
    App app;
    app.db.addHistory();
    {
        // The history has to be written before the catalogue becomes read-only, and the inner
        // block closes this connection first.
        Catalogue writer(app.db.config());
        writer.addPart(bt(), {"BC547", 45.0, 300.0, 0.1, 0.5, 110.0, "první", "NPN"});
        writer.changePart(bt(), "BC547", btValues(50, 0.1, 110));
    }
    app.db.setReadOnly();
    app.start();
    app.select(bt(), "BC547");
    app.click(bt(), "btnHistorieBT");
    HistoryWindow *window = historyWindow(app, bt());
    auto *table = child<QTableView>(window, "tblHistorieBT");
    QCOMPARE(table->model()->rowCount(), 2);
    // Row 1 is the version as added, with Uce 45. A restore that went through would store 45, so
    // the 50 checked at the end proves that nothing was written.
    table->selectRow(1);
    const QList<SeenBox> boxes = press(window, "btnObnovitBT");
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains("je otevřen jen pro čtení"), qPrintable(boxes[0].text));
    QCOMPARE(stored(app, bt(), "BC547", "Max_napeti_CE"), 50.0);
}

// QTEST_MAIN supplies main() with the application object the widgets need. The .moc file is
// included because the class with Q_OBJECT is declared in a .cpp file and not in a header.
QTEST_MAIN(TestHistoryWindows)
#include "tst_historywindows.moc"
