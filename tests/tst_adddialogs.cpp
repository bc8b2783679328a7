/*
 * Opens the add dialogs of the part categories, types and ticks in their real widgets, presses
 * their buttons, and compares the message boxes, the stored rows and the main window's list and
 * memo with what is expected. Most tests run once per data row, which names a category by its
 * code, and build their own application and catalogue, so rows do not see each other's parts.
 * Parts needed at start-up go in before the application starts, and the dialog is opened before it
 * is filled. One test drives a dialog without a main window, and one races it against a second
 * database connection.
 */
#include "appdriver.h"
#include "categoryform.h"
#include "pgtestserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QThread>
#include <QtTest>

#include <functional>
#include <future>

using namespace partanex;
using namespace partanex::test;

namespace {

// The whole text of the duplicate box, compared for equality in several tests. The name goes in
// unescaped, so a name that looks like markup has to come back exactly as typed.
QString duplicate(const QString &name)
{
    return "Součástka " + name + " je již v databázi obsažena";
}

// Ticks what the flag checks ask for, so that only the name matters.
void tickRequired(QWidget *dialog, const Category &c)
{
    // Check boxes are numbered from 1 in the order of the flag columns, straight through both
    // groups. For OA, with usage in boxes 1 to 6 and supply in 7 and 8, this ticks CheckBox1 and
    // CheckBox7; for CFOA just CheckBox1; for BT, which has no flags, nothing.
    int number = 0;
    bool usageDone = false, supplyDone = false;
    for (const Column &col : c.columnsOf(ColumnKind::Flag)) {
        ++number;
        bool &done = col.group == FlagGroup::Usage ? usageDone : supplyDone;
        if (!done)
            child<QCheckBox>(dialog, QString("CheckBox%1").arg(number))->setChecked(true);
        done = true;
    }
}

// Data rows are streamed in column order, so this has to be the first column added: the rows begin
// with the code.
void addCodes()
{
    QTest::addColumn<QString>("code");
}

// An add dialog that its tab's button has opened, with input that passes the
// checks: the flags they ask for ticked and `name` typed. Parts that must be
// in the catalogue at start-up are added by `before`.
struct OpenAddDialog {
    App app;
    // A reference, so the category passed in must outlive this object.
    const Category &c;
    AddDialog *dialog = nullptr;

