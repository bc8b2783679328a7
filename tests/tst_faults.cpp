// Faults met inside the program, on the run's engine: a catalogue published
// for reading only, two programs writing the same catalogue at once, and a
// disk that fills up under an add. Each is driven through the real windows
// where the user meets it, and the catalogue is checked afterwards.

#include "appdriver.h"
#include "cataloguetoolrun.h"
#include "cataloguetransfer.h"
#include "categoryform.h"
#include "enginefailure.h"
#include "statements.h"
#include "storeerror.h"
#include "modals.h"
#include "tinydisk.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

using namespace partanex;
using namespace partanex::test;
using namespace std::chrono_literals;

namespace {

// The part every default list of the category shows: the selectors' initial
// items as its sub-type or flags.
QStringList initialSubType(const Category &c)
{
    QStringList items;
    for (const Selector &s : c.selectors)
        items.append(s.items.value(s.initialIndex));
    return items;
}

QString partName(const Category &c)
{
    return QStringLiteral("P-%1 'x'").arg(c.code);
}

// What a failed action of the store said, or nothing when it worked.
struct Failure {
    QString message;
    StoreError::Kind kind = StoreError::Kind::Other;
    bool failed = false;
};

template <typename Action>
Failure failureOf(Action &&action)
{
    Failure f;
    try {
        action();
    } catch (const StoreError &e) {
        f = {e.message(), e.kind(), true};
    }
    return f;
}

QString integrity(TestCatalogue &db)
{
    if (db.isPostgreSQL())
        return QStringLiteral("ok");
    return db.query("PRAGMA integrity_check").value(0).value(0).toString();
}

// Records what the Datasheet button hands to the desktop.
class Opener final : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Another program on the same catalogue, on a thread and a connection of its
// own: runs `statement` in a transaction and holds it open until go(), then,
// after `hold` (time for the program under test to reach its own statement
// and wait for the lock), commits or rolls back.
class OtherProgram final
{
public:
    OtherProgram(const AliasConfig &config, const Category &c, const Statement &statement, bool commit,
                 std::chrono::milliseconds hold = 1500ms)
    {
        std::future<void> started = m_started.get_future();
        m_outcome = std::async(std::launch::async, [this, config, &c, statement, commit, hold] {
            QString error;
            bool told = false;
            try {
                Catalogue catalogue(config);
                Catalogue::Transaction transaction(catalogue, c);
                catalogue.execute(c, statement);
                m_started.set_value();
                told = true;
                m_go.get_future().wait();
                std::this_thread::sleep_for(hold);
                if (commit)
                    transaction.commit();
                else
                    transaction.rollback();
            } catch (const StoreError &e) {
                error = e.message();
            }
            if (!told)
                m_started.set_value();
            return error;
        });
        started.wait();
    }
    ~OtherProgram()
    {
        if (!m_gone)
            m_go.set_value();
        if (m_outcome.valid())
            m_outcome.wait();
    }
    void go()
    {
        m_gone = true;
        m_go.set_value();
    }
    QString error() { return m_outcome.get(); }

private:
    std::promise<void> m_started;
    std::promise<void> m_go;
    bool m_gone = false;
    std::future<QString> m_outcome;
};

const QVariantList bc547{"BC547", 45.0, 300.0, 0.1, 0.5, 110.0, "původní", "NPN"};
const QVariantList bc547Changed{50.0, 250.0, 0.2, 0.625, 420.0, "změněný", "NPN"};

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void readOnlySwitch_data();
    void readOnlySwitch();
    void readOnlyCatalogueIsReadAndNeverWritten();
    void readOnlyCatalogueRefusesTheTool();
    void readOnlyCatalogueRefusesTheMenuImport();

    void twoProgramsAddTheSameName_data();
    void twoProgramsAddTheSameName();
    void changeOfAPartAnotherProgramDeleted();
    void actionWhileAnotherProgramWrites_data();
    void actionWhileAnotherProgramWrites();
    void changeAndDeletionAtOnce_data();
    void changeAndDeletionAtOnce();

    void diskFullDuringAnAdd();
};

void TestFaults::readOnlySwitch_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("readOnly");
    for (const char *yes : {"true", "1", "yes", "Yes", " TRUE "})
        QTest::addRow("readonly=%s", yes) << yes << true;
    for (const char *no : {"false", "0", "no", "NO"})
        QTest::addRow("readonly=%s", no) << no << false;
}

