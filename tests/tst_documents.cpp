// Datasheets and help documents: the paths the main window hands to the
// desktop's opener. The opener is intercepted with Qt's own URL handler for
// the "file" scheme, which QDesktopServices consults before the platform.

#include "catalogue.h"
#include "categoryform.h"
#include "documents.h"
#include "mainwindow.h"
#include "messageboxes.h"
#include "testcatalogue.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace partanex;
using partanex::test::BoxRecorder;
using partanex::test::SeenBox;
using partanex::test::TestCatalogue;

// Records the URLs it receives instead of opening them. QDesktopServices calls the slot by the
// name given in init(), so "open" must remain a slot that takes a single QUrl.
class Opener : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
    QStringList paths() const
    {
        // A URL that isn't a local file is kept with a prefix, so a comparison with expected paths
        // fails and shows what was opened.
        QStringList result;
        for (const QUrl &u : urls)
            result << (u.isLocalFile() ? u.toLocalFile() : "not a local file: " + u.toString());
        return result;
    }
public slots:
    void open(const QUrl &url) { urls << url; }
};

namespace {

// A document where the program looks for it: an empty PDF is enough for the
// opener.
void putDocument(const QString &path)
{
    // The folders don't exist in a fresh temporary directory, and opening a file for writing
    // wouldn't create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
}

// The order of the members matters: they are destroyed from the last to the first, so the window
// goes before the catalogue it was given by reference, and the temporary folder and database go
// after both.
struct Fixture {
    TestCatalogue db;
    QTemporaryDir documents;
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<MainWindow> window;

    // Tests add their parts to db before calling this. An empty folder makes the window use its
    // default one.
    void start(const QString &folder)
    {
        catalogue = std::make_unique<Catalogue>(db.config());
        window = std::make_unique<MainWindow>(*catalogue, folder);
        window->formCreate();
        window->show();
        window->activateWindow();
        // The window has to be active before keys such as F1 are sent to it. QVERIFY returns from
        // start() only, so the calling test runs on after a failure.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void showTab(int index) { window->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(index); }
    QListView *list(const Category &c) const
    {
        // The list names count from 1 and the categories from 0, so index 0 is DBListBox1.
        return window->findChild<QListView *>("DBListBox" + QString::number(c.index() + 1));
    }
    // Selects by a real mouse click, as a user would, so the category's tab has to be in front
    // first. The match is exact and takes the first hit; a name not in the list fails the test.
    void select(const Category &c, const QString &name)
    {
        QListView *l = list(c);
        const QModelIndexList hits = l->model()->match(l->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                       Qt::MatchExactly);
        QVERIFY2(!hits.isEmpty(), qPrintable(name));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualRect(hits.first()).center());
    }
    void pressDatasheet(const Category &c)
    {
        QTest::mouseClick(window->findChild<QPushButton *>("btnZobrazPdf" + c.code), Qt::LeftButton);
    }
};

// Sub-type values for addPart that the category's own selectors offer. A category with one
// sub-type column gets the first item of its first selector; the others get one flag per selector,
// the one selected at the start.
QStringList subType(const Category &c)
{
    if (c.subTypeColumn())
        return {c.selectors.first().items.first()};
    QStringList flags;
    for (const Selector &s : c.selectors)
        flags << s.items[s.initialIndex];
    return flags;
}

} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    // The handler applies to the whole process, so it is set before each test row and removed
    // after it. Clearing the URLs in cleanup() lets every row count from zero.
    void init() { QDesktopServices::setUrlHandler("file", &m_opener, "open"); }
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler("file");
        m_opener.urls.clear();
    }

    void datasheetPaths_data();
    void datasheetPaths();
    void traversalNamesOpenNothing_data();
    void traversalNamesOpenNothing();
    void helpDocuments_data();
    void helpDocuments();
    void helpThroughTheMenu();
    void missingDocumentsSaySo_data();
    void missingDocumentsSaySo();
    void f1OpensTheHelpOfTheTabInSight();
    void defaultFolderIsTheExecutables();
    void defaultFolderFollowsLinks_data();
    void defaultFolderFollowsLinks();

private:
    Opener m_opener;
    // Taken when the test object is created, before missingDocumentsSaySo changes PATH, so that it
    // can be put back.
    const QByteArray m_path = qgetenv("PATH");
};

