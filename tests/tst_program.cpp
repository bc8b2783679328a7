// The program's start as an installed program meets it: the first start
// with no catalogue at all, a configured catalogue that fails to open, the
// main window's place between runs, and the dialogs' font.

#include "adddialog.h"
#include "aliases.h"
#include "catalogue.h"
#include "cataloguecreation.h"
#include "categoryform.h"
#include "demodata.h"
#include "firststartdialog.h"
#include "importreportdialog.h"
#include "mainwindow.h"
#include "namelist.h"
#include "messageboxes.h"
#include "modals.h"
#include "paradoxwriter.h"
#include "program.h"
#include "testcatalogue.h"
#include "windows.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

namespace {

// A user's home of the test's own: no alias file and no catalogue until the
// test makes them.
class Home final
{
public:
    Home()
    {
        // XDG_CONFIG_HOME and XDG_DATA_HOME are where Qt looks for per-user files on Linux, so a
        // Home has to exist before the code under test asks for a path. The two directories are
        // only named here, not created. Clearing PARTANEX_ALIASES keeps an alias file set in the
        // caller's environment out of the test.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        qunsetenv("PARTANEX_ALIASES");
    }
    ~Home()
    {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("PARTANEX_ALIASES");
    }
    // Each call opens the same ini file through a new object that the caller owns. That is how one
    // Program can find what an earlier one stored, as long as both get their settings from the
    // same Home.
    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(m_dir.filePath("Partanex.conf"), QSettings::IniFormat);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

QStringList listed(const MainWindow &w, const Category &c)
{
    // The widget names count from 1 and the category index from 0, so index 0 is looked up as
    // DBListBox1. Neither the lookup nor the cast is checked: the window must have that list, with
    // a NameList as its model.
    auto *list = w.findChild<QListView *>(QStringLiteral("DBListBox%1").arg(c.index() + 1));
    return qobject_cast<NameList *>(list->model())->stringList();
}

QTabWidget *pages(const MainWindow &w)
{
    return w.findChild<QTabWidget *>("PageControl1");
}

// What the first-start dialog showed, answered with the button of that name.
struct SeenFirstStart {
    bool shown = false;
    QString heading;
    QString text;
    QStringList buttons;
};

// The handler writes through a reference, so seen must outlive the returned timer; callers declare
// it first. The button name is captured by value and may be a temporary. The answer has to be
// armed before start(), because a modal dialog holds up the calling code until it is closed.
std::shared_ptr<QTimer> answerFirstStart(SeenFirstStart &seen, const QString &button)
{
    return onModal<FirstStartDialog>([&seen, button](FirstStartDialog *d) {
        seen.shown = true;
        seen.heading = d->findChild<QLabel *>("FirstStartHeading")->text();
        seen.text = d->findChild<QLabel *>("FirstStartText")->text();
        // Name and caption are joined into one string, so a single list comparison checks names,
        // captions and order together.
        for (QCommandLinkButton *b : d->findChildren<QCommandLinkButton *>())
            seen.buttons << b->objectName() + "=" + b->text();
        // The click comes last because it may close the dialog, and everything worth recording has
        // to be read before that.
        d->findChild<QCommandLinkButton *>(button)->click();
        return true;
    });
}

} // namespace

// Qt Test runs initTestCase() once, then the other slots in declaration order, and calls a test
// once for each row of its _data function. The tests that start a Program each build their own
// Home, so no catalogue or setting passes from one to the next.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStart_data();
    void firstStart();
    void unattendedFirstStartAsksNothing();
    void configuredCatalogueThatFailsToOpen_data();
    void configuredCatalogueThatFailsToOpen();
    void remembersPlaceAndTab();
    void dialogButtonsGetCarlitoForCalibri();
};

void TestProgram::initTestCase()
{
    // Without this Qt would use the test executable's name as the application name, and anything
    // derived from it would differ from the installed program.
    QApplication::setApplicationName(QStringLiteral("Partanex"));
}

