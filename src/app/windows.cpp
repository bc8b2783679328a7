#include "windows.h"

#include "adddialog.h"
#include "catalogue.h"
#include "catalogueworker.h"
#include "categorytab.h"
#include "changedialog.h"
#include "changewatcher.h"
#include "comparisonwindow.h"
#include "errorguard.h"
#include "historywindow.h"
#include "mainwindow.h"
#include "plotwindow.h"
#include "searchpanel.h"
#include "tableimportwindow.h"
#include "tablewindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace partanex {

namespace {

// Each plot follows its tab's list, its table and its selection, and a click
// on a point selects that name in the tab, as a click in the list does. The
// five plots read on a worker of their own: a plot of a million parts reads
// for most of a second, and the tabs' spans and substitutes should not wait
// behind it.
void wirePlots(Windows &windows, Catalogue &catalogue)
{
    windows.plotReads = std::make_unique<CatalogueWorker>(catalogue.config());
    for (const Category &c : categories()) {
        CategoryTab *tab = windows.form1->tab(c);
        auto *plot = new PlotWindow(c, catalogue, *windows.plotReads, tab->names());
        plot->setAttribute(Qt::WA_QuitOnClose, false);
        windows.plotWindows.append(plot);
        if (tab->listedRows())
            plot->listRefilled(*tab->listedRows());
        QObject::connect(tab, &CategoryTab::listRefilled, plot, &PlotWindow::listRefilled);
        QObject::connect(&windows.form1->reads(), &CatalogueWorker::written, plot, &PlotWindow::tableWritten);
        QObject::connect(tab, &CategoryTab::selectedRowChanged, plot, &PlotWindow::setSelectedRow);
        QObject::connect(plot, &PlotWindow::rowClicked, tab, &CategoryTab::selectRow);
        QObject::connect(tab, &CategoryTab::plotRequested, plot, [tab, plot] {
            plot->setSelectedRow(tab->selectedIndex());
            plot->showAndRaise();
        });
    }
}

// Each tab's history window, and the watcher that tells each tab of other
// desks' changes.
void wireHistory(Windows &windows, Catalogue &catalogue)
{
    for (CategoryTab *tab : windows.form1->tabs()) {
        auto *history = new HistoryWindow(tab->category(), catalogue);
        history->setAttribute(Qt::WA_QuitOnClose, false);
        windows.historyWindows.append(history);
        QObject::connect(tab, &CategoryTab::historyRequested, history, &HistoryWindow::openFor);
        QObject::connect(history, &HistoryWindow::partRestored, tab, &CategoryTab::partRestored);
    }
    windows.watcher = new ChangeWatcher(catalogue);
    // The tab's list stays as it was until the user reloads it (the label
    // says so); what shows values of the table read them again.
    QObject::connect(windows.watcher, &ChangeWatcher::changedElsewhere, windows.form1.get(),
                     [w = &windows](const QString &code, int changes) {
                         const Category *c = findCategory(code);
                         if (!c)
                             return;
                         if (CategoryTab *tab = w->form1->tab(code)) {
                             tab->changedElsewhere(changes);
                             tab->tableChanged();
                         }
                         w->form1->searchPanel()->catalogueChanged();
                         for (TableWindow *table : std::as_const(w->tableWindows)) {
                             if (&table->category() == c)
                                 table->tableChanged();
                         }
                         for (PlotWindow *plot : std::as_const(w->plotWindows)) {
                             if (&plot->category() == c)
                                 plot->tableChanged();
                         }
                         if (w->comparison)
                             w->comparison->tableChanged(c->table);
                     });
}

} // namespace

