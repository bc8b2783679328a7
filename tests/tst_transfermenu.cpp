// The "Soubor" menu: imports and exports through the real file dialogs,
// progress dialog and report, the same results as the catalogue tool's
// commands, and the lists refilled afterwards; and "O programu".

#include "aboutbox.h"
#include "appdriver.h"
#include "cataloguetoolrun.h"
#include "cataloguetransfer.h"
#include "importreportdialog.h"
#include "modals.h"
#include "paradoxwriter.h"

#include <QAction>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

namespace {

// What the report dialog showed.
struct SeenReport {
    bool shown = false;
    QString verdict;
    QStringList summary;   // "table|read|written|skipped"
    QStringList problems;  // "table|row|column"
    QStringList unlisted;  // "table|name|why"
    QString unlistedNote;
    bool offersRunWithoutBadRows = false;
};

// Collects the chosen columns of each row as one "a|b|c" string, so a test can compare a whole
// table with a plain list. A null table gives an empty list, the same as a table without rows.
// Each requested cell must hold an item, because its text is read directly.
QStringList rowsOf(QTableWidget *table, const QList<int> &columns)
{
    QStringList rows;
    if (!table)
        return rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c : columns)
            cells << table->item(r, c)->text();
        rows << cells.join('|');
    }
    return rows;
}

SeenReport read(ImportReportDialog *report)
{
    SeenReport r;
    r.shown = true;
    r.verdict = report->verdict();
    // Column 1 of the summary is left out, so the strings read as table, rows read, rows written
    // and rows skipped: "Bipolarni_tranzistory|2|2|0" means that both rows went in.
    r.summary = rowsOf(report->findChild<QTableWidget *>("ImportSummary"), {0, 2, 3, 4});
    r.problems = rowsOf(report->findChild<QTableWidget *>("ImportProblems"), {0, 2, 3});
    r.unlisted = rowsOf(report->findChild<QTableWidget *>("ImportUnlisted"), {0, 1, 2});
    // The label need not exist in a report; the note then keeps its null string.
    if (auto *note = report->findChild<QLabel *>("ImportUnlistedNote"))
        r.unlistedNote = note->text();
    // Only the button's existence is tested, so a report that cannot be repeated must not create
    // the button at all; a hidden one would still count as an offer.
    r.offersRunWithoutBadRows = report->findChild<QPushButton *>("btnImportWithoutBadRows") != nullptr;
    return r;
}

// Reads each report and closes it; the first `again` of them are answered
// with the run without the bad rows instead.
std::shared_ptr<QTimer> answerReports(QList<SeenReport> &seen, int again = 0)
{
    return onModal<ImportReportDialog>([&seen, again](ImportReportDialog *report) {
        // The handler can be called again for a dialog it has already dealt with. The property
        // marks that dialog, so each report is recorded and answered once while the handler stays
        // ready for the next one.
        if (report->property("answered").toBool())
            return false;
        report->setProperty("answered", true);
        // Decided before the report is appended, since the size is the number of earlier reports.
        // With `again` = 1 the first report sees 0 < 1 and repeats the run, the second sees 1 < 1
        // and is closed.
        const bool runAgain = seen.size() < again;
        seen << read(report);
        if (runAgain)
            report->findChild<QPushButton *>("btnImportWithoutBadRows")->click();
        else
            report->findChild<QPushButton *>("btnZavrit")->click();
        return false;
    });
}

// The variant for tests that expect a single report: the dialog is read while it still exists,
// then closed. `seen` is held by reference and has to outlive the returned timer. If no report
// appears, `seen.shown` stays false, which a test can check.
std::shared_ptr<QTimer> answerReport(SeenReport &seen)
{
    return onModal<ImportReportDialog>([&seen](ImportReportDialog *report) {
        seen = read(report);
        report->findChild<QPushButton *>("btnZavrit")->click();
        return true;
    });
}

// Records every text the progress dialog shows.
std::shared_ptr<QTimer> recordProgress(QStringList &labels)
{
    return onModal<QProgressDialog>([&labels](QProgressDialog *progress) {
        // The handler sees the same text many times between two steps, so only a change from the
        // last recorded text is added. A text that comes back after a different one is recorded
        // again.
        if (labels.isEmpty() || labels.last() != progress->labelText())
            labels << progress->labelText();
        return false;
    });
}