    explicit OpenAddDialog(const Category &category, const QString &name = {},
                           const std::function<void(TestCatalogue &)> &before = {})
        : c(category)
    {
        // The catalogue exists as soon as `app` is built, but the window has not read it yet.
        // Parts added here are therefore already present when start() runs.
        if (before)
            before(app.db);
        app.start();
        dialog = app.addDialog(c);
        app.pressAdd(c);
        tickRequired(dialog, c);
        // Without a name the box is left untouched, and the test types one itself.
        if (!name.isEmpty())
            type(dialog, edit(c, 1), name);
    }
    // "Přidat", answering every box; what the boxes showed.
    QList<SeenBox> pressAdd() const { return press(dialog, form(c).addDialog.saveButtonName); }
};

// Another program on the same PostgreSQL catalogue, on a thread and a
// connection of its own: it adds `name` in a transaction that it keeps open
// until some session waits for that row, which is the dialog's insert once
// it has passed its own duplicate check, and then commits. Returns when the
// row is added but not yet committed; the future gives the program's error,
// empty when it committed.
std::future<QString> addWhenAnotherInsertWaits(const QString &database, const Category &c, const QString &name)
{
    // Shared with the thread, because this function may return and drop its own pointer while the
    // thread is still inside set_value().
    auto added = std::make_shared<std::promise<void>>();
    std::future<void> addedYet = added->get_future();
    // The category is captured by reference and must outlive the thread. A future from std::async
    // waits for its thread when destroyed, so a test that returns early on a failed check still
    // does not leave the thread running.
    std::future<QString> outcome = std::async(std::launch::async, [database, &c, name, added] {
        const QString connection = "other-program";
        // Holds the first failure. After it `run` does nothing more, yet control still reaches
        // set_value(), so the waiting caller is released even when the connection could not be
        // made.
        QString error;
        {
            // Opened inside the thread, since Qt allows a connection to be used only in the thread
            // that created it. The block ends the lives of `db` and `q` before removeDatabase() is
            // called.
            QSqlDatabase db;
            try {
                db = PgTestServer::instance().connect(connection, database);
            } catch (const std::exception &e) {
                error = e.what();
            }
            QSqlQuery q(db);
            // Runs one statement unless an earlier one failed; true means that no error has
            // occurred so far. Statements with values are prepared and bound, the others are
            // executed directly.
            const auto run = [&](const QString &sql, const QVariantList &values = {}) {
                if (!error.isEmpty())
                    return false;
                // Qt prepares through SQL PREPARE, which takes no BEGIN.
                bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
                for (const QVariant &v : values)
                    q.addBindValue(v);
                if (ok && !values.isEmpty())
                    ok = q.exec();
                if (!ok)
                    error = sql + ": " + q.lastError().text();
                return error.isEmpty();
            };
            run("BEGIN");
            // While this row is uncommitted, the dialog's duplicate check cannot see it, but an
            // insert of the same unique name has to wait for this transaction to end. That opens
            // the gap between check and insert which the test needs.
            run(QString("INSERT INTO %1 (Nazev_soucastky, Popis) VALUES (?, ?)").arg(c.table),
                {name, "jiný program"});
            added->set_value();
            // pg_locks is read live, even inside this transaction.
            bool waitedFor = false;
            QElapsedTimer clock;
            clock.start();
            while (!waitedFor && error.isEmpty() && clock.elapsed() < 60000) {
                // Counts ungranted locks whose session is blocked by this very connection, so
                // waits among other sessions do not count. A count above 0 means that someone has
                // run into the open transaction; otherwise it is asked again after 20 ms, for up
                // to a minute.
                if (run("SELECT count(*) FROM pg_locks l "
                        "WHERE NOT l.granted AND pg_backend_pid() = ANY (pg_blocking_pids(l.pid))")
                    && q.next() && q.value(0).toInt() > 0)
                    waitedFor = true;
                else
                    QThread::msleep(20);
            }
            // With an error set the COMMIT below is skipped, and closing the connection rolls the
            // row back.
            if (error.isEmpty() && !waitedFor)
                error = "no other insert waited for the row";
            if (error.isEmpty())
                run("COMMIT");
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return error;
    });
    // Without this wait the dialog could insert first, and the other program would be the one to
    // meet the duplicate.
    addedYet.wait();
    return outcome;
}

} // namespace

// Qt Test calls a slot once for each row that the slot of the same name with `_data` adds. Slots
// without such a partner run once and name their categories themselves.
class TestAddDialogs : public QObject
{
    Q_OBJECT

private slots:
    void formFromDescriptor_data();
    void formFromDescriptor();
    void checksInTheirOrder_data();
    void checksInTheirOrder();
    void storesEveryValueExactly_data();
    void storesEveryValueExactly();
    void namesCompareExactly_data() { addFiveCodes(); }
    void namesCompareExactly();
    void badNumberIsRefused_data();
    void badNumberIsRefused();
    void refreshFollowsMainSelector();
    void konecAndShow_data();
    void konecAndShow();
    void duplicateAddedByAnotherProgram_data() { addFiveCodes(); }
    void duplicateAddedByAnotherProgram();
    void engineErrorIsShownAndStopsTheAttempt();
    void saysWhatHappenedWithSignals_data() { addFiveCodes(); }
    void saysWhatHappenedWithSignals();
    void firstFaultAnswers_data();
    void firstFaultAnswers();
    void numbersAsEngineersWriteThem_data();
    void numbersAsEngineersWriteThem();
    void enterInABoxAdds_data() { addFiveCodes(); }
    void enterInABoxAdds();

private:
    // One row per category, for tests whose expectations are the same in all of them.
    static void addFiveCodes()
    {
        addCodes();
        for (const Category &c : categories())
            QTest::newRow(qPrintable(c.code)) << c.code;
    }
};

// An empty `combo` or an empty list means that the dialog must not have that part. `client` is a
// lower bound for the dialog's size, not its exact size.
void TestAddDialogs::formFromDescriptor_data()
{
    addCodes();
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QStringList>("usage");
    QTest::addColumn<QStringList>("supply");
    QTest::addColumn<bool>("tabIsText");
    QTest::addColumn<QSize>("client");
    const QStringList none;
    const QStringList twoSupply{"CheckBox1", "CheckBox2"};
    QTest::newRow("BT") << "BT" << "ComboBox1PridejBT" << none << none << true << QSize(190, 414);
    QTest::newRow("UT") << "UT" << "ComboBox1PridejUT" << none << none << false << QSize(184, 360);
    QTest::newRow("OA") << "OA" << ""
                        << QStringList{"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6"}
                        << QStringList{"CheckBox7", "CheckBox8"} << false << QSize(188, 570);
    QTest::newRow("CFOA") << "CFOA" << "" << none << twoSupply << false << QSize(190, 453);
    QTest::newRow("TA") << "TA" << "" << none << twoSupply << false << QSize(191, 452);
}

void TestAddDialogs::formFromDescriptor()
{
    QFETCH(QString, code);
    QFETCH(QString, combo);
    QFETCH(QStringList, usage);
    QFETCH(QStringList, supply);
    QFETCH(bool, tabIsText);
    QFETCH(QSize, client);
    const Category &c = category(code);
    App app;
    app.start();
    AddDialog *dialog = app.addDialog(c);

    QCOMPARE(dialog->objectName(), form(c).addDialog.objectName);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QString("Nová součástka"));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(dialog->width() >= client.width() && dialog->height() >= client.height());
    // Box 1 is the name and the number boxes follow from 2, which makes one more box than there
    // are parameters. The check after the loop makes sure that the numbering stops there.
    for (int k = 1; k <= parameterCount(c) + 1; ++k)
        QVERIFY(child<QLineEdit>(dialog, edit(c, k))->text().isEmpty());
    QVERIFY(!dialog->findChild<QLineEdit *>(edit(c, parameterCount(c) + 2)));
    QCOMPARE(child<QPushButton>(dialog, "btnPridej" + code)->text(), QString("Přidat"));
    QCOMPARE(child<QPushButton>(dialog, "btnKonec" + code)->text(), QString("Konec"));
    if (!combo.isEmpty()) {
        auto *box = child<QComboBox>(dialog, combo);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->itemText(0), c.selectors.first().items.first());
    }
    // A group box exists exactly when the row lists check boxes for it, so a category without
    // flags must not show an empty frame.
    QCOMPARE(dialog->findChild<QGroupBox *>("GroupBox1") != nullptr, !usage.isEmpty());
    QCOMPARE(dialog->findChild<QGroupBox *>("GroupBox2") != nullptr, !supply.isEmpty());
    for (const QString &name : usage)
        QCOMPARE(child<QCheckBox>(dialog, name)->parentWidget()->objectName(), QString("GroupBox1"));
    for (const QString &name : supply)
        QCOMPARE(child<QCheckBox>(dialog, name)->parentWidget()->objectName(), QString("GroupBox2"));
    // The loops above find the listed boxes; the total shows that there are no others.
    QCOMPARE(dialog->findChildren<QCheckBox *>().size(), usage.size() + supply.size());

    app.pressAdd(c);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The memo: Tab is text only where the category wants it, and the user
    // cannot type or paste more than 255 characters.
    auto *memo = child<QPlainTextEdit>(dialog, "Memo1" + code);
    memo->setFocus();
    // Where Tab is not text, the key must leave the memo empty.
    QTest::keyClick(memo, Qt::Key_Tab);
    QCOMPARE(memo->toPlainText(), tabIsText ? QString("\t") : QString());
    memo->clear();
    typeText(memo, QString(300, 'x'));
    QCOMPARE(memo->toPlainText(), QString(255, 'x'));
    // The memo is full with 255 characters, and a line break counts as one, so Return must add
    // nothing.
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(memo->toPlainText().size(), 255);
    memo->clear();
    // The line end is pasted as one character: 200 + 1 + 54 makes 255, so the last 146 of the b's
    // are cut off.
    QApplication::clipboard()->setText(QString(200, 'a') + "\r\n" + QString(200, 'b'));
    QTest::keySequence(memo, QKeySequence::Paste);
    QCOMPARE(memo->toPlainText(), QString(200, 'a') + "\n" + QString(54, 'b'));
    // The memo is still full here. The paste fits only if the selected text, which it replaces,
    // counts as free room.
    QTest::keySequence(memo, QKeySequence::SelectAll);
    QApplication::clipboard()->setText("nový\npopis");
    QTest::keySequence(memo, QKeySequence::Paste);
    QCOMPARE(memo->toPlainText(), QString("nový\npopis"));
}