void TestProgram::firstStart_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QStringList>("btNames");  // the BT list once the main window is up
    QStringList demoNpn;
    // The BT selector stands at NPN on every start, so only the NPN demo parts are expected in the
    // list. The comparison is of ordered lists, so the order of demoParts() counts as well.
    for (const cataloguetool::DemoPart &p : cataloguetool::demoParts(category("BT"))) {
        if (p.marks.contains(QStringLiteral("NPN")))
            demoNpn << p.name;
    }
    QTest::newRow("demo catalogue") << "btnUkazkovyKatalog" << true << demoNpn;
    QTest::newRow("empty catalogue") << "btnPrazdnyKatalog" << true << QStringList{};
    QTest::newRow("import the old one") << "btnImportovatStary" << true << QStringList{"KD503"};
    QTest::newRow("quit") << "btnUkoncit" << false << QStringList{};
}

void TestProgram::firstStart()
{
    QFETCH(QString, button);
    QFETCH(bool, windows);
    QFETCH(QStringList, btNames);
    Home home;
    QVERIFY(Program::isFirstStart());
    // The old program's tables, for the import.
    QTemporaryDir old;
    // The single row is marked NPN in its last column; with another mark the selector's starting
    // value would hide KD503 and the import row would never match.
    writeParadoxTable(old.filePath("Bipolarni_tranzistory.DB"), paradoxColumns(category("BT")),
                      {{"KD503", 80.0, 2.5, 20.0, 150.0, 40.0, "výkonový", "NPN"}});

    SeenFirstStart seen;
    auto answer = answerFirstStart(seen, button);
    // The folder and report answers are armed for every row, though they matter to the import one.
    // Like the first-start answer they must be in place before start().
    auto folder = answerFileDialog({old.path()});
    auto report = onModal<ImportReportDialog>([](ImportReportDialog *d) {
        d->reject();
        return true;
    });
    BoxRecorder errors;
    Program program(home.settings());
    // An empty result means the program is up and should go on running; a number is the exit code
    // to leave with.
    const std::optional<int> code = program.start();

    QVERIFY(seen.shown);
    QCOMPARE(seen.heading, QStringLiteral("Katalog součástek zatím není založen."));
    QVERIFY2(seen.text.contains(AliasConfig::configuredFile()) && seen.text.contains(AliasConfig::defaultCatalogueFile()),
             qPrintable(seen.text));
    QCOMPARE(seen.buttons, (QStringList{"btnUkazkovyKatalog=Vytvořit ukázkový katalog",
                                        "btnPrazdnyKatalog=Vytvořit prázdný katalog",
                                        "btnImportovatStary=Importovat starý katalog…", "btnUkoncit=Ukončit"}));
    // The windows column serves twice: the default catalogue file must exist exactly when a main
    // window is expected.
    QCOMPARE(QFileInfo::exists(AliasConfig::defaultCatalogueFile()), windows);
    if (!windows) {
        // Quitting is a normal end, hence code 0, and it leaves nothing behind: the next start is
        // a first start again.
        QCOMPARE(code, std::optional<int>(0));
        QVERIFY(!program.windows());
        QVERIFY(Program::isFirstStart());
        return;
    }
    QCOMPARE(code, std::nullopt);
    MainWindow &w = *program.windows()->form1;
    QVERIFY(w.isVisible());
    // The import of the old catalogue starts once the window is up.
    QTRY_COMPARE(listed(w, category("BT")), btNames);
    // Checked only after the list has filled, so that boxes raised during the import are caught
    // too.
    QVERIFY2(errors.boxes().isEmpty(), qPrintable(errors.texts().join('\n')));
    QVERIFY(!Program::isFirstStart());
}

void TestProgram::unattendedFirstStartAsksNothing()
{
    Home home;
    SeenFirstStart seen;
    // No dialog is expected, but the answer is armed anyway: should one appear, it is recorded and
    // answered and the test fails on seen.shown instead of hanging.
    auto answer = answerFirstStart(seen, "btnUkazkovyKatalog");
    Program program(home.settings());
    QCOMPARE(program.start(true), std::optional<int>(1));
    QVERIFY(!seen.shown);
    QVERIFY(!program.windows());
    QVERIFY(!QFileInfo::exists(AliasConfig::defaultCatalogueFile()));
}