// Presses "Zrušit" once the progress dialog shows a text that starts so.
std::shared_ptr<QTimer> cancelAt(const QString &start)
{
    return onModal<QProgressDialog>([start](QProgressDialog *progress) {
        // Matching the start is enough to stop in a given phase: the row number that follows in
        // the text need not be known. The button is found by type alone, as a QProgressDialog has
        // just its cancel button unless more are added.
        if (!progress->labelText().startsWith(start))
            return false;
        progress->findChild<QPushButton *>()->click();
        return true;
    });
}

// Replaces whatever the file held. The QFile closes as it goes out of scope, so the bytes are on
// disk before the import opens the file. A failed QVERIFY leaves only this helper: the failure is
// recorded, but the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A CSV file of BT or UT parts (no flag columns): each part a name and its
// sub-type, every number `number`.
QByteArray csvOf(const Category &c, const QList<QPair<QString, QString>> &parts, const QString &number = "1.5",
                 QChar separator = ',')
{
    // The header and the fields both follow the order of c.columns, so each value lands under its
    // own name. Nothing is quoted, so no name, number or sub-type may contain the separator; that
    // is why a number such as "2,5" has to go with ';'.
    QStringList lines{c.columnNames().join(separator)};
    for (const auto &[name, subType] : parts) {
        QStringList fields;
        for (const Column &col : c.columns) {
            switch (col.kind) {
            case ColumnKind::Name: fields << name; break;
            case ColumnKind::Number: fields << number; break;
            case ColumnKind::Description: fields << "popis " + name; break;
            default: fields << subType; break;
            }
        }
        lines << fields.join(separator);
    }
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

// Gives names that differ within one prefix, so no row is rejected as a duplicate. The width of 4
// is a minimum: prefix "T" runs from "T-0001" through "T-9999" to "T-20000".
QList<QPair<QString, QString>> numberedParts(const QString &prefix, int count, const QString &subType)
{
    QList<QPair<QString, QString>> parts;
    for (int i = 1; i <= count; ++i)
        parts << qMakePair(QStringLiteral("%1-%2").arg(prefix).arg(i, 4, 10, QChar('0')), subType);
    return parts;
}

// Returns only when the whole action is over, including the dialogs it opens on the way. Whatever
// answers those dialogs must therefore be set up before the call, and the results can be checked
// straight after it.
void trigger(App &app, const QString &action)
{
    child<QAction>(app.windows->form1.get(), action)->trigger();
}

// A file that cannot be opened gives "missing" and an empty one gives an empty array, so a
// comparison tells the two apart.
QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

} // namespace

// Each test builds its own App and, where files are involved, its own temporary folder, so the
// tests do not depend on their order. They share one pattern: prepare the catalogue and the files,
// install the handlers for the expected dialogs, trigger the menu action, then check the report,
// the database and the list on the tab. A slot ending in _data supplies the rows for the test it
// is named after.
class TestTransferMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menus();
    void importsParadoxWithProgressAndReport();
    void badRowsStopUntilTheUserLeavesThemOut();
    void paradoxWithoutCodePageAsksForIt_data();
    void paradoxWithoutCodePageAsksForIt();
    void cancelWritesNothingOfTheTableInProgress_data();
    void cancelWritesNothingOfTheTableInProgress();
    void csvImportTakesTheFormatFromTheFilterAndAsksForUnknownFiles();
    void reportNamesPartsNoListShows();
    void exportWritesWhatTheToolWrites_data();
    void exportWritesWhatTheToolWrites();
    void exportAsksBeforeOverwriting();
    void aboutShowsVersionLicenceAndCatalogue();
    void konecClosesTheMainWindow();
};

void TestTransferMenu::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("Partanex"));
}