void TestAddDialogs::checksInTheirOrder_data()
{
    // Each step changes one thing (nothing, the name, or ticks a check box)
    // and presses "Přidat"; an empty message means the part was added.
    addCodes();
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    // The last step changes nothing and still expects a duplicate: the dialog keeps its input
    // after an add, so a second press offers X2 again.
    QTest::newRow("BT") << "BT" << QStringList{"", "name=X1", "name=X2", ""}
                        << QStringList{NameMissing, duplicate("X1"), "", duplicate("X2")};
    QTest::newRow("UT") << "UT" << QStringList{"", "name=X1", "name=X2", ""}
                        << QStringList{NameMissing, duplicate("X1"), "", duplicate("X2")};
    // With X2 typed and nothing ticked, usage is asked for first; CheckBox2 settles that and
    // leaves supply, which CheckBox8 settles.
    QTest::newRow("OA") << "OA" << QStringList{"", "name=X1", "name=X2", "tick=CheckBox2", "tick=CheckBox8", ""}
                        << QStringList{NameMissing, duplicate("X1"), UsageMissing, SupplyMissing, "", duplicate("X2")};
    // CFOA asks for the supply before it looks for a duplicate, so X1 first meets the missing
    // supply and is called a duplicate once CheckBox2 is ticked. TA, below, does it the other way
    // round.
    QTest::newRow("CFOA") << "CFOA" << QStringList{"", "name=X1", "tick=CheckBox2", "name=X2", ""}
                          << QStringList{NameMissing, SupplyMissing, duplicate("X1"), "", duplicate("X2")};
    QTest::newRow("TA") << "TA" << QStringList{"", "name=X1", "name=X2", "tick=CheckBox1", ""}
                        << QStringList{NameMissing, duplicate("X1"), SupplyMissing, "", duplicate("X2")};
}

void TestAddDialogs::checksInTheirOrder()
{
    QFETCH(QString, code);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    const Category &c = category(code);
    App app;
    // Listed under the main window's initial sub-type, so that a refusal can
    // be seen to leave the list alone.
    app.db.addPart(c, "X1", c.subTypeColumn() ? QStringList{c.selectors[0].items[0]}
                                              : QStringList{"High_Zin", "Sym"});
    app.start();
    AddDialog *dialog = app.addDialog(c);
    app.pressAdd(c);
    const QStringList listBefore = app.listed(c);
    // Shows that X1 really is in view; otherwise an unchanged list after a refusal would prove
    // nothing.
    QCOMPARE(listBefore, QStringList{"X1"});

    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps[i];
        if (step.startsWith("name="))
            type(dialog, edit(c, 1), step.mid(5));
        else if (step.startsWith("tick="))
            child<QCheckBox>(dialog, step.mid(5))->setChecked(true);
        // Filled anew before each press, because the press must empty it whether the part is added
        // or refused.
        app.mainMemo(c)->setPlainText("popis jiné součástky");
        const int rowsBefore = app.db.count(c);

        const QList<SeenBox> boxes = press(dialog, "btnPridej" + code);

        const QString expected = messages[i];
        QVERIFY2(app.mainMemo(c)->toPlainText().isEmpty(), qPrintable(step));
        if (expected.isEmpty()) {
            QCOMPARE(boxes.size(), 0);
            QCOMPARE(app.db.count(c), rowsBefore + 1);
            continue;
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, expected);
        QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(app.db.count(c), rowsBefore);
        QVERIFY(dialog->isVisible());
        // Compared at the first step, when no part has been added yet and the list can have no
        // reason to change.
        if (i == 0)
            QCOMPARE(app.listed(c), listBefore);
    }
}