void TestFaults::readOnlySwitch()
{
    QFETCH(QString, value);
    QFETCH(bool, readOnly);
    TestCatalogue db;
    db.setReadOnly(value);
    const Category &ut = category("UT");
    Catalogue catalogue(db.config());
    QCOMPARE(catalogue.isReadOnly(ut), readOnly);
    const Failure f = failureOf([&] {
        catalogue.execute(ut, statements::insert(ut, {"J310", 25.0, 0.06, 0.35, "JFET", "N-FET"}));
    });
    QCOMPARE(f.failed, readOnly);
    QCOMPARE(db.count(ut), readOnly ? 0 : 1);
}

void TestFaults::readOnlyCatalogueIsReadAndNeverWritten()
{
    App app;
    for (const Category &c : categories())
        app.db.addPart(c, partName(c), initialSubType(c), {}, "popis " + c.code);
    QMap<QString, QMap<QString, QVariantMap>> before;
    for (const Category &c : categories())
        before[c.code] = app.db.rowsByName(c);
    app.db.setReadOnly();
    app.start();

    for (const Category &c : categories()) {
        const QString refusal = enginefailure::readOnlyMessage(c);
        QVERIFY2(refusal.contains("„" + c.alias() + "“") && refusal.contains("jen pro čtení"), qPrintable(refusal));
        QCOMPARE(app.listed(c), QStringList{partName(c)});

        // Smazat: the refusal instead of the question.
        app.select(c, partName(c));
        QList<SeenBox> boxes;
        {
            BoxRecorder recorder;
            app.click(c, "btnSmaz" + c.code);
            boxes = recorder.boxes();
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, refusal);
        QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(app.listed(c), QStringList{partName(c)});

        // Přidat: the refusal comes before the form's own checks (the name
        // box is empty), and the dialog stays open.
        app.pressAdd(c);
        AddDialog *add = app.addDialog(c);
        boxes = press(add, form(c).addDialog.saveButtonName);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, refusal);
        QVERIFY(add->isVisible());
        type(add, edit(c, 1), "Nová");
        boxes = press(add, form(c).addDialog.saveButtonName);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, refusal);
        QVERIFY(add->isVisible());

        // Změnit: the part loads, its edits are refused.
        app.select(c, partName(c));
        app.pressChange(c);
        ChangeDialog *change = app.changeDialog(c);
        QCOMPARE(child<QLineEdit>(change, edit(c, 1))->text(), partName(c));
        type(change, edit(c, 2), "7");
        boxes = press(change, form(c).changeDialog.saveButtonName);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, refusal);
        QVERIFY(change->isVisible());

        // The engine refuses too, with the same words, should a write get
        // past the windows.
        QList<Failure> engine{
            failureOf([&] { app.catalogue->execute(c, statements::remove(c, partName(c))); }),
            failureOf([&] {
                Catalogue::Transaction t(*app.catalogue, c);
                const QList<QVariantList> rows = app.catalogue->rows(c);
                QVariantList row = rows.first();
                row[c.nameIndex()] = QStringLiteral("Kopie");
                app.catalogue->insertRows(c, 1, [&](qsizetype) { return row; });
                t.commit();
            }),
        };
        for (const Failure &f : engine) {
            QVERIFY(f.failed);
            QCOMPARE(f.message, refusal);
            QVERIFY(f.kind == StoreError::Kind::ReadOnly);
        }
        QCOMPARE(app.db.rowsByName(c), before[c.code]);
    }

    // Reading: a filter, a description and a datasheet.
    const Category &bt = category("BT");
    app.showTab(bt);
    child<QCheckBox>(app.tab(bt), "CheckBox1BT")->setChecked(true);
    type(app.tab(bt), "Edit1BT", "0");
    type(app.tab(bt), "Edit2BT", "2");
    app.click(bt, "btnTriditBT");
    QCOMPARE(app.listed(bt), QStringList{partName(bt)});
    type(app.tab(bt), "Edit2BT", "0,5");
    app.click(bt, "btnTriditBT");
    QCOMPARE(app.listed(bt), QStringList{});
    app.click(bt, "btnNactiBT");
    child<QCheckBox>(app.tab(bt), "CheckBoxPopisBT")->setChecked(true);
    app.select(bt, partName(bt));
    QCOMPARE(app.mainMemo(bt)->toPlainText(), QStringLiteral("popis BT"));
    // The datasheet is there to be opened.
    const QString sheet = app.windows->form1->documentFolder() + form(bt).datasheetFolder + partName(bt) + ".pdf";
    QVERIFY(QDir().mkpath(QFileInfo(sheet).absolutePath()));
    QFile pdf(sheet);
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    Opener opener;
    QDesktopServices::setUrlHandler("file", &opener, "open");
    app.click(bt, "btnZobrazPdfBT");
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(opener.opened.size(), 1);
    QVERIFY2(opener.opened[0].toLocalFile().endsWith("/" + partName(bt) + ".pdf"), qPrintable(opener.opened[0].toString()));
}