void TestTransferMenu::menus()
{
    App app;
    app.start();
    QMenuBar *bar = app.windows->form1->menuBar();
    QStringList titles;
    for (QAction *a : bar->actions())
        titles << a->menu()->objectName() + "=" + a->text();
    // The lists are compared in order, so moving an entry fails as well as renaming it. The object
    // names matter beyond this test, because trigger() finds the actions by them.
    QCOMPARE(titles, (QStringList{"Soubor=&Soubor", "Napoveda=&Nápověda"}));

    QStringList file;
    for (QAction *a : child<QMenu>(bar, "Soubor")->actions())
        file << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + "=" + a->text());
    QCOMPARE(file, (QStringList{"Importovat_z_Paradoxu=Importovat z Paradoxu…", "Importovat_z_CSV=Importovat z CSV…",
                                "Importovat_tabulku=Importovat tabulku…", "Exportovat_do_CSV=Exportovat do CSV…", "-",
                                "Konec=Konec"}));

    // "Popis parametrů" stays the first item of its menu, "O programu" follows.
    QStringList help;
    for (QAction *a : child<QMenu>(bar, "Napoveda")->actions())
        help << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + "=" + a->text());
    QCOMPARE(help, (QStringList{"Popis_parametru=Popis parametrů", "-", "O_programu=O programu"}));
}

void TestTransferMenu::importsParadoxWithProgressAndReport()
{
    App app;
    app.db.addPart(category("BT"), "BC547", {"NPN"});
    app.start();
    QCOMPARE(app.listed(category("BT")), QStringList{"BC547"});

    QTemporaryDir dir;
    const Category &bt = category("BT");
    // The file name is in capitals while the report below names the table "Bipolarni_tranzistory",
    // so the test also covers matching a file to its table regardless of case. One row is an NPN
    // and one a PNP, and the PNP has no description.
    writeParadoxTable(dir.filePath("BIPOLARNI_TRANZISTORY.DB"), paradoxColumns(bt),
                      {{"KD503", 80.0, 2.5, 20.0, 150.0, 40.0, "výkonový", "NPN"},
                       {"BD140", 80.0, 50.0, 1.5, 12.5, 40.0, QVariant(), "PNP"}});

    // The handlers keep references to these two, so they are declared first: locals are destroyed
    // in reverse order, and the timers let go before the data does.
    QStringList labels;
    SeenReport report;
    auto folder = answerFileDialog({dir.path()});
    auto progress = recordProgress(labels);
    auto answer = answerReport(report);
    trigger(app, "Importovat_z_Paradoxu");

    QVERIFY(report.shown);
    QCOMPARE(report.verdict, QStringLiteral("Import je dokončen."));
    QCOMPARE(report.summary, QStringList{"Bipolarni_tranzistory|2|2|0"});
    QVERIFY(report.problems.isEmpty());
    QVERIFY(!report.offersRunWithoutBadRows);
    // The progress dialog named the file or the table and the row; the
    // import runs on its own thread, and the dialog shows the newest step
    // whenever it paints.
    labels.removeAll(QString());  // the dialog is up before the first step
    QVERIFY(!labels.isEmpty());
    for (const QString &label : std::as_const(labels)) {
        QVERIFY2((label.startsWith("Čtu „") && label.contains("BIPOLARNI_TRANZISTORY.DB"))
                     || label.startsWith("Bipolarni_tranzistory: "),
                 qPrintable(label));
    }

    // The list of the tab's sub-type was refilled.
    QCOMPARE(app.listed(bt), (QStringList{"BC547", "KD503"}));
    // One part from the start plus two imported. BD140 counts here but is missing from the list
    // above, because that list shows the NPN parts.
    QCOMPARE(app.db.count(bt), 3);
}