// `boxes` holds the number boxes in order and `numbers` what each must become. An empty box is
// stored as -10, a decimal comma counts as a point, and spaces around a number are ignored. A
// `subTypeIndex` of -1 means that the dialog has no combo box.
void TestAddDialogs::storesEveryValueExactly_data()
{
    addCodes();
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QList<double>>("numbers");
    QTest::addColumn<int>("subTypeIndex");
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QVariantMap>("classes");
    // A ticked flag is stored as "a", an unticked one as a single space.
    const QString a = "a", no = " ";
    QTest::newRow("BT") << "BT" << QStringList{"2,5", " 7 ", "", "1e3", "-0.5"}
                        << QList<double>{2.5, 7, -10, 1000, -0.5} << 1 << QStringList{}
                        << QVariantMap{{"Polarita", "PNP"}};
    QTest::newRow("UT all empty") << "UT" << QStringList{"", "", ""} << QList<double>{-10, -10, -10} << 3
                                  << QStringList{} << QVariantMap{{"Typ", "P-MOSFET"}};
    // Boxes 3 and 6 are usage flags and 7 and 8 supply flags, so both groups are satisfied; the
    // four flags left unticked must still be written, as spaces.
    QTest::newRow("OA") << "OA" << QStringList{"100", "", "0,3", "15", ""} << QList<double>{100, -10, 0.3, 15, -10}
                        << -1 << QStringList{"CheckBox3", "CheckBox6", "CheckBox7", "CheckBox8"}
                        << QVariantMap{{"High_speed", no}, {"High_Zin", no}, {"Hi_accuracy", a}, {"Low_noise", no},
                                       {"Low_power", no}, {"Other", a}, {"Sym", a}, {"Nesym", a}};
    QTest::newRow("CFOA both supplies") << "CFOA" << QStringList{"1", "2", "3", "4", "5"}
                                        << QList<double>{1, 2, 3, 4, 5} << -1 << QStringList{"CheckBox1", "CheckBox2"}
                                        << QVariantMap{{"Sym", a}, {"Nesym", a}};
    QTest::newRow("TA") << "TA" << QStringList{"", "", "", "", ""} << QList<double>{-10, -10, -10, -10, -10} << -1
                        << QStringList{"CheckBox2"} << QVariantMap{{"Sym", no}, {"Nesym", a}};
}

void TestAddDialogs::storesEveryValueExactly()
{
    QFETCH(QString, code);
    QFETCH(QStringList, boxes);
    QFETCH(QList<double>, numbers);
    QFETCH(int, subTypeIndex);
    QFETCH(QStringList, ticks);
    QFETCH(QVariantMap, classes);
    const Category &c = category(code);
    App app;
    app.start();
    AddDialog *dialog = app.addDialog(c);
    app.pressAdd(c);

    // Quotes, a semicolon and SQL words would break or change a statement put together from text;
    // as bound values they come back unchanged.
    const QString name = "O'Neil \"2\"; DROP TABLE x";
    const QString description = "Řádek 1\nIt's 'quoted' -- ok\n\nkonec";
    type(dialog, edit(c, 1), name);
    // Box 1 is the name, so entry i belongs to box i + 2 and, further down, to number column i.
    for (int i = 0; i < boxes.size(); ++i)
        type(dialog, edit(c, i + 2), boxes[i]);
    typeText(child<QPlainTextEdit>(dialog, "Memo1" + code), description);
    if (subTypeIndex >= 0)
        child<QComboBox>(dialog, form(c).addDialog.comboName)->setCurrentIndex(subTypeIndex);
    for (const QString &tick : ticks)
        child<QCheckBox>(dialog, tick)->setChecked(true);

    QCOMPARE(press(dialog, "btnPridej" + code).size(), 0);

    const QList<QVariantMap> rows = app.db.rows(c);
    QCOMPARE(rows.size(), 1);
    const QVariantMap &row = rows[0];
    QCOMPARE(row.value(NameColumn).toString(), name);
    QCOMPARE(row.value(DescriptionColumn).toString(), description);
    const QList<Column> numberColumns = c.columnsOf(ColumnKind::Number);
    for (int i = 0; i < numberColumns.size(); ++i)
        QCOMPARE(row.value(numberColumns[i].name).toDouble(), numbers[i]);
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        QCOMPARE(row.value(it.key()).toString(), it.value().toString());

    // Nothing in the dialog is emptied by a successful add.
    QCOMPARE(child<QLineEdit>(dialog, edit(c, 1))->text(), name);
    QCOMPARE(child<QPlainTextEdit>(dialog, "Memo1" + code)->toPlainText(), description);
}

void TestAddDialogs::namesCompareExactly()
{
    QFETCH(QString, code);
    const Category &c = category(code);
    // J310 is stored before the start, so the refusals below cover a part that was there already
    // as well as parts the dialog added.
    OpenAddDialog f(c, {}, [&](TestCatalogue &db) { db.addPart(c, "J310", {}); });

    // These must all be accepted: a name differing from J310 in case alone, one made of three
    // spaces, which does not count as missing, and one with an apostrophe.
    for (const QString &name : {QString("j310"), QString("   "), QString("O'Neil")}) {
        type(f.dialog, edit(c, 1), name);
        QCOMPARE(f.pressAdd().size(), 0);
    }
    QCOMPARE(f.app.db.allNames(c), (QStringList{"J310", "j310", "   ", "O'Neil"}));

    // Exact repeats are refused, and J310 and j310 each get a box with their own spelling.
    for (const QString &name : {QString("O'Neil"), QString("J310"), QString("j310")}) {
        type(f.dialog, edit(c, 1), name);
        const QList<SeenBox> boxes = f.pressAdd();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, duplicate(name));
    }
    // One part from before the start and three added; the refused repeats left nothing behind.
    QCOMPARE(f.app.db.count(c), 4);
}