void TestFaults::readOnlyCatalogueRefusesTheTool()
{
    // The tool's writing commands refuse a read-only alias with exit code 1
    // before they touch anything; the export reads as usual.
    TestCatalogue db;
    const Category &oa = category("OA");
    db.addPart(oa, "TL071", {"High_Zin", "Sym"}, {}, "JFET vstup");
    db.setReadOnly("yes");
    const QString folder = db.folder() + "/export";
    ToolOutput r = runCatalogueTool({"export-csv", folder}, db);
    QCOMPARE(r.code, 0);
    QVERIFY(QFile::exists(folder + "/" + oa.table + ".csv"));

    // Another catalogue's export, with a part that is not in this one.
    TestCatalogue other;
    other.addPart(oa, "OPA627", {"Hi_accuracy", "Sym"});
    QCOMPARE(runCatalogueTool({"export-csv", "--category", "OA", db.folder() + "/opa.csv"}, other).code, 0);

    struct Case {
        QStringList args;
        QString expected;
    };
    const QList<Case> cases{
        {{"import-csv", "--category", "OA", db.folder() + "/opa.csv"}, enginefailure::readOnlyMessage(oa)},
        {{"import-csv", "--skip-bad", folder}, enginefailure::readOnlyMessage(categories().first())},
        {{"create", "--replace"}, "jen pro čtení (readonly)"},
        {{"create", "--demo"}, "jen pro čtení (readonly)"},
    };
    for (const Case &c : cases) {
        r = runCatalogueTool(c.args, db);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(c.expected), qPrintable(c.args.join(' ') + ": " + r.err));
        QCOMPARE(db.allNames(oa), QStringList{"TL071"});
        QCOMPARE(db.count(category("BT")), 0);
    }
}

void TestFaults::readOnlyCatalogueRefusesTheMenuImport()
{
    // The "Soubor" menu's import: the refusal once the files are chosen,
    // before any is read, and the table untouched.
    const Category &ut = category("UT");
    TestCatalogue other;
    other.addPart(ut, "BF245", {"N-FET"});
    QTemporaryDir dir;
    const QString file = dir.filePath(ut.table + ".csv");
    QCOMPARE(runCatalogueTool({"export-csv", "--category", "UT", file}, other).code, 0);

    App app;
    app.db.addPart(ut, "J310", {"N-FET"});
    app.db.setReadOnly();
    app.start();
    auto files = answerFileDialog({file}, CatalogueTransfer::standardCsvFilter());
    QList<SeenBox> boxes;
    {
        BoxRecorder recorder;
        child<QAction>(app.windows->form1.get(), "Importovat_z_CSV")->trigger();
        boxes = recorder.boxes();
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, enginefailure::readOnlyMessage(ut));
    QCOMPARE(app.db.allNames(ut), QStringList{"J310"});
    QCOMPARE(app.listed(ut), QStringList{"J310"});
}

void TestFaults::twoProgramsAddTheSameName_data()
{
    QTest::addColumn<bool>("otherCommits");
    QTest::newRow("the other program commits first") << true;
    QTest::newRow("the other program rolls back") << false;
}

void TestFaults::twoProgramsAddTheSameName()
{
    // The dialog's duplicate check passes while the other program's row is
    // not yet committed; its insert then waits for the other program's lock.
    QFETCH(bool, otherCommits);
    App app;
    app.db.setLockTimeout(120);
    const Category &bt = category("BT");
    app.start();
    app.pressAdd(bt);
    AddDialog *dialog = app.addDialog(bt);
    type(dialog, edit(bt, 1), "BC547");
    type(dialog, edit(bt, 2), "45");

    OtherProgram other(app.db.config(), bt, statements::insert(bt, bc547), otherCommits);
    other.go();
    const QList<SeenBox> boxes = press(dialog, form(bt).addDialog.saveButtonName);
    QCOMPARE(other.error(), QString());
    const QList<QVariantMap> rows = app.db.rows(bt);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(NameColumn).toString(), QStringLiteral("BC547"));
    if (otherCommits) {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.contains("mezitím ji mohl přidat jiný program"), qPrintable(boxes[0].text));
        QCOMPARE(rows[0].value("Popis").toString(), QStringLiteral("původní"));
        QVERIFY(dialog->isVisible());
    } else {
        QCOMPARE(boxes.size(), 0);
        QCOMPARE(rows[0].value("Max_napeti_CE").toDouble(), 45.0);
        QCOMPARE(app.listed(bt), QStringList{"BC547"});
    }
}