void TestTransferMenu::badRowsStopUntilTheUserLeavesThemOut()
{
    App app;
    const Category &ut = category("UT");
    app.db.addPart(ut, "J310", {"N-FET"});
    app.start();
    QTemporaryDir dir;
    // The header is row 1, so these parts are rows 2 to 5. Row 3 repeats a part already in the
    // catalogue and row 4 has no name; the next line spoils the number in row 5. Only BF245 in row
    // 2 is left as a good row.
    QByteArray bytes = csvOf(ut, {{"BF245", "N-FET"}, {"J310", "N-FET"}, {"", "N-FET"}, {"2N7000", "N-MOSFET"}});
    bytes.replace("2N7000,1.5", "2N7000,hodně");
    writeFile(dir.filePath("Unipolarni_tranzistory.csv"), bytes);

    // First run: the default stops at bad rows and writes nothing; the user
    // then asks for the run without them.
    QList<SeenReport> reports;
    auto files = answerFileDialog({dir.filePath("Unipolarni_tranzistory.csv")},
                                  CatalogueTransfer::standardCsvFilter());
    auto answer = answerReports(reports, 1);
    trigger(app, "Importovat_z_CSV");
    // Has to come before the two references below: QCOMPARE leaves the test when it fails, so
    // neither index can run past the end of the list.
    QCOMPARE(reports.size(), 2);
    const SeenReport &first = reports[0];
    const SeenReport &second = reports[1];

    QVERIFY(first.shown);
    QVERIFY2(first.verdict.startsWith("Import zastaven, do katalogu nebylo nic zapsáno"), qPrintable(first.verdict));
    QVERIFY(first.offersRunWithoutBadRows);
    // Four rows read and three bad, yet none written: the good row is held back too until the user
    // agrees to leave the others out.
    QCOMPARE(first.summary, QStringList{"Unipolarni_tranzistory|4|0|3"});
    // Each bad row with its table, its spreadsheet row and its column.
    QCOMPARE(first.problems, (QStringList{"Unipolarni_tranzistory|3|Nazev_soucastky",
                                          "Unipolarni_tranzistory|4|Nazev_soucastky",
                                          "Unipolarni_tranzistory|5|" + ut.columnsOf(ColumnKind::Number)[0].name}));

    // The run without them writes the good row.
    QVERIFY(second.shown);
    QCOMPARE(second.verdict, QStringLiteral("Import je dokončen; řádky uvedené níže byly vynechány."));
    QCOMPARE(second.summary, QStringList{"Unipolarni_tranzistory|4|1|3"});
    QVERIFY(!second.offersRunWithoutBadRows);
    // J310 was there before and BF245 is new. The rejected second J310 has neither replaced the
    // first nor been added beside it.
    QCOMPARE(app.db.allNames(ut).size(), 2);
    QCOMPARE(app.listed(ut), (QStringList{"J310", "BF245"}));
}

void TestTransferMenu::paradoxWithoutCodePageAsksForIt_data()
{
    QTest::addColumn<int>("declared");
    QTest::addColumn<QString>("answer");  // empty: the user cancels
    QTest::addColumn<QStringList>("imported");
    QTest::addColumn<QString>("question");
    // Shared by the two rows that declare 0, which stands for a header without a code page. A
    // number the import does not know, 866 here, gets a question of its own that names it.
    const QString none = "Tabulka „Bipolarni_tranzistory.DB“ neudává, v jaké kódové stránce jsou její texty.";
    QTest::newRow("none declared, 1250 chosen") << 0 << "1250: Windows, střední Evropa (čeština)"
                                                << QStringList{"KD503 Ťžš"} << none;
    QTest::newRow("unknown one declared") << 866 << "1250: Windows, střední Evropa (čeština)"
                                          << QStringList{"KD503 Ťžš"}
                                          << "Tabulka „Bipolarni_tranzistory.DB“ udává kódovou stránku 866, kterou "
                                             "import nezná.";
    QTest::newRow("cancelled") << 0 << "" << QStringList{} << none;
}

void TestTransferMenu::paradoxWithoutCodePageAsksForIt()
{
    QFETCH(int, declared);
    QFETCH(QString, answer);
    QFETCH(QStringList, imported);
    QFETCH(QString, question);
    App app;
    app.start();
    QTemporaryDir dir;
    const Category &bt = category("BT");
    // The text is stored in Windows-1250, the header says otherwise.
    writeParadoxTable(dir.filePath("Bipolarni_tranzistory.DB"), paradoxColumns(bt),
                      {{QStringLiteral("KD503 Ťžš"), 80.0, 2.5, 20.0, 150.0, 40.0, QVariant(), "NPN"}}, declared);

    QString asked;
    SeenReport report;
    auto folder = answerFileDialog({dir.path()});
    auto ask = onModal<QInputDialog>([&](QInputDialog *d) {
        asked = d->labelText();
        // An empty answer in the data row plays the user who cancels. Otherwise the value set must
        // be the full text of a choice, not just its number.
        if (answer.isEmpty()) {
            d->reject();
        } else {
            d->setTextValue(answer);
            d->accept();
        }
        return true;
    });
    auto close = answerReport(report);
    trigger(app, "Importovat_z_Paradoxu");

    QCOMPARE(asked, question + "\nV jaké kódové stránce texty jsou?");
    // A user who cancels the question gets no report at all, so a missing report is the expected
    // result there and not a failure.
    QCOMPARE(report.shown, !answer.isEmpty());
    // The accented letters in the name check the decoding: they come back intact only if the
    // stored bytes were read with the code page chosen in the dialog.
    QCOMPARE(app.db.allNames(bt), imported);
    QCOMPARE(app.listed(bt), imported);
}