// `field` is the box's caption in the quotation marks the message uses, so the test sees that the
// right box is blamed.
void TestAddDialogs::badNumberIsRefused_data()
{
    addCodes();
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("field");
    QTest::newRow("BT") << "BT" << "Edit6BT" << "„Beta[-]“";
    QTest::newRow("UT") << "UT" << "Edit4UT" << "„Ptot[W]“";
    QTest::newRow("OA") << "OA" << "Edit2OA" << "„Au[dB]“";
    QTest::newRow("CFOA") << "CFOA" << "Edit6CFOA" << "„Rin-[Ohm]“";
    QTest::newRow("TA") << "TA" << "Edit3TA" << "„Rin[kOhm]“";
}

void TestAddDialogs::badNumberIsRefused()
{
    QFETCH(QString, code);
    QFETCH(QString, box);
    QFETCH(QString, field);
    const Category &c = category(code);
    OpenAddDialog f(c, "N1");
    typeText(child<QPlainTextEdit>(f.dialog, "Memo1" + code), "popis");

    // The first has a unit that none of these five boxes takes, the second one comma too many. The
    // message has to name the field and quote the text as typed.
    for (const QString &bad : {QString("12 V"), QString("1,2,3")}) {
        type(f.dialog, box, bad);
        // Set again in each round, since a refusal empties it.
        f.app.mainMemo(c)->setPlainText("popis");
        const QList<SeenBox> boxes = f.pressAdd();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.contains(field) && boxes[0].text.contains("není číslo")
                     && boxes[0].text.contains(bad),
                 qPrintable(boxes[0].text));
        QCOMPARE(f.app.db.count(c), 0);
        // A refusal leaves the bad number, the name and the description in place, so the user can
        // correct the one box.
        QCOMPARE(child<QLineEdit>(f.dialog, box)->text(), bad);
        QCOMPARE(child<QLineEdit>(f.dialog, edit(c, 1))->text(), QString("N1"));
        QCOMPARE(child<QPlainTextEdit>(f.dialog, "Memo1" + code)->toPlainText(), QString("popis"));
        QVERIFY(f.app.mainMemo(c)->toPlainText().isEmpty());
    }

    // Correcting that box alone is enough: the same dialog now adds the part.
    type(f.dialog, box, "12,5");
    QCOMPARE(f.pressAdd().size(), 0);
    // The digit after "Edit" is the box number, and number boxes begin at 2: "Edit6BT" gives 6 - 2
    // = 4, the fifth number column. It reads one digit, so it holds for boxes up to 9.
    const Column &column = c.columnsOf(ColumnKind::Number)[box.mid(4, 1).toInt() - 2];
    QCOMPARE(f.app.db.rows(c).value(0).value(column.name).toDouble(), 12.5);
}

void TestAddDialogs::refreshFollowsMainSelector()
{
    App app;
    const Category &bt = category("BT");
    const Category &oa = category("OA");
    app.db.addPart(bt, "N1", {"NPN"});
    // High_Zin and Sym are what the main window shows at start, so Z1 is listed from the
    // beginning.
    app.db.addPart(oa, "Z1", {"High_Zin", "Sym"});
    app.start();

    // BT: the dialog's polarity is written; the list follows the main window.
    AddDialog *btDialog = app.addDialog(bt);
    app.pressAdd(bt);
    type(btDialog, "Edit1BT", "P1");
    child<QComboBox>(btDialog, "ComboBox1PridejBT")->setCurrentIndex(1);
    QCOMPARE(press(btDialog, "btnPridejBT").size(), 0);
    // P1 was stored as PNP while the main window still shows NPN, so it must not appear until the
    // selector is switched.
    QCOMPARE(app.listed(bt), QStringList{"N1"});
    child<QComboBox>(app.tab(bt), "ComboBox1BT")->setCurrentIndex(1);
    QCOMPARE(app.listed(bt), QStringList{"P1"});
    type(btDialog, "Edit1BT", "N2");
    child<QComboBox>(btDialog, "ComboBox1PridejBT")->setCurrentIndex(0);
    QCOMPARE(press(btDialog, "btnPridejBT").size(), 0);
    // The reverse case: N2 is NPN and the window shows PNP, so the refresh leaves it out.
    QCOMPARE(app.listed(bt), QStringList{"P1"});
    type(btDialog, "Edit1BT", "P2");
    child<QComboBox>(btDialog, "ComboBox1PridejBT")->setCurrentIndex(1);
    QCOMPARE(press(btDialog, "btnPridejBT").size(), 0);
    QCOMPARE(app.listed(bt), (QStringList{"P1", "P2"}));

    // OA: both of the main window's selectors count, not the dialog's ticks.
    AddDialog *oaDialog = app.addDialog(oa);
    app.pressAdd(oa);
    type(oaDialog, "Edit1OA", "S1");
    child<QCheckBox>(oaDialog, "CheckBox1")->setChecked(true);  // High_speed
    child<QCheckBox>(oaDialog, "CheckBox8")->setChecked(true);  // Nesym
    QCOMPARE(press(oaDialog, "btnPridejOA").size(), 0);
    // S1 matches neither of the window's selectors, High_Zin and Sym.
    QCOMPARE(app.listed(oa), QStringList{"Z1"});
    child<QComboBox>(app.tab(oa), "ComboBox1OA")->setCurrentIndex(0);  // High_speed
    child<QComboBox>(app.tab(oa), "ComboBox2OA")->setCurrentIndex(1);  // Nesym
    // The ticks are those set for S1, since an add does not clear them; S2 therefore lands in the
    // same two classes and joins S1 in the list.
    type(oaDialog, "Edit1OA", "S2");
    QCOMPARE(press(oaDialog, "btnPridejOA").size(), 0);
    QCOMPARE(app.listed(oa), (QStringList{"S1", "S2"}));
}