void TestFaults::changeOfAPartAnotherProgramDeleted()
{
    // The change dialog holds the part loaded while another program deletes
    // it: "Změnit" must not report a change that went nowhere, nor bring the
    // part back.
    App app;
    const Category &ut = category("UT");
    app.db.addPart(ut, "J310", {"N-FET"}, {25, 0.06, 0.35}, "JFET");
    app.start();
    app.select(ut, "J310");
    app.pressChange(ut);
    ChangeDialog *dialog = app.changeDialog(ut);
    type(dialog, edit(ut, 2), "30");

    Catalogue other(app.db.config());
    QCOMPARE(other.execute(ut, statements::remove(ut, "J310")), 1);
    const QList<SeenBox> boxes = press(dialog, form(ut).changeDialog.saveButtonName);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("V katalogu není součástka s názvem „J310“. Nic nebylo změněno."));
    QCOMPARE(app.db.count(ut), 0);
}

void TestFaults::actionWhileAnotherProgramWrites_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Smazat") << "delete";
    QTest::newRow("Přidat") << "add";
    QTest::newRow("Změnit") << "change";
}

void TestFaults::actionWhileAnotherProgramWrites()
{
    // Another program holds the table locked for writing longer than the
    // alias waits: the action ends in one clear message, writes nothing, and
    // works once the lock is gone.
    QFETCH(QString, action);
    App app;
    const Category &bt = category("BT");
    app.db.addPart(bt, "BC547", {"NPN"}, {45, 300, 0.1, 0.5, 110}, "původní");
    app.db.setLockTimeout(0.3);
    app.start();
    app.select(bt, "BC547");
    QWidget *window = app.tab(bt);
    QString button = "btnSmazBT";
    if (action == "add") {
        app.pressAdd(bt);
        window = app.addDialog(bt);
        button = form(bt).addDialog.saveButtonName;
        type(window, edit(bt, 1), "BC337");
    } else if (action == "change") {
        app.pressChange(bt);
        window = app.changeDialog(bt);
        button = form(bt).changeDialog.saveButtonName;
        type(window, edit(bt, 2), "50");
    }
    const QMap<QString, QVariantMap> before = app.db.rowsByName(bt);
    auto pressAndAnswer = [&] {
        BoxRecorder boxes(action == "delete" ? QMessageBox::Yes : QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
        return boxes.boxes();
    };

    app.db.lockForWriting(bt);
    QList<SeenBox> boxes = pressAndAnswer();
    app.db.releaseLock();
    QVERIFY(!boxes.isEmpty());
    const SeenBox &error = boxes.last();
    QCOMPARE(error.icon, QMessageBox::Critical);
    QVERIFY2(error.text.startsWith(QStringLiteral("Katalog u aliasu „Bipolarni_tranzistory“ (tabulka "
                                                  "Bipolarni_tranzistory) má právě zamčený jiný program")),
             qPrintable(error.text));
    QVERIFY2(error.text.contains(QStringLiteral("do 0,3 s")), qPrintable(error.text));
    QCOMPARE(app.db.rowsByName(bt), before);
    QCOMPARE(app.listed(bt), QStringList{"BC547"});
    QVERIFY(window->isVisible());

    boxes = pressAndAnswer();
    QCOMPARE(boxes.size(), action == "delete" ? 1 : 0);
    const QMap<QString, QVariantMap> after = app.db.rowsByName(bt);
    if (action == "delete")
        QVERIFY(after.isEmpty());
    else if (action == "add")
        QCOMPARE(after.keys(), (QStringList{"BC337", "BC547"}));
    else
        QCOMPARE(after.value("BC547").value("Max_napeti_CE").toDouble(), 50.0);
}

void TestFaults::changeAndDeletionAtOnce_data()
{
    QTest::addColumn<bool>("deletionFirst");
    QTest::addColumn<bool>("firstCommits");
    QTest::addColumn<int>("secondRows");
    QTest::addColumn<bool>("partRemains");
    QTest::newRow("change waits for a deletion") << true << true << 0 << false;
    QTest::newRow("change waits for a deletion rolled back") << true << false << 1 << true;
    QTest::newRow("deletion waits for a change") << false << true << 1 << false;
    QTest::newRow("deletion waits for a change rolled back") << false << false << 1 << false;
}

void TestFaults::changeAndDeletionAtOnce()
{
    // Two programs, each its own Catalogue and connection; the second one's
    // statement waits for the first one's transaction. Either the part is
    // gone, or it is there once and wholly changed, and the count the second
    // program gets says which (a change of 0 rows is what the change dialog
    // reports as not stored).
    QFETCH(bool, deletionFirst);
    QFETCH(bool, firstCommits);
    QFETCH(int, secondRows);
    QFETCH(bool, partRemains);
    TestCatalogue db;
    const Category &bt = category("BT");
    db.addPart(bt, "BC557", {"PNP"}, {45, 150, 0.1, 0.5, 220}, "beze změny");
    db.setLockTimeout(120);
    Catalogue first(db.config());
    QCOMPARE(first.execute(bt, statements::insert(bt, bc547)), 1);
    const Statement change = statements::update(bt, bc547Changed, "BC547");
    const Statement deletion = statements::remove(bt, "BC547");

    auto transaction = std::make_unique<Catalogue::Transaction>(first, bt);
    QCOMPARE(first.execute(bt, deletionFirst ? deletion : change), 1);
    const AliasConfig config = db.config();
    std::future<int> second = std::async(std::launch::async, [&] {
        Catalogue program(config);
        return program.execute(bt, deletionFirst ? change : deletion);
    });
    // Still waiting for the first program's lock.
    QVERIFY(second.wait_for(700ms) == std::future_status::timeout);
    if (firstCommits)
        transaction->commit();
    else
        transaction->rollback();
    QCOMPARE(second.get(), secondRows);

    QStringList names = db.allNames(bt);
    names.sort();
    QCOMPARE(names, partRemains ? (QStringList{"BC547", "BC557"}) : QStringList{"BC557"});
    for (const QVariantMap &row : db.rows(bt)) {
        if (row.value(NameColumn) == "BC557") {
            QCOMPARE(row.value("Popis").toString(), QStringLiteral("beze změny"));
            continue;
        }
        QVariantList values;
        for (const Column &col : bt.columns)
            if (col.kind != ColumnKind::Name)
                values.append(row.value(col.name));
        QCOMPARE(values, bc547Changed);
    }
    QCOMPARE(integrity(db), QStringLiteral("ok"));
}

void TestFaults::diskFullDuringAnAdd()
{
    // The disk under the catalogue (SQLite: its file's, PostgreSQL: the
    // table's tablespace) fills up while the program runs. The table starts
    // empty, so that on the server too the add needs a new page on that disk.
    const Category &bt = category("BT");
    const Category &ut = category("UT");
    TinyDiskCatalogue tiny(bt, 512 * 1024);
    tiny.db().addPart(ut, "J310", {"N-FET"});
    App app(tiny.db());
    app.start();
    app.pressAdd(bt);
    AddDialog *dialog = app.addDialog(bt);
    type(dialog, edit(bt, 1), "BC337");
    type(dialog, edit(bt, 2), "45");
    type(dialog, edit(bt, 3), "800");

    tiny.disk().fill();
    QList<SeenBox> boxes = press(dialog, form(bt).addDialog.saveButtonName);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(boxes[0].text.startsWith(QStringLiteral("Pro katalog u aliasu „Bipolarni_tranzistory“ (tabulka "
                                                     "Bipolarni_tranzistory, ")),
             qPrintable(boxes[0].text));
    QVERIFY2(boxes[0].text.contains(QStringLiteral("došlo místo na disku. Akce se neprovedla; uvolněte místo a "
                                                   "zopakujte ji.\n")),
             qPrintable(boxes[0].text));
    QVERIFY(dialog->isVisible());
    QCOMPARE(tiny.db().count(bt), 0);
    QCOMPARE(integrity(tiny.db()), QStringLiteral("ok"));
    // The full disk does not stop the reading.
    app.click(ut, "btnNactiUT");
    QCOMPARE(app.listed(ut), QStringList{"J310"});

    // With room again the same add goes through, and the catalogue is sound.
    tiny.disk().makeRoom();
    boxes = press(dialog, form(bt).addDialog.saveButtonName);
    QCOMPARE(boxes.size(), 0);
    QCOMPARE(tiny.db().allNames(bt), QStringList{"BC337"});
    QCOMPARE(tiny.db().rowsByName(bt).value("BC337").value("Tranzitni_kmitocet").toDouble(), 800.0);
    QCOMPARE(integrity(tiny.db()), QStringLiteral("ok"));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