void TestTransferMenu::cancelWritesNothingOfTheTableInProgress_data()
{
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<int>("btRows");
    QTest::addColumn<int>("utRows");
    // The expected report as "table|read|written|skipped". It is empty when the import stops while
    // reading; once writing has begun, both tables are listed with their 20000 rows read, and the
    // third figure shows which of them was kept.
    QTest::addColumn<QStringList>("summary");
    // The import runs on its own thread, so "Zrušit" lands a little after
    // the step it was pressed at; the tables are big enough for it to land
    // inside the same phase. Reading comes before any writing, and the first
    // table is written after both are read: nothing is written at all.
    QTest::newRow("reading") << "Unipolarni_tranzistory: načteno" << 0 << 0 << QStringList{};
    // The table in progress is rolled back, rows already sent included.
    QTest::newRow("writing the first table") << "Bipolarni_tranzistory: zapsáno" << 0 << 0
                                             << QStringList{"Bipolarni_tranzistory|20000|0|0",
                                                            "Unipolarni_tranzistory|20000|0|0"};
    // A table written before stays.
    QTest::newRow("writing the second table") << "Unipolarni_tranzistory: zapsáno" << 20000 << 0
                                              << QStringList{"Bipolarni_tranzistory|20000|20000|0",
                                                             "Unipolarni_tranzistory|20000|0|0"};
}

void TestTransferMenu::cancelWritesNothingOfTheTableInProgress()
{
    QFETCH(QString, stopAt);
    QFETCH(int, btRows);
    QFETCH(int, utRows);
    QFETCH(QStringList, summary);
    App app;
    app.start();
    QTemporaryDir dir;
    const Category &bt = category("BT");
    const Category &ut = category("UT");
    // Every row is valid and every name is new, so bad rows cannot stop the import before the
    // cancel does.
    writeFile(dir.filePath("Bipolarni_tranzistory.csv"), csvOf(bt, numberedParts("T", 20000, "NPN")));
    writeFile(dir.filePath("Unipolarni_tranzistory.csv"), csvOf(ut, numberedParts("F", 20000, "N-FET")));

    SeenReport report;
    auto files = answerFileDialog({dir.filePath("Bipolarni_tranzistory.csv"), dir.filePath("Unipolarni_tranzistory.csv")});
    auto cancel = cancelAt(stopAt);
    auto answer = answerReport(report);
    trigger(app, "Importovat_z_CSV");

    QVERIFY(report.shown);
    QVERIFY2(report.verdict.startsWith("Import byl přerušen."), qPrintable(report.verdict));
    QCOMPARE(report.summary, summary);
    QCOMPARE(app.db.count(bt), btRows);
    QCOMPARE(app.db.count(ut), utRows);
    // All the BT parts are NPN, so the list on the tab has to hold as many parts as the table: 0
    // after a rollback, 20000 if the table was finished before the cancel.
    QCOMPARE(app.listed(bt).size(), btRows);
}