// What Konec does differs by category: `emptiesBoxes` clears the text boxes and the memo,
// `untickUsage` clears the usage flags, and `hidesFirst` means that the dialog is already hidden
// when the clearing happens. BT does none of these and just hides.
void TestAddDialogs::konecAndShow_data()
{
    addCodes();
    QTest::addColumn<bool>("emptiesBoxes");
    QTest::addColumn<bool>("untickUsage");
    QTest::addColumn<bool>("hidesFirst");
    QTest::newRow("BT") << "BT" << false << false << false;
    QTest::newRow("UT") << "UT" << true << false << false;
    QTest::newRow("OA") << "OA" << true << true << false;
    QTest::newRow("CFOA") << "CFOA" << true << false << true;
    QTest::newRow("TA") << "TA" << true << false << true;
}

void TestAddDialogs::konecAndShow()
{
    QFETCH(QString, code);
    QFETCH(bool, emptiesBoxes);
    QFETCH(bool, untickUsage);
    QFETCH(bool, hidesFirst);
    const Category &c = category(code);
    App app;
    app.start();
    AddDialog *dialog = app.addDialog(c);
    auto *memo = child<QPlainTextEdit>(dialog, "Memo1" + code);
    auto *nameBox = child<QLineEdit>(dialog, edit(c, 1));
    const QList<QCheckBox *> flags = dialog->findChildren<QCheckBox *>();
    QComboBox *combo = form(c).addDialog.comboName.isEmpty() ? nullptr : child<QComboBox>(dialog, form(c).addDialog.comboName);

    app.pressAdd(c);
    // Each box gets its own number, so a value that was kept can be told from one that moved to
    // another box.
    for (int k = 1; k <= parameterCount(c) + 1; ++k)
        type(dialog, edit(c, k), QString::number(k));
    typeText(memo, "popis");
    for (QCheckBox *flag : flags)
        flag->setChecked(true);
    if (combo)
        combo->setCurrentIndex(1);

    // Pressing the tab's button again only raises the open dialog.
    app.pressAdd(c);
    // Showing the dialog empties the memo, so the text still being there proves that the second
    // press did not show it afresh.
    QCOMPARE(memo->toPlainText(), QString("popis"));

    // Stays without a value if the name box never changes. Otherwise it records whether the dialog
    // was visible at that moment, which is how the order of hiding and emptying is seen from
    // outside.
    std::optional<bool> visibleWhenEmptied;
    connect(nameBox, &QLineEdit::textChanged, dialog, [&] { visibleWhenEmptied = dialog->isVisible(); });
    QCOMPARE(press(dialog, "btnKonec" + code).size(), 0);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(visibleWhenEmptied.has_value(), emptiesBoxes);
    if (emptiesBoxes)
        QCOMPARE(*visibleWhenEmptied, !hidesFirst);
    for (int k = 1; k <= parameterCount(c) + 1; ++k)
        QCOMPARE(child<QLineEdit>(dialog, edit(c, k))->text(), emptiesBoxes ? QString() : QString::number(k));
    QCOMPARE(memo->toPlainText(), emptiesBoxes ? QString() : QString("popis"));
    const QList<Column> flagColumns = c.columnsOf(ColumnKind::Flag);
    for (QCheckBox *flag : flags) {
        // "CheckBox7" without its first 8 letters is 7, which is index 6 of the flag columns.
        const Column &col = flagColumns[flag->objectName().mid(8).toInt() - 1];
        // Supply flags stay ticked in every category; usage flags are cleared just where the row
        // says so.
        QCOMPARE(flag->isChecked(), !(untickUsage && col.group == FlagGroup::Usage));
    }
    if (combo)
        QCOMPARE(combo->currentIndex(), 1);

    // Shown again: the memo is emptied, everything else is as Konec left it.
    disconnect(nameBox, nullptr, dialog, nullptr);
    // Everything was hidden by Konec before this; from here on it is the showing, not the hiding,
    // that is tested.
    app.pressAdd(c);
    QVERIFY(dialog->isVisible());
    QVERIFY(memo->toPlainText().isEmpty());
    // "1" is what the loop above typed in box 1.
    QCOMPARE(nameBox->text(), emptiesBoxes ? QString() : QString("1"));

    // The title bar's close button hides and resets nothing.
    type(dialog, edit(c, 1), "Z9");
    typeText(memo, "jiný");
    dialog->close();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(nameBox->text(), QString("Z9"));
    QCOMPARE(memo->toPlainText(), QString("jiný"));
    app.pressAdd(c);
    QCOMPARE(nameBox->text(), QString("Z9"));
    // The description kept by the close is gone after the next show, so it is the showing that
    // empties it, however the dialog was hidden.
    QVERIFY(memo->toPlainText().isEmpty());
    QCOMPARE(app.db.count(c), 0);
}