std::unique_ptr<Windows> Windows::create(Catalogue &catalogue, const QString &documentFolder)
{
    auto windows = std::make_unique<Windows>();
    catalogue.openTables();
    windows->form1 = std::make_unique<MainWindow>(catalogue, documentFolder);
    windows->form1->formCreate();
    for (const Category &c : categories()) {
        windows->addDialogs.append(new AddDialog(c, catalogue));
        windows->addDialogs.last()->setSimilarNameWorker(&windows->form1->searchPanel()->worker());
    }
    for (const Category &c : categories())
        windows->changeDialogs.append(new ChangeDialog(c, catalogue));
    windows->comparison = new ComparisonWindow(catalogue, windows->form1->reads());
    // Closing the main window ends the message loop, also while dialogs are
    // open: the dialogs do not count as windows that keep the program
    // running, so closing or hiding one never ends it either.
    for (ComponentDialog *dialog : windows->dialogs())
        dialog->setAttribute(Qt::WA_QuitOnClose, false);
    windows->comparison->setAttribute(Qt::WA_QuitOnClose, false);
    for (int i = 0; i < categories().size(); ++i) {
        CategoryTab *tab = windows->form1->tab(categories()[i]);
        AddDialog *add = windows->addDialogs[i];
        ChangeDialog *change = windows->changeDialogs[i];
        QObject::connect(tab, &CategoryTab::addRequested, add, &AddDialog::showAndRaise);
        QObject::connect(add, &AddDialog::partAdded, tab, &CategoryTab::partAdded);
        QObject::connect(add, &AddDialog::refused, tab, &CategoryTab::clearMemo);
        QObject::connect(tab, &CategoryTab::changeRequested, change, &ChangeDialog::openFor);
        QObject::connect(tab, &CategoryTab::compareRequested, windows->comparison, &ComparisonWindow::addPart);
    }
    for (CategoryTab *tab : windows->form1->tabs()) {
        auto *table =
            new TableWindow(tab->category(), catalogue, windows->form1->reads(), tab->names(), tab->listedRows());
        table->setAttribute(Qt::WA_QuitOnClose, false);
        windows->tableWindows.append(table);
        QObject::connect(tab, &CategoryTab::tableRequested, table, &TableWindow::showAndRaise);
        QObject::connect(tab, &CategoryTab::listRefilled, table, &TableWindow::follow);
        QObject::connect(tab, &CategoryTab::selectedRowChanged, table, &TableWindow::selectListRow);
        QObject::connect(table, &TableWindow::rowSelected, tab, &CategoryTab::selectRow);
    }
    wirePlots(*windows, catalogue);
    wireHistory(*windows, catalogue);
    windows->tableImport = new TableImportWindow(catalogue);
    windows->tableImport->setAttribute(Qt::WA_QuitOnClose, false);
    MainWindow *form1 = windows->form1.get();
    QObject::connect(form1, &MainWindow::tableImportRequested, windows->tableImport,
                     [form1, window = windows->tableImport] { window->chooseFile(form1); });
    QObject::connect(windows->tableImport, &TableImportWindow::catalogueChanged, form1, &MainWindow::refreshLists);
    return windows;
}

QList<ComponentDialog *> Windows::dialogs() const
{
    QList<ComponentDialog *> all;
    for (AddDialog *d : addDialogs)
        all.append(d);
    for (ChangeDialog *d : changeDialogs)
        all.append(d);
    return all;
}

Windows::~Windows()
{
    delete watcher;
    qDeleteAll(historyWindows);
    delete tableImport;
    qDeleteAll(plotWindows);
    qDeleteAll(tableWindows);
    delete comparison;
    qDeleteAll(changeDialogs);
    qDeleteAll(addDialogs);
}

void setUpApplication(QApplication &app)
{
    // Only the name: the desktop's title bars then show each window's title
    // as it is set, where an explicit display name would be appended to
    // every title ("Nová součástka — Partanex" no longer fits a dialog).
    // Message boxes are still captioned "Partanex", the name standing in.
    QApplication::setApplicationName(QStringLiteral("Partanex"));
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Czech), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

int startUp(Catalogue &catalogue, std::unique_ptr<Windows> &windows, const QString &documentFolder)
{
    try {
        windows = Windows::create(catalogue, documentFolder);
    } catch (...) {
        windows.reset();
        showError(nullptr, errorMessage(std::current_exception()));
        return 1;
    }
    windows->form1->show();
    return 0;
}

} // namespace partanex