void TestProgram::configuredCatalogueThatFailsToOpen_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("from the menu") << false;
    QTest::newRow("unattended check") << true;
}

void TestProgram::configuredCatalogueThatFailsToOpen()
{
    QFETCH(bool, unattended);
    Home home;
    // An alias file, but no tables where it points: an error, not a first start.
    TestCatalogue db(false);
    // This has to come after Home, whose constructor clears the variable.
    qputenv("PARTANEX_ALIASES", db.aliasFile().toUtf8());
    QVERIFY(!Program::isFirstStart());

    SeenFirstStart seen;
    auto answer = answerFirstStart(seen, "btnUkazkovyKatalog");
    BoxRecorder boxes;
    Program program(home.settings());
    QCOMPARE(program.start(unattended), std::optional<int>(1));
    QVERIFY(!seen.shown);
    QVERIFY(!program.windows());
    if (unattended) {
        QVERIFY(boxes.boxes().isEmpty());
        return;
    }
    // The count is checked before first() is called, which needs a non-empty list.
    QCOMPARE(boxes.boxes().size(), 1);
    const SeenBox box = boxes.boxes().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Partanex"));
    QVERIFY2(box.text.contains("Bipolarni_tranzistory"), qPrintable(box.text));
}

void TestProgram::remembersPlaceAndTab()
{
    Home home;
    // The default catalogue without an alias file is no first start either.
    cataloguetool::CreateOptions demo;
    demo.demo = true;
    // Creating the catalogue directly, at the place AliasConfig gives inside this Home, lets the
    // program start without the first-start dialog.
    cataloguetool::createCatalogue(AliasConfig::load(), demo);
    QVERIFY(!Program::isFirstStart());

    {
        Program first(home.settings());
        QCOMPARE(first.start(), std::nullopt);
        MainWindow &w = *first.windows()->form1;
        QCOMPARE(pages(w)->currentIndex(), 0);
        pages(w)->setCurrentIndex(3);
        w.move(140, 90);
        // A window system may apply a move with a delay, so the position is polled rather than
        // compared once.
        QTRY_COMPARE(w.pos(), QPoint(140, 90));
        // Moves the selector off its starting value, so that finding NPN again in the second run
        // proves something.
        w.findChild<QComboBox *>("ComboBox1BT")->setCurrentIndex(1);
        first.finish();
    }
    {
        Program second(home.settings());
        QCOMPARE(second.start(), std::nullopt);
        MainWindow &w = *second.windows()->form1;
        QCOMPARE(pages(w)->currentIndex(), 3);
        QTRY_COMPARE(w.pos(), QPoint(140, 90));
        // Nothing else is remembered: the selectors start as on every start.
        QCOMPARE(w.findChild<QComboBox *>("ComboBox1BT")->currentText(), QStringLiteral("NPN"));
        QVERIFY(!listed(w, category("BT")).isEmpty());
    }
    // A tab that no longer exists is the first one.
    home.settings()->setValue("MainWindow/tab", 42);
    Program third(home.settings());
    QCOMPARE(third.start(), std::nullopt);
    QCOMPARE(pages(*third.windows()->form1)->currentIndex(), 0);
}

void TestProgram::dialogButtonsGetCarlitoForCalibri()
{
    TestCatalogue db;
    Catalogue catalogue(db.config());
    catalogue.openTables();
    const Category &bt = category("BT");
    AddDialog dialog(bt, catalogue);
    auto *add = dialog.findChild<QPushButton *>(form(bt).addDialog.saveButtonName);
    QVERIFY(add);
    // font() gives the family that was asked for, while QFontInfo below gives the one Qt actually
    // found. The test therefore needs Carlito installed, and fails where a real Calibri is matched
    // instead.
    QCOMPARE(add->font().family(), QStringLiteral("Calibri"));
    // Debian's metric-compatible stand-in (fonts-crosextra-carlito) keeps the
    // captions' widths those of Calibri.
    const QFontInfo used(add->font());
    QCOMPARE(used.family(), QStringLiteral("Carlito"));
    QCOMPARE(used.pixelSize(), 13);
}

// The macro supplies main() with the application object that widgets need. The moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProgram)
#include "tst_program.moc"