void TestTransferMenu::csvImportTakesTheFormatFromTheFilterAndAsksForUnknownFiles()
{
    App app;
    app.start();
    QTemporaryDir dir;
    const Category &bt = category("BT");
    // Saved by a Czech Excel under a name of the user's own.
    const QString path = dir.filePath("moje tranzistory.csv");
    // The number is written as "2,5" with ';' between the fields. It can be read only if the
    // filter chosen in the file dialog also selects the format.
    writeFile(path, csvOf(bt, {{"KC508", "NPN"}}, "2,5", ';'));

    QString question;
    SeenReport report;
    auto files = answerFileDialog({path}, CatalogueTransfer::czechCsvFilter());
    auto ask = onModal<QInputDialog>([&](QInputDialog *d) {
        question = d->labelText();
        d->setTextValue("Bipolarni_tranzistory");
        d->accept();
        return true;
    });
    auto answer = answerReport(report);
    trigger(app, "Importovat_z_CSV");

    QCOMPARE(question, QStringLiteral("Do které tabulky patří soubor „moje tranzistory.csv“?"));
    QCOMPARE(report.summary, QStringList{"Bipolarni_tranzistory|1|1|0"});
    const QVariantMap part = app.db.rowsByName(bt).value("KC508");
    // A part that was not imported would give an empty map and so 0, which means this line checks
    // both that the part exists and that the decimal comma was understood.
    QCOMPARE(part.value(bt.columnsOf(ColumnKind::Number)[0].name).toDouble(), 2.5);
    QCOMPARE(app.listed(bt), QStringList{"KC508"});
}

void TestTransferMenu::reportNamesPartsNoListShows()
{
    App app;
    app.start();
    QTemporaryDir dir;
    const Category &ut = category("UT");
    const QString path = dir.filePath("Unipolarni_tranzistory.csv");
    // J176 has a sub-type that has no list of its own. Such a part is no bad row: the summary
    // counts it as written and the report merely names it as unlisted.
    writeFile(path, csvOf(ut, {{"BF245", "N-FET"}, {"J176", "JFET-P"}}));

    SeenReport report;
    auto files = answerFileDialog({path}, CatalogueTransfer::standardCsvFilter());
    auto answer = answerReport(report);
    trigger(app, "Importovat_z_CSV");

    QCOMPARE(report.summary, QStringList{"Unipolarni_tranzistory|2|2|0"});
    QCOMPARE(report.unlisted, QStringList{"Unipolarni_tranzistory|J176|Typ „JFET-P“"});
    QVERIFY2(report.unlistedNote.contains("„Všechny typy“") && report.unlistedNote.contains("vyhledáváním"),
             qPrintable(report.unlistedNote));
    // Reachable as the report says.
    app.tab(ut)->setAllSubTypes(true);
    QVERIFY(app.listed(ut).contains("J176"));
}

void TestTransferMenu::exportWritesWhatTheToolWrites_data()
{
    QTest::addColumn<bool>("czech");
    QTest::newRow("standard") << false;
    QTest::newRow("Czech Excel") << true;
}

void TestTransferMenu::exportWritesWhatTheToolWrites()
{
    QFETCH(bool, czech);
    App app;
    // The description holds a semicolon and quotation marks, so it needs quoting in the file, and
    // 0.1 and 0.5 show the decimal sign. The OA and TA parts add flag columns, one with two flags
    // set and one with a single flag.
    app.db.addPart(category("BT"), "BC547", {"NPN"}, {45, 300, 0.1, 0.5, 110}, "malý; \"signálový\"");
    app.db.addPart(category("OA"), "TL071", {"High_Zin", "Sym"}, {106, 3, 13, 15, 1.4});
    app.db.addPart(category("TA"), "LM13700", {"Sym"}, {2, 100, 10, 2, 15});
    app.start();
    QTemporaryDir mine, tools;

    auto format = onModal<QInputDialog>([czech](QInputDialog *d) {
        d->setTextValue(czech ? CatalogueTransfer::czechCsvFormat() : CatalogueTransfer::standardCsvFormat());
        d->accept();
        return true;
    });
    auto folder = answerFileDialog({mine.path()});
    auto report = answerNextBox(QMessageBox::Ok);
    trigger(app, "Exportovat_do_CSV");
    QVERIFY(report->shown);
    QVERIFY2(report->text.contains("Bipolarni_tranzistory: 1 řádků do"), qPrintable(report->text));

    QStringList args{"export-csv"};
    if (czech)
        args << "--czech";
    args << tools.path();
    // The tool runs on the same catalogue but writes into its own folder, so neither export can
    // overwrite the other's files.
    const ToolOutput tool = runCatalogueTool(args, app.db);
    QCOMPARE(tool.code, 0);
    // Goes through every category and not just the three with parts, and compares raw bytes, so a
    // difference in encoding, line ends or quoting fails as well.
    for (const Category &c : categories()) {
        const QString name = c.table + ".csv";
        QCOMPARE(contentsOf(QDir(mine.path()).filePath(name)), contentsOf(QDir(tools.path()).filePath(name)));
    }
}

