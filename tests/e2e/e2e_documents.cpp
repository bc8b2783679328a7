// End to end in a real X server (run by run_documents_e2e.sh): the Datasheet
// button and a help menu item reach the desktop's opener, which here is a
// stand-in xdg-open that records its arguments in $PARTANEX_E2E_RECORD. The
// documents lie beside this executable; the working directory is elsewhere.

#include "catalogue.h"
#include "mainwindow.h"
#include "testcatalogue.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

using namespace partanex;
using partanex::test::TestCatalogue;

namespace {

const QString SheetName = "Tranzistor č. 5 (SMD) #1";
const QString TraversalName = "../../x";

// The calls the stand-in opener has recorded, each as its list of arguments.
QList<QStringList> recordedCalls()
{
    QFile record(qEnvironmentVariable("PARTANEX_E2E_RECORD"));
    QList<QStringList> calls;
    if (!record.open(QIODevice::ReadOnly))
        return calls;
    for (const QString &line : QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts)) {
        QStringList fields = line.split('\t');
        fields.removeFirst();  // the argument count, checked through the list's size
        calls << fields;
    }
    return calls;
}

// xdg-open takes a path or a file URL; either names the same file.
QString fileOf(const QString &argument)
{
    if (argument.startsWith("file:"))
        return QUrl::fromEncoded(argument.toUtf8()).toLocalFile();
    return argument;
}

void touch(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
}

} // namespace

class E2EDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void documentsReachTheDesktopOpener();

private:
    QString m_exeFolder;
};

void E2EDocuments::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("PARTANEX_E2E_RECORD"), "run through run_documents_e2e.sh");
    QCOMPARE(QGuiApplication::platformName(), "xcb");
    m_exeFolder = QCoreApplication::applicationDirPath();
    QVERIFY(QDir::currentPath() != m_exeFolder);
    touch(m_exeFolder + "/Datasheety/Bipolární tranzistory/" + SheetName + ".pdf");
    touch(m_exeFolder + "/Help/OTA.pdf");
}

void E2EDocuments::documentsReachTheDesktopOpener()
{
    TestCatalogue db;
    const Category &bt = category("BT");
    db.addPart(bt, SheetName, {"NPN"});
    db.addPart(bt, TraversalName, {"NPN"});
    Catalogue catalogue(db.config());
    MainWindow window(catalogue);  // documents beside the executable
    window.formCreate();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *list = window.findChild<QListView *>("DBListBox1");
    auto *datasheet = window.findChild<QPushButton *>("btnZobrazPdfBT");
    auto select = [&](const QString &name) {
        const QModelIndexList hits =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        QVERIFY(!hits.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hits.first()).center());
    };
    auto pickHelp = [&] {
        QMenuBar *bar = window.menuBar();
        auto *help = window.findChild<QMenu *>("Napoveda");
        auto *parameters = window.findChild<QMenu *>("Popis_parametru");
        auto *item = window.findChild<QAction *>("TA_napoveda");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help->menuAction()).center());
        QTRY_VERIFY(help->isVisible());
        QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(parameters->menuAction()).center());
        QTRY_VERIFY(parameters->isVisible());
        QTest::mouseClick(parameters, Qt::LeftButton, {}, parameters->actionGeometry(item).center());
    };
    const QString sheet = m_exeFolder + "/Datasheety/Bipolární tranzistory/" + SheetName + ".pdf";
    const QString helpDocument = m_exeFolder + "/Help/OTA.pdf";

    select(SheetName);
    QTest::mouseClick(datasheet, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(recordedCalls().size(), 1, 20000);
    QCOMPARE(recordedCalls()[0].size(), 1);
    QCOMPARE(fileOf(recordedCalls()[0][0]), sheet);
    QVERIFY(QFile::exists(fileOf(recordedCalls()[0][0])));

    pickHelp();
    QTRY_COMPARE_WITH_TIMEOUT(recordedCalls().size(), 2, 20000);
    QCOMPARE(recordedCalls()[1].size(), 1);
    QCOMPARE(fileOf(recordedCalls()[1][0]), helpDocument);

    // A name that leads out of the datasheet folder opens nothing: the next
    // call the opener sees is the help document asked for after it.
    select(TraversalName);
    QTest::mouseClick(datasheet, Qt::LeftButton);
    pickHelp();
    QTRY_COMPARE_WITH_TIMEOUT(recordedCalls().size(), 3, 20000);
    QCOMPARE(fileOf(recordedCalls()[2][0]), helpDocument);
    QTest::qWait(500);
    QCOMPARE(recordedCalls().size(), 3);
    for (const QStringList &call : recordedCalls())
        qInfo() << "xdg-open" << call;
}

QTEST_MAIN(E2EDocuments)
#include "e2e_documents.moc"