void TestAddDialogs::duplicateAddedByAnotherProgram()
{
    QFETCH(QString, code);
    const Category &c = category(code);
    // The dialog's insert waits far longer than the other program needs on a
    // loaded machine to see it waiting.
    OpenAddDialog f(c, "R1", [](TestCatalogue &db) { db.setLockTimeout(120); });
    App &app = f.app;
    AddDialog *dialog = f.dialog;
    app.mainMemo(c)->setPlainText("popis");

    // Another program adds the same name between the dialog's duplicate
    // check and its insert. On PostgreSQL it is a real second connection,
    // and its row stays. SQLite lets a waiting writer in only after a busy
    // timeout that cannot be watched from outside, so there a trigger adds
    // the row within the dialog's own insert, and goes with it.
    std::future<QString> otherProgram;
    // The row is in place but uncommitted when this returns, so the press below passes the
    // duplicate check and then waits in its insert. The future is declared after `f` and so is
    // destroyed first: the other program ends before the catalogue goes.
    if (app.db.isPostgreSQL()) {
        otherProgram = addWhenAnotherInsertWaits(app.db.databaseName(), c, "R1");
    } else {
        // The trigger puts the same name in just ahead of the dialog's row, which then breaks the
        // unique name. SQLite undoes the whole failed statement, trigger row included, hence the
        // count of 0 below. By default a trigger does not fire again for its own insert.
        app.db.exec(QString("CREATE TRIGGER other_program BEFORE INSERT ON %1 "
                            "BEGIN INSERT INTO %1 (Nazev_soucastky) VALUES (NEW.Nazev_soucastky); END")
                        .arg(c.table));
    }

    const QList<SeenBox> boxes = press(dialog, "btnPridej" + code);

    // An empty error means that the program saw an insert waiting and then committed, so the
    // dialog really was past its check. SQLite has no second program and leaves the future
    // invalid.
    if (otherProgram.valid())
        QCOMPARE(otherProgram.get(), QString());
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains("R1") && boxes[0].text.contains("Nic nebylo zapsáno"), qPrintable(boxes[0].text));
    QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
    if (app.db.isPostgreSQL()) {
        QCOMPARE(app.db.allNames(c), QStringList{"R1"});
        // The description tells whose row it is: the other program's, neither replaced nor altered
        // by the dialog.
        QCOMPARE(app.db.rows(c)[0].value(DescriptionColumn).toString(), QString("jiný program"));
    } else {
        QCOMPARE(app.db.count(c), 0);
    }
    QVERIFY(app.listed(c).isEmpty());
    QVERIFY(app.mainMemo(c)->toPlainText().isEmpty());
    QCOMPARE(child<QLineEdit>(dialog, edit(c, 1))->text(), QString("R1"));
}

void TestAddDialogs::engineErrorIsShownAndStopsTheAttempt()
{
    App app;
    const Category &bt = category("BT");
    app.db.addPart(bt, "N1", {"NPN"});
    app.start();
    AddDialog *dialog = app.addDialog(bt);
    app.pressAdd(bt);
    type(dialog, "Edit1BT", "N2");
    // Dropped after the window has loaded its list and the dialog is open, so the press is what
    // meets the missing table.
    app.db.dropTable(bt);
    app.mainMemo(bt)->setPlainText("popis");

    const QList<SeenBox> boxes = press(dialog, "btnPridejBT");

    QCOMPARE(boxes.size(), 1);
    // The icon sets an engine error apart from a refusal, whose box has none.
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(boxes[0].text.contains("Bipolarni_tranzistory"), qPrintable(boxes[0].text));
    // Unlike after a refusal, the main memo keeps its text and the list is not read again: the
    // attempt ends where the error arose.
    QCOMPARE(app.mainMemo(bt)->toPlainText(), QString("popis"));
    QCOMPARE(app.listed(bt), QStringList{"N1"});
    QVERIFY(dialog->isVisible());
}

void TestAddDialogs::saysWhatHappenedWithSignals()
{
    // The dialog alone, with no main window: what it did is all in its signals.
    QFETCH(QString, code);
    const Category &c = category(code);
    TestCatalogue db;
    // The order of these locals matters: the dialog is destroyed before the catalogue it was
    // given, and that before the test database.
    Catalogue catalogue(db.config());
    AddDialog dialog(c, catalogue);
    // The spies count from here on and are never reset, so the numbers below are running totals.
    QSignalSpy added(&dialog, &AddDialog::partAdded);
    QSignalSpy refused(&dialog, &AddDialog::refused);
    dialog.showAndRaise();
    tickRequired(&dialog, c);
    const QString save = form(c).addDialog.saveButtonName;

    QCOMPARE(press(&dialog, save).size(), 1);  // no name
    QCOMPARE(added.count(), 0);
    QCOMPARE(refused.count(), 1);

    type(&dialog, edit(c, 1), "<b>N1</b>");
    QCOMPARE(press(&dialog, save).size(), 0);
    QCOMPARE(added.count(), 1);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(db.allNames(c), QStringList{"<b>N1</b>"});

    const QList<SeenBox> refusals = press(&dialog, save);  // now a duplicate
    QCOMPARE(refusals.size(), 1);
    QCOMPARE(refusals[0].text, duplicate("<b>N1</b>"));
    QCOMPARE(refusals[0].textFormat, Qt::PlainText);  // the name as it is, not as markup
    QCOMPARE(added.count(), 1);
    QCOMPARE(refused.count(), 2);

    // An engine error is neither: nothing to refresh, no refusal shown.
    db.dropTable(c);
    type(&dialog, edit(c, 1), "N2");
    const QList<SeenBox> boxes = press(&dialog, save);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(added.count(), 1);
    QCOMPARE(refused.count(), 2);
}

void TestAddDialogs::firstFaultAnswers_data()
{
    // Two faults at once: the dialog's own checks come before the number
    // check, in the dialog's order. "X1" is in the table already.
    addCodes();
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tickFlags");
    QTest::addColumn<QString>("message");
    // For every category the number is wrong as well, so the name check and the duplicate check
    // are both shown to come before it.
    for (const Category &c : categories()) {
        QTest::addRow("%s: name", qPrintable(c.code)) << c.code << "" << true << NameMissing;
        QTest::addRow("%s: duplicate", qPrintable(c.code)) << c.code << "X1" << true << duplicate("X1");
    }
    QTest::newRow("OA: duplicate before usage") << "OA" << "X1" << false << duplicate("X1");
    QTest::newRow("OA: usage") << "OA" << "X2" << false << UsageMissing;
    QTest::newRow("CFOA: supply before duplicate") << "CFOA" << "X1" << false << SupplyMissing;
    QTest::newRow("TA: duplicate before supply") << "TA" << "X1" << false << duplicate("X1");
    // With a new name and no flags to tick, the number is the one fault left. "Uce max[V]" is BT's
    // box 2, where the test types "dva".
    QTest::newRow("BT: the number last") << "BT" << "X2" << true << "Hodnota „dva“ v poli „Uce max[V]“ není číslo.";
}