void TestTransferMenu::exportAsksBeforeOverwriting()
{
    App app;
    app.db.addPart(category("BT"), "BC547", {"NPN"});
    app.start();
    QTemporaryDir dir;
    const QString existing = dir.filePath("Bipolarni_tranzistory.csv");
    writeFile(existing, "mine");

    // Accepts the format dialog with whatever it has preselected, as the format makes no
    // difference to this test.
    auto format = onModal<QInputDialog>([](QInputDialog *d) {
        d->accept();
        return true;
    });
    auto folder = answerFileDialog({dir.path()});
    auto question = answerNextBox(QMessageBox::No);
    trigger(app, "Exportovat_do_CSV");
    QVERIFY(question->shown);
    QVERIFY2(question->text.contains("Bipolarni_tranzistory.csv") && question->text.contains("Přepsat"),
             qPrintable(question->text));
    QCOMPARE(contentsOf(existing), QByteArray("mine"));
    // There was no such file to ask about, so its absence shows that "No" stops the whole export
    // and does not merely skip the one existing file.
    QVERIFY(!QFile::exists(dir.filePath("CFOA.csv")));
}

void TestTransferMenu::aboutShowsVersionLicenceAndCatalogue()
{
    App app;
    app.start();
    auto seen = answerNextBox(QMessageBox::Ok);
    trigger(app, "O_programu");
    QVERIFY(seen->shown);
    QCOMPARE(seen->title, QStringLiteral("O programu Partanex"));
    QVERIFY2(seen->text.startsWith("Partanex " + programVersion() + "\n"), qPrintable(seen->text));
    // Anchored only at the start: "1.2" and "1.2.3" pass, while "1" alone does not.
    QVERIFY(QRegularExpression("^\\d+\\.\\d+").match(programVersion()).hasMatch());
    QVERIFY(seen->text.contains("Licence MIT"));
    const AliasConfig config = app.db.config();
    for (const Category &c : categories())
        QVERIFY2(seen->text.contains(c.alias() + " → " + config.target(c.alias()).describe()), qPrintable(seen->text));
    QVERIFY(seen->text.contains(QDir::toNativeSeparators(app.db.aliasFile())));

    // A password never shows, even one written where it does not belong.
    QTemporaryDir dir;
    const QString aliases = dir.filePath("aliases.ini");
    QFile file(aliases);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Bipolarni_tranzistory]\ndriver=postgresql\nhost=127.0.0.1\ndatabase=lab\nuser=lab\n"
               "password=TajneHeslo42\n");
    // Closing flushes the buffered text; without it the alias file could still be empty when it is
    // read on the next line.
    file.close();
    const QString text = aboutText(AliasConfig::fromFile(aliases), dir.path());
    QVERIFY2(!text.contains("TajneHeslo42"), qPrintable(text));
    // Makes the check above meaningful: the faulty entry is still described in the text, so the
    // password is not absent merely because the whole alias was dropped.
    QVERIFY2(text.contains("Bipolarni_tranzistory → Alias"), qPrintable(text));
}

void TestTransferMenu::konecClosesTheMainWindow()
{
    App app;
    app.start();
    // Checked beforehand so that the last line proves a change and not a window that was never
    // shown.
    QVERIFY(app.windows->form1->isVisible());
    QCOMPARE(child<QAction>(app.windows->form1.get(), "Konec")->shortcut(), QKeySequence(QKeySequence::Quit));
    trigger(app, "Konec");
    QVERIFY(!app.windows->form1->isVisible());
}

// The test class is defined in this source file, so the moc output has to be included below it;
// without that the Q_OBJECT members would not link.
QTEST_MAIN(TestTransferMenu)
#include "tst_transfermenu.moc"