void TestDocuments::datasheetPaths_data()
{
    QTest::addColumn<QString>("code");
    // The part of the path between the documents folder and the file name. It isn't always the
    // tab's caption: TA parts are kept under OTA.
    QTest::addColumn<QString>("piece");
    QTest::newRow("BT") << "BT" << "/Datasheety/Bipolární tranzistory/";
    QTest::newRow("UT") << "UT" << "/Datasheety/Unipolární tranzistory/";
    QTest::newRow("OA") << "OA" << "/Datasheety/Operační zesilovače/";
    QTest::newRow("CFOA") << "CFOA" << "/Datasheety/CFOA/";
    QTest::newRow("TA") << "TA" << "/Datasheety/OTA/";
}

void TestDocuments::datasheetPaths()
{
    QFETCH(QString, code);
    QFETCH(QString, piece);
    const Category &c = category(code);
    Fixture f;
    // Names that are awkward in a path or URL: '#' and '%' would be cut off or decoded if the path
    // were parsed as a URL, and quotes, semicolons and spaces would matter to a shell. ".." is
    // harmless here, since with the extension it becomes the ordinary file name "...pdf".
    const QStringList names{"2N3055", "Žluťoučký kůň č. 5 (SMD) #1 100%", "O'Hara; rm -rf x", ".."};
    for (const QString &name : names)
        f.db.addPart(c, name, subType(c));
    f.start(f.documents.path());
    f.showTab(c.index());

    // Nothing selected: nothing opens.
    BoxRecorder boxes;
    f.pressDatasheet(c);
    QCOMPARE(m_opener.urls.size(), 0);

    QStringList expected;
    for (const QString &name : names) {
        // The file has to exist before the button is pressed, as a missing document opens nothing
        // and shows a box.
        putDocument(f.documents.path() + piece + name + ".pdf");
        f.select(c, name);
        f.pressDatasheet(c);
        expected << f.documents.path() + piece + name + ".pdf";
    }
    // Asking again asks the opener again.
    f.pressDatasheet(c);
    // Four names and one repeat make five openings, in this order.
    expected << expected.last();
    QCOMPARE(m_opener.paths(), expected);
    QCOMPARE(boxes.texts(), QStringList{});
}

void TestDocuments::traversalNamesOpenNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    for (const Category &c : categories()) {
        // From Datasheety/<folder>, "../../x" ends in the documents folder itself. "../CFOA2/x"
        // ends in a neighbour whose name begins like CFOA, so comparing the start of the path
        // without a separator would accept it. "a/../../../Help/BT" goes down one and up three,
        // and ends at the help document.
        QTest::addRow("%s up two", qPrintable(c.code)) << c.code << "../../x";
        QTest::addRow("%s into a sibling", qPrintable(c.code)) << c.code << "../CFOA2/x";
        QTest::addRow("%s down and up", qPrintable(c.code)) << c.code << "a/../../../Help/BT";
    }
}

void TestDocuments::traversalNamesOpenNothing()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    const Category &c = category(code);
    Fixture f;
    f.db.addPart(c, name, subType(c));
    f.start(f.documents.path());
    f.showTab(c.index());
    f.select(c, name);
    BoxRecorder boxes;
    f.pressDatasheet(c);
    // Gives an opening or a box that was only queued time to arrive before the counts are checked.
    QTest::qWait(20);
    QCOMPARE(m_opener.urls.size(), 0);
    QCOMPARE(boxes.texts(), QStringList{});
    // An empty path marks a name that leads out of the category's folder. Such a name opens
    // nothing and shows no box, unlike a document that is merely missing.
    QCOMPARE(documents::datasheetPath(f.documents.path(), c, name), QString());
}

void TestDocuments::helpDocuments_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("piece");
    QTest::newRow("BT") << "BT_napoveda" << "Bipolární tranzistory" << "/Help/BT.pdf";
    QTest::newRow("UT") << "UT_napoveda" << "Unipolární tranzistory" << "/Help/UT.pdf";
    QTest::newRow("OA") << "OA_napoveda" << "Operační zesilovače" << "/Help/OA.pdf";
    QTest::newRow("CFOA") << "CFOA_napoveda" << "CFOA" << "/Help/CFOA.pdf";
    QTest::newRow("TA") << "TA_napoveda" << "Transadmitanční zesilovače" << "/Help/OTA.pdf";
}

void TestDocuments::helpDocuments()
{
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, piece);
    Fixture f;
    // Every category gets a part of the same name, so the loop below can select it on whichever
    // tab is in front.
    for (const Category &c : categories())
        f.db.addPart(c, "Součástka", subType(c));
    f.start(f.documents.path());
    auto *action = f.window->findChild<QAction *>(item);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);

    // Whatever tab is shown, with or without a selected name.
    const QString expected = f.documents.path() + piece;
    putDocument(expected);
    for (const Category &c : categories()) {
        f.showTab(c.index());
        action->trigger();
        f.select(c, "Součástka");
        action->trigger();
    }
    // Five tabs, each asked once before and once after selecting a part, give the same path ten
    // times.
    QCOMPARE(m_opener.paths(), QStringList(10, expected));
}

