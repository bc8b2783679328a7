// Takes a picture of each tab and dialog of the program, as a user sees them
// on the demo catalogue: partanex-screenshots FOLDER. It runs the real
// windows on the configured catalogue and a display (scripts/screenshots.sh
// gives it Xvfb and a fresh demo catalogue).

#include "aliases.h"
#include "adddialog.h"
#include "catalogue.h"
#include "catalogueworker.h"
#include "categorytab.h"
#include "changedialog.h"
#include "comparisonwindow.h"
#include "firststartdialog.h"
#include "importreportdialog.h"
#include "mainwindow.h"
#include "namelist.h"
#include "plotwindow.h"
#include "program.h"
#include "searchpanel.h"
#include "tableimportwindow.h"
#include "tablewindow.h"
#include "transferruns.h"
#include "windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

using namespace partanex;

void settle(int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What a button started off the GUI thread ends, as a user waits for it.
void waitUntilIdle(MainWindow &w)
{
    QElapsedTimer waited;
    waited.start();
    while (!w.reads().idle() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

class Camera final
{
public:
    explicit Camera(QString folder) : m_folder(std::move(folder)) {}

    void take(QWidget *window, const QString &name)
    {
        window->raise();
        window->activateWindow();
        settle();
        const QString path = QDir(m_folder).filePath(name + QStringLiteral(".png"));
        if (!window->grab().save(path))
            throw std::runtime_error((QStringLiteral("Nelze zapsat ") + path).toStdString());
        QTextStream(stdout) << path << Qt::endl;
    }

    // Several windows together, as the screen shows them.
    void takeScreen(const QList<QWidget *> &windows, const QString &name)
    {
        QRect area;
        for (QWidget *w : windows) {
            w->raise();
            area |= w->frameGeometry();
        }
        settle();
        const QString path = QDir(m_folder).filePath(name + QStringLiteral(".png"));
        const QPixmap shot =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (!shot.save(path))
            throw std::runtime_error((QStringLiteral("Nelze zapsat ") + path).toStdString());
        QTextStream(stdout) << path << Qt::endl;
    }

private:
    QString m_folder;
};

// Selects the tab's listed name in that row with its description shown, as
// a user who has just clicked it sees the tab.
void selectRow(MainWindow &w, const Category &c, int row)
{
    CategoryTab *tab = w.tab(c);
    tab->findChild<QCheckBox *>(QStringLiteral("CheckBoxPopis") + c.code)->setChecked(true);
    auto *list = tab->findChild<QListView *>(QStringLiteral("DBListBox%1").arg(c.index() + 1));
    const QModelIndex index = list->model()->index(row, 0);
    if (index.isValid()) {
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
}

void selectFirst(MainWindow &w, const Category &c)
{
    selectRow(w, c, 0);
}

// "Náhrada" for the listed part that has the most substitutes, so that the
// picture shows some: each one tried in turn from a fresh list.
void substituteWithMostCandidates(MainWindow &w, const Category &c)
{
    CategoryTab *tab = w.tab(c);
    auto *substitute = tab->findChild<QPushButton *>(QStringLiteral("btnNahrada") + c.code);
    const QStringList names = tab->names().stringList();
    QString best;
    qsizetype most = -1;
    for (const QString &name : names) {
        tab->reload();
        selectRow(w, c, int(tab->names().stringList().indexOf(name)));
        substitute->click();
        waitUntilIdle(w);
        if (tab->names().stringList().size() > most) {
            most = tab->names().stringList().size();
            best = name;
        }
    }
    tab->reload();
    selectRow(w, c, int(tab->names().stringList().indexOf(best)));
    substitute->click();
    waitUntilIdle(w);
}

// A CSV file with a few good rows and two that cannot go in, for a report
// that shows both.
// A parametric export as a distributor's web site downloads it.
QByteArray distributorExport()
{
    return "\"Mfr Part #\",\"Mfr\",\"Description\",\"Package\",\"Product Status\",\"Transistor Type\","
           "\"Current - Collector (Ic) (Max)\",\"Voltage - Collector Emitter Breakdown (Max)\","
           "\"Vce Saturation (Max) @ Ib, Ic\",\"DC Current Gain (hFE) (Min) @ Ic, Vce\",\"Power - Max\","
           "\"Frequency - Transition\",\"Package / Case\"\r\n"
           "\"BC547BTA\",\"onsemi\",\"TRANS NPN 45V 0.1A TO92-3\",\"Cut Tape (CT)\",\"Active\",\"NPN\",\"100 mA\","
           "\"45 V\",\"600mV @ 5mA, 100mA\",\"200 @ 2mA, 5V\",\"500 mW\",\"300MHz\",\"TO-92-3\"\r\n"
           "\"2N3906\",\"onsemi\",\"TRANS PNP 40V 0.2A TO92-3\",\"Bulk\",\"Active\",\"PNP\",\"200 mA\",\"40 V\","
           "\"400mV @ 5mA, 50mA\",\"100 @ 10mA, 1V\",\"625 mW\",\"250MHz\",\"TO-92-3\"\r\n"
           "\"TIP120\",\"STMicroelectronics\",\"TRANS NPN DARL 60V 5A TO220\",\"Tube\",\"Active\","
           "\"NPN - Darlington\",\"5 A\",\"60 V\",\"4V @ 20mA, 5A\",\"1000 @ 3A, 3V\",\"2 W\",\"-\",\"TO-220-3\"\r\n"
           "\"2N3055G\",\"onsemi\",\"TRANS NPN 60V 15A TO204AA\",\"Tray\",\"Active\",\"NPN\",\"15 A\",\"60 V\","
           "\"3V @ 3.3A, 10A\",\"20 ~ 70 @ 4A, 4V\",\"115 W\",\"2.5MHz\",\"TO-204AA, TO-3\"\r\n"
           "\"BC807-40,215\",\"Nexperia USA Inc.\",\"TRANS PNP 45V 0.5A SOT23\",\"Cut Tape (CT)\",\"Obsolete\",\"PNP\","
           "\"500 mA\",\"45 V\",\"700mV @ 50mA, 500mA\",\"250 @ 100mA, 1V\",\"250 mW\",\"80MHz\",\"SOT-23-3\"\r\n"
           "\"MJE13005\",\"onsemi\",\"TRANS NPN 400V 4A TO220\",\"Tube\",\"Obsolete\",\"NPN\",\"4 A\",\"400 V\","
           "\"1V @ 1A, 4A\",\"10 ~ 60 @ 1A, 5V\",\"75 W\",\"4MHz\",\"TO-220-3\"\r\n"
           "\"BC337-40\",\"onsemi\",\"TRANS NPN 45V 0.8A TO92-3\",\"Bulk\",\"Active\",\"NPN\",\"800 mA\",\"45 V\","
           "\"700mV @ 50mA, 500mA\",\"250 @ 100mA, 1V\",\"625 mW\",\"210MHz\",\"TO-92-3\"\r\n"
           "\"KSP42\",\"onsemi\",\"TRANS NPN 300V 0.5A TO92-3\",\"Bulk\",\"Active\",\"NPN\",\"500 mA\",\"300 V\","
           "\"500mV @ 2mA, 20mA\",\"40 @ 30mA, 10V\",\"625 mW\",\"50MHz\",\"TO-92-3\"\r\n"
           "\"ZTX-LED\",\"Diodes Inc.\",\"not a transistor\",\"Bulk\",\"Active\",\"LED\",\"20 mA\",\"Varies\","
           "\"-\",\"-\",\"100 mW\",\"-\",\"0805\"\r\n";
}

QString badCsv(const QString &folder)
{
    const Category &c = category(QStringLiteral("UT"));
    QStringList lines{c.columnNames().join(QLatin1Char(','))};
    const QList<QPair<QString, QString>> parts{{QStringLiteral("MPF102"), QStringLiteral("N-FET")},
                                               {QStringLiteral("J310"), QStringLiteral("N-FET")},
                                               {QStringLiteral("2N3820"), QStringLiteral("P-FET")},
                                               {QString(), QStringLiteral("N-FET")},
                                               {QStringLiteral("IRFZ44N"), QStringLiteral("N-MOSFET")}};
    for (const auto &[name, type] : parts) {
        QStringList fields;
        for (const Column &col : c.columns) {
            if (col.kind == ColumnKind::Name)
                fields << name;
            else if (col.kind == ColumnKind::Number)
                fields << (name == QStringLiteral("IRFZ44N") && fields.size() == 1 ? QStringLiteral("55 V")
                                                                                   : QStringLiteral("25"));
            else if (col.kind == ColumnKind::Description)
                fields << QStringLiteral("JFET pro vstupní zesilovače");
            else
                fields << type;
        }
        lines << fields.join(QLatin1Char(','));
    }
    const QString path = QDir(folder).filePath(c.table + QStringLiteral(".csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Soubor CSV nelze zapsat.");
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return path;
}

int takeAll(const QString &folder)
{
    QDir().mkpath(folder);
    Camera camera(folder);
    Catalogue catalogue(AliasConfig::load());
    const std::unique_ptr<Windows> windows = Windows::create(catalogue);
    MainWindow &w = *windows->form1;
    w.move(0, 0);
    w.show();
    auto *pages = w.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    for (const Category &c : categories()) {
        pages->setCurrentIndex(c.index());
        selectFirst(w, c);
        camera.take(&w, QStringLiteral("main-") + c.code);
    }
    {
        // A word of the descriptions typed without its accents: the results
        // of every category, best first.
        SearchPanel *search = w.searchPanel();
        auto *box = search->findChild<QLineEdit *>(QStringLiteral("edtHledat"));
        QEventLoop answered;
        QObject::connect(search, &SearchPanel::resultsShown, &answered, &QEventLoop::quit);
        box->setText(QStringLiteral("zesilovac"));
        search->searchNow();
        answered.exec();
        camera.take(&w, QStringLiteral("search"));
        box->clear();
        settle();
    }
    {
        // The bipolar transistors' tab with its table below it, sorted by
        // Uce max from the highest, the first name selected in both.
        const Category &bt = categories().first();
        pages->setCurrentIndex(bt.index());
        selectFirst(w, bt);
        TableWindow *table = windows->tableWindows[bt.index()];
        w.tab(bt)->findChild<QPushButton *>(QStringLiteral("btnTabulka") + bt.code)->click();
        // Wide enough for every column, the description's included.
        table->resize(1180, 330);
        table->move(w.frameGeometry().left(), w.frameGeometry().bottom() + 12);
        table->headerClicked(1);
        table->headerClicked(1);
        camera.takeScreen({&w, table}, QStringLiteral("table-BT"));
        table->hide();
    }
    for (const Category &c : categories()) {
        pages->setCurrentIndex(c.index());
        AddDialog *add = windows->addDialogs[c.index()];
        add->showAndRaise();
        camera.take(add, QStringLiteral("add-") + c.code);
        add->hide();
        ChangeDialog *change = windows->changeDialogs[c.index()];
        w.tab(c)->findChild<QPushButton *>(QStringLiteral("btnZmenit") + c.code)->click();
        camera.take(change, QStringLiteral("change-") + c.code);
        change->hide();
    }

    // "Náhrada" on a bipolar transistor: the rows it filled and the
    // candidates it listed.
    const Category &bt = category(QStringLiteral("BT"));
    pages->setCurrentIndex(bt.index());
    substituteWithMostCandidates(w, bt);
    camera.take(&w, QStringLiteral("substitute-BT"));

    // Four operational amplifiers side by side, as "Porovnat" collects them.
    const Category &oa = category(QStringLiteral("OA"));
    pages->setCurrentIndex(oa.index());
    for (const QString &name : w.tab(oa)->names().stringList().mid(0, 4))
        windows->comparison->addPart(oa.code, name);
    windows->comparison->move(40, 40);
    camera.take(windows->comparison, QStringLiteral("compare-OA"));
    windows->comparison->hide();

    // The plot of the whole BT list ("Náhrada" above narrowed it), its first
    // name selected and so highlighted.
    {
        const Category &bt = category(QStringLiteral("BT"));
        pages->setCurrentIndex(bt.index());
        w.tab(bt)->findChild<QPushButton *>(QStringLiteral("btnNacti") + bt.code)->click();
        selectFirst(w, bt);
        PlotWindow *plot = windows->plotWindows[bt.index()];
        plot->resize(760, 560);
        w.tab(bt)->findChild<QPushButton *>(QStringLiteral("btnGraf") + bt.code)->click();
        // The plot reads its points off the GUI thread.
        QElapsedTimer waited;
        waited.start();
        while (plot->reading() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        camera.take(plot, QStringLiteral("plot-BT"));
        plot->hide();
    }

    // The report of an import that met bad rows, from a real run.
    QTemporaryDir temp;
    cataloguetool::ImportJob job;
    job.format = cataloguetool::ImportJob::Format::Csv;
    job.files.append({&category(QStringLiteral("UT")), badCsv(temp.path())});
    ImportReportDialog report(cataloguetool::runImport(catalogue, job), &w);
    report.show();
    camera.take(&report, QStringLiteral("import-report"));
    report.hide();

    // "Importovat tabulku…" on a distributor's export of bipolar transistors,
    // the whole file read for the preview's status.
    {
        QFile file(temp.filePath(QStringLiteral("digikey-bt.csv")));
        file.open(QIODevice::WriteOnly);
        file.write(distributorExport());
        file.close();
        TableImportWindow *importer = windows->tableImport;
        importer->resize(1240, 640);
        importer->move(20, 20);
        importer->openFile(file.fileName());
        settle(800);
        camera.take(importer, QStringLiteral("import-table"));
        importer->hide();
    }

    FirstStartDialog first(AliasConfig::configuredFile(), AliasConfig::defaultCatalogueFile());
    first.show();
    camera.take(&first, QStringLiteral("first-start"));
    first.hide();

    QTimer::singleShot(0, [&camera] {
        // The about box is modal: picture it from its own event loop.
        QTimer::singleShot(300, [&camera] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                camera.take(box, QStringLiteral("about"));
                box->accept();
            }
        });
    });
    w.findChild<QAction *>(QStringLiteral("O_programu"))->trigger();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    partanex::setUpApplication(app);
    partanex::setUpProgram();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "Použití: partanex-screenshots SLOŽKA" << Qt::endl;
        return 2;
    }
    try {
        return takeAll(arguments[1]);
    } catch (const std::exception &e) {
        QTextStream(stderr) << e.what() << Qt::endl;
        return 1;
    }
}