void TestAddDialogs::firstFaultAnswers()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, tickFlags);
    QFETCH(QString, message);
    const Category &c = category(code);
    OpenAddDialog f(c, {}, [&](TestCatalogue &db) { db.addPart(c, "X1", {}); });
    // The helper has ticked the required flags already, so they are cleared again for rows that
    // need them missing.
    if (!tickFlags) {
        for (QCheckBox *flag : f.dialog->findChildren<QCheckBox *>())
            flag->setChecked(false);
    }
    type(f.dialog, edit(c, 1), name);
    type(f.dialog, edit(c, 2), "dva");

    const QList<SeenBox> boxes = f.pressAdd();

    QCOMPARE(boxes.size(), 1);
    // The start is enough, since the message about a number may go on after the expected sentence.
    QVERIFY2(boxes[0].text.startsWith(message), qPrintable(boxes[0].text));
    // Only the X1 from before the start: none of these attempts writes a part.
    QCOMPARE(f.app.db.count(c), 1);
}

void TestAddDialogs::numbersAsEngineersWriteThem_data()
{
    // One box of each dialog, what the user types, the tooltip while typing,
    // and the value stored in the column's own unit.
    addCodes();
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<double>("stored");
    // The tooltip puts a no-break space before the unit and between groups of thousands; an
    // ordinary space would fail the comparison.
    const QString nbsp = QString(QChar(0x00A0));
    QTest::newRow("BT ft[MHz]") << "BT" << "Edit3BT" << "250 kHz" << "= " + QString("0,25") + nbsp + "MHz" << 0.25;
    // The k stands for the decimal point and multiplies by a thousand: 1k5 is 1500 W.
    QTest::newRow("UT Ptot[W]") << "UT" << "Edit4UT" << "1k5" << "= " + QString("1") + nbsp + "500" + nbsp + "W" << 1500.0;
    QTest::newRow("OA Icc[mA]") << "OA" << "Edit6OA" << "450 µA" << "= " + QString("0,45") + nbsp + "mA" << 0.45;
    QTest::newRow("CFOA Rin-[Ohm]") << "CFOA" << "Edit6CFOA" << "4R7" << "= " + QString("4,7") + nbsp + "Ohm" << 4.7;
    // The value is converted to the column's unit: 2k2 is 2200 Ohm and is stored as 2.2 in a kOhm
    // column. In the row above, R marks the decimal point alone, so 4R7 is 4.7.
    QTest::newRow("TA Rin[kOhm]") << "TA" << "Edit3TA" << "2k2" << "= " + QString("2,2") + nbsp + "kOhm" << 2.2;
}

void TestAddDialogs::numbersAsEngineersWriteThem()
{
    QFETCH(QString, code);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, tip);
    QFETCH(double, stored);
    const Category &c = category(code);
    OpenAddDialog f(c, "N1");
    // This local hides the function edit() for the rest of the test, so the box is addressed by
    // its name from the data row.
    auto *edit = child<QLineEdit>(f.dialog, box);

    // A wrong unit is refused, naming the unit the box is in.
    type(f.dialog, box, "3 s");
    const QString unit = c.columnsOf(ColumnKind::Number)[box.mid(4, 1).toInt() - 2].unit;
    // The tooltip has to name the unit as soon as the text is typed, before anything is pressed.
    QVERIFY2(edit->toolTip().contains(unit), qPrintable(edit->toolTip()));
    QList<SeenBox> boxes = f.pressAdd();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains(unit), qPrintable(boxes[0].text));
    QCOMPARE(f.app.db.count(c), 0);

    type(f.dialog, box, typed);
    QCOMPARE(edit->toolTip(), tip);
    QCOMPARE(f.pressAdd().size(), 0);
    QCOMPARE(edit->text(), typed);  // never rewritten
    // The same step from box number to column as for the unit: "Edit3BT" gives 3 - 2 = 1, the
    // second number column.
    const QString column = c.columnsOf(ColumnKind::Number)[box.mid(4, 1).toInt() - 2].name;
    QCOMPARE(f.app.db.rows(c).value(0).value(column).toDouble(), stored);
}

void TestAddDialogs::enterInABoxAdds()
{
    // Enter in a box presses "Přidat"; in the description it starts a line.
    QFETCH(QString, code);
    const Category &c = category(code);
    OpenAddDialog f(c, "N1");
    auto *memo = child<QPlainTextEdit>(f.dialog, "Memo1" + code);
    memo->setFocus();
    typeText(memo, "řádek\nřádek");
    // The Return between the two lines went to the memo and must not have pressed the button,
    // although the name alone would have been enough for an add.
    QCOMPARE(f.app.db.count(c), 0);
    auto *box = child<QLineEdit>(f.dialog, edit(c, 2));
    box->setFocus();
    QTest::keyClicks(box, "12");
    // Set up before the key is sent, so that a box opened by that key press is recorded.
    BoxRecorder boxes;
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(f.app.db.count(c), 1);
    // The line break typed in the memo is stored as one "\n" within the description.
    QCOMPARE(f.app.db.rows(c)[0].value(DescriptionColumn).toString(), QString("řádek\nřádek"));
    QVERIFY(f.dialog->isVisible());
}

// Gives the program a main() with a QApplication. The test class is declared in a source file, so
// its moc output has to be included after it.
QTEST_MAIN(TestAddDialogs)
#include "tst_adddialogs.moc"