void TestDocuments::missingDocumentsSaySo_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("fileThere");
    for (const Category &c : categories()) {
        QTest::addRow("%s datasheet missing", qPrintable(c.code)) << c.code << false << false;
        QTest::addRow("%s help missing", qPrintable(c.code)) << c.code << true << false;
    }
    // In these two rows the file exists but nothing can show it, which calls for a different
    // message from a missing file.
    QTest::newRow("BT datasheet the desktop cannot open") << "BT" << false << true;
    QTest::newRow("OA help the desktop cannot open") << "OA" << true << true;
}

void TestDocuments::missingDocumentsSaySo()
{
    // A document that is not there opens nothing and says where it was
    // looked for; one the desktop has no viewer for says so the same way.
    QFETCH(QString, code);
    QFETCH(bool, help);
    QFETCH(bool, fileThere);
    const Category &c = category(code);
    Fixture f;
    const QString name = "Žluťoučký 2N3055";
    f.db.addPart(c, name, subType(c));
    f.start(f.documents.path());
    f.showTab(c.index());
    f.select(c, name);
    const QString path = help ? documents::helpPath(f.documents.path(), c)
                              : documents::datasheetPath(f.documents.path(), c, name);
    if (fileThere) {
        putDocument(path);
        // No viewer: neither our handler nor an xdg-open on the path.
        QDesktopServices::unsetUrlHandler("file");
        qputenv("PATH", QFile::encodeName(f.documents.path() + "/nowhere"));
    }
    BoxRecorder boxes;
    if (help)
        f.window->findChild<QAction *>(code + "_napoveda")->trigger();
    else
        f.pressDatasheet(c);
    // PATH is put back before the first check, because a failing check returns at once and would
    // leave the changed PATH to the tests that follow.
    qputenv("PATH", m_path);
    QCOMPARE(m_opener.urls.size(), 0);
    QCOMPARE(boxes.boxes().size(), 1);
    const SeenBox box = boxes.boxes().first();
    QCOMPARE(box.icon, QMessageBox::Information);
    // The first line says what went wrong; the folder and file lines after it are checked
    // separately below.
    const QString first = box.text.section('\n', 0, 0);
    if (help)
        QCOMPARE(first, fileThere ? QString("Nápovědu „%1“ se nepodařilo otevřít: v systému není program, který by "
                                            "soubor PDF zobrazil.").arg(form(c).helpMenuCaption)
                                  : QString("Nápověda „%1“ není k dispozici.").arg(form(c).helpMenuCaption));
    else if (fileThere)
        QCOMPARE(first, QString("Datasheet součástky „%1“ se nepodařilo otevřít: v systému není program, který by "
                                "soubor PDF zobrazil.").arg(name));
    else
        QCOMPARE(first, QString("Datasheet součástky „%1“ není k dispozici.").arg(name));
    const QFileInfo looked(path);
    QVERIFY2(box.text.contains("Složka: " + QDir::toNativeSeparators(looked.absolutePath())), qPrintable(box.text));
    QVERIFY2(box.text.contains("Soubor: " + looked.fileName()), qPrintable(box.text));
}

void TestDocuments::f1OpensTheHelpOfTheTabInSight()
{
    Fixture f;
    f.start(f.documents.path());
    QStringList expected;
    for (const Category &c : categories()) {
        // The document has to be there, or F1 would bring up a box instead of an opening.
        putDocument(documents::helpPath(f.documents.path(), c));
        f.showTab(c.index());
        QTest::keyClick(f.window.get(), Qt::Key_F1);
        expected << documents::helpPath(f.documents.path(), c);
    }
    QCOMPARE(m_opener.paths(), expected);
}

void TestDocuments::helpThroughTheMenu()
{
    Fixture f;
    f.start(f.documents.path());
    putDocument(f.documents.path() + "/Help/OTA.pdf");
    f.showTab(2);

    // &Nápověda, Popis parametrů, Transadmitanční zesilovače: as a user
    // would pick them with the mouse.
    QMenuBar *bar = f.window->menuBar();
    auto *help = f.window->findChild<QMenu *>("Napoveda");
    auto *parameters = f.window->findChild<QMenu *>("Popis_parametru");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help->menuAction()).center());
    // A menu opens through the event loop. The next click needs it on the screen, so each step
    // waits until the menu is visible.
    QTRY_VERIFY(help->isVisible());
    QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(parameters->menuAction()).center());
    QTRY_VERIFY(parameters->isVisible());
    auto *item = f.window->findChild<QAction *>("TA_napoveda");
    QTest::mouseClick(parameters, Qt::LeftButton, {}, parameters->actionGeometry(item).center());
    QTRY_COMPARE(m_opener.paths(), QStringList{f.documents.path() + "/Help/OTA.pdf"});
}

void TestDocuments::defaultFolderIsTheExecutables()
{
    // Started from elsewhere, with no folder given: the documents are those
    // beside the executable.
    QTemporaryDir elsewhere;
    // The current folder belongs to the whole process. It is restored before the checks, so a
    // failing one can't leave later tests in a temporary folder that has been deleted.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    Fixture f;
    const Category &bt = category("BT");
    f.db.addPart(bt, "BC 547", {"NPN"});
    f.start({});
    f.select(bt, "BC 547");
    BoxRecorder boxes;
    f.pressDatasheet(bt);
    f.window->findChild<QAction *>("BT_napoveda")->trigger();
    QDir::setCurrent(before);
    // Nothing lies beside a test executable: each box names where the
    // document was looked for.
    const QString exeFolder = QCoreApplication::applicationDirPath();
    QCOMPARE(m_opener.paths(), QStringList{});
    QCOMPARE(boxes.texts().size(), 2);
    // Both boxes have to name the folder of the executable and not the current folder, which was a
    // different one when the buttons were pressed.
    QVERIFY2(boxes.texts()[0].contains("Složka: " + exeFolder + "/Datasheety/Bipolární tranzistory\nSoubor: BC 547.pdf"),
             qPrintable(boxes.texts()[0]));
    QVERIFY2(boxes.texts()[1].contains("Složka: " + exeFolder + "/Help\nSoubor: BT.pdf"), qPrintable(boxes.texts()[1]));
}

// Links to make in an installed tree (link -> target; "@" stands for the
// tree's root).
using Links = QList<QPair<QString, QString>>;

void TestDocuments::defaultFolderFollowsLinks_data()
{
    QTest::addColumn<Links>("links");
    QTest::addColumn<QString>("started");
    QTest::newRow("the program itself") << Links{} << "usr/lib/partanex/partanex";
    QTest::newRow("bin link, relative as installed")
        << Links{{"usr/bin/partanex", "../lib/partanex/partanex"}} << "usr/bin/partanex";
    // Two steps: home/bin/katalog leads to usr/bin/partanex, itself a link to the program.
    // Relative targets count from the folder of the link, so ../lib/partanex/partanex from usr/bin
    // is usr/lib/partanex/partanex.
    QTest::newRow("a link to the link")
        << Links{{"usr/bin/partanex", "../lib/partanex/partanex"}, {"home/bin/katalog", "../../usr/bin/partanex"}}
        << "home/bin/katalog";
    // An absolute target needs the tree's root, which is known only once the test has made its
    // temporary folder.
    QTest::newRow("absolute link") << Links{{"opt/partanex", "@/usr/lib/partanex/partanex"}} << "opt/partanex";
}

void TestDocuments::defaultFolderFollowsLinks()
{
    QFETCH(Links, links);
    QFETCH(QString, started);
    QTemporaryDir root;
    const QDir tree(root.path());
    QVERIFY(tree.mkpath("usr/lib/partanex"));
    // A real copy, not a link: following a link would lead out of the tree to the place where the
    // probe was built.
    QVERIFY(QFile::copy(DOCUMENT_FOLDER_PROBE, tree.filePath("usr/lib/partanex/partanex")));
    QVERIFY(QFile(tree.filePath("usr/lib/partanex/partanex"))
                .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const auto &[link, target] : links) {
        QVERIFY(tree.mkpath(QFileInfo(tree.filePath(link)).path()));
        // Drops the "@" and puts the root in its place, so "@/usr/lib" becomes the root followed
        // by "/usr/lib". Other targets are stored in the link as they are.
        const QString to = target.startsWith('@') ? root.path() + target.mid(1) : target;
        QVERIFY2(QFile::link(to, tree.filePath(link)), qPrintable(link));
    }

    // Started by its link's path from another folder, as a desktop menu does.
    QTemporaryDir elsewhere;
    QProcess probe;
    // The working folder lies outside the tree, so an answer taken from it would differ from the
    // expected one.
    probe.setWorkingDirectory(elsewhere.path());
    probe.start(tree.filePath(started), {});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);
    const QString folder = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    // Every row expects the folder of the program itself, however it was started. The canonical
    // path is used because the temporary folder may itself be reached through a link.
    QCOMPARE(folder, QFileInfo(tree.filePath("usr/lib/partanex")).canonicalFilePath());
}

// Needs the full application object, as these tests show windows and send them mouse clicks and
// keys.
QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
