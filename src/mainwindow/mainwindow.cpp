/*
 * Builds the main window in its constructor, with one tab per category under a search panel, and
 * routes menu items, shortcuts and search hits to the tabs, the import and export object and the
 * help documents. Refills of the tabs' lists triggered here go through one method, used at
 * start-up and after imports, which also tells the search panel to follow. The tab list and the
 * tab widget's pages are filled in the same order, so a page index is also an index into the list.
 * The tabs share one background worker owned by the window.
 */
#include "mainwindow.h"

#include "aboutbox.h"
#include "catalogue.h"
#include "catalogueworker.h"
#include "cataloguetransfer.h"
#include "categoryform.h"
#include "categorytab.h"
#include "documents.h"
#include "errorguard.h"
#include "searchpanel.h"

#include <QAction>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

namespace partanex {

// `documentFolder` may be moved from in the initializer list, so the body must use
// `m_documentFolder`.
MainWindow::MainWindow(Catalogue &catalogue, QString documentFolder, QWidget *parent)
    : QMainWindow(parent),
      m_catalogue(catalogue),
      m_reads(std::make_unique<CatalogueWorker>(catalogue.config())),
      m_documentFolder(documentFolder.isEmpty() ? documents::defaultFolder() : std::move(documentFolder)),
      m_transfer(std::make_unique<CatalogueTransfer>(catalogue, this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Partanex"));
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    buildFileMenu();
    buildHelpMenu();

    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // The tabs keep a reference to `c`, not a copy, so what `categories()` returns must outlive
    // the window.
    for (const Category &c : categories()) {
        auto *tab = new CategoryTab(c, m_catalogue, *m_reads, m_documentFolder);
        m_pages->addTab(tab, form(c).tabCaption);
        m_tabs.append(tab);
    }
    m_pages->setCurrentIndex(0);
    m_search = new SearchPanel(m_catalogue);
    connect(m_search, &SearchPanel::partChosen, this, &MainWindow::showFound);
    // The panel, the tab widget and this container are made without a parent; the layout and
    // setCentralWidget() hand them over to the window, which then deletes them.
    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    column->addWidget(m_search);
    column->addWidget(m_pages);
    setCentralWidget(central);

    // F1: the help document of the tab in sight.
    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("NapovedaKarty"));
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    // The index is read when F1 is pressed, not when the connection is made, so the help follows
    // the tab current at that moment.
    connect(help, &QAction::triggered, this, [this] { openHelp(m_tabs.at(m_pages->currentIndex())->category()); });
    // The action sits in no menu; without being added to the window its shortcut would not fire.
    addAction(help);
    // A single, non-sizable border.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Defined here, where the types held by the `unique_ptr` members are complete; the header only
// forward-declares them.
MainWindow::~MainWindow() = default;

namespace {

QAction *addItem(QMenu *menu, const QString &text, const QString &name)
{
    QAction *item = menu->addAction(text);
    item->setObjectName(name);
    return item;
}

} // namespace

void MainWindow::buildFileMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Soubor"));
    file->setObjectName(QStringLiteral("Soubor"));
    file->menuAction()->setObjectName(QStringLiteral("Soubor"));
    connect(addItem(file, QStringLiteral("Importovat z Paradoxu…"), QStringLiteral("Importovat_z_Paradoxu")),
            &QAction::triggered, this, &MainWindow::importParadox);
    connect(addItem(file, QStringLiteral("Importovat z CSV…"), QStringLiteral("Importovat_z_CSV")), &QAction::triggered,
            this, &MainWindow::importCsv);
    // Connected signal to signal: the window only passes the request on and opens nothing itself.
    connect(addItem(file, QStringLiteral("Importovat tabulku…"), QStringLiteral("Importovat_tabulku")),
            &QAction::triggered, this, &MainWindow::tableImportRequested);
    connect(addItem(file, QStringLiteral("Exportovat do CSV…"), QStringLiteral("Exportovat_do_CSV")),
            &QAction::triggered, this, &MainWindow::exportCsv);
    file->addSeparator();
    QAction *quit = addItem(file, QStringLiteral("Konec"), QStringLiteral("Konec"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::buildHelpMenu()
{
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Nápověda"));
    help->setObjectName(QStringLiteral("Napoveda"));
    help->menuAction()->setObjectName(QStringLiteral("Napoveda"));
    QMenu *parameters = help->addMenu(QStringLiteral("Popis parametrů"));
    parameters->setObjectName(QStringLiteral("Popis_parametru"));
    parameters->menuAction()->setObjectName(QStringLiteral("Popis_parametru"));
    for (const Category &c : categories()) {
        QAction *item = parameters->addAction(form(c).helpMenuCaption);
        item->setObjectName(c.code + QStringLiteral("_napoveda"));
        // Capturing `c` by reference binds the category itself, not the loop variable, so the item
        // still opens the right document after the loop has ended.
        connect(item, &QAction::triggered, this, [this, &c] { openHelp(c); });
    }
    help->addSeparator();
    connect(addItem(help, QStringLiteral("O programu"), QStringLiteral("O_programu")), &QAction::triggered, this,
            &MainWindow::showAbout);
}

void MainWindow::formCreate()
{
    refreshLists();
}

void MainWindow::refreshLists()
{
    // One guard spans the whole loop: if the third tab throws, the first two are refilled, the
    // error is shown once, and the later tabs keep the rows they had. The search below is outside
    // the guard and is notified either way.
    guarded(this, [this] {
        for (CategoryTab *tab : std::as_const(m_tabs))
            tab->refreshList();
    });
    // The imports write on workers of their own and end here: the search's
    // results follow them as they follow this window's writes.
    if (m_search)
        m_search->catalogueChanged();
}

// Returns null for a code that no tab has; callers must check.
CategoryTab *MainWindow::tab(const QString &code) const
{
    for (CategoryTab *t : m_tabs) {
        if (t->category().code == code)
            return t;
    }
    return nullptr;
}

void MainWindow::showFound(const SearchHit &hit)
{
    CategoryTab *target = tab(hit.categoryCode);
    if (!target)
        return;
    // The tab is brought into sight before its list is refilled, because the count under a list is
    // made at the refill only while its label is visible.
    m_pages->setCurrentWidget(target);
    switch (target->showPart(hit.name, hit.subTypeValues)) {
    case CategoryTab::PartShown::Shown:
        break;
    case CategoryTab::PartShown::NotListed:
        showRefusal(this, QStringLiteral("Součástku „%1“ se v seznamu karty „%2“ nepodařilo najít: mezitím ji mohl "
                                         "někdo smazat nebo změnit.")
                              .arg(hit.name, target->category().title));
        break;
    }
}

void MainWindow::openHelp(const Category &c)
{
    const QString &title = form(c).helpMenuCaption;
    documents::openOrSay(this, documents::helpPath(m_documentFolder, c),
                         QStringLiteral("Nápověda „%1“ není k dispozici.").arg(title),
                         QStringLiteral("Nápovědu „%1“ se nepodařilo otevřít: v systému není program, který by "
                                        "soubor PDF zobrazil.")
                             .arg(title));
}

// An import refills the lists even when it failed half-way: the tables
// written before the failure stay written.
void MainWindow::importParadox()
{
    // A false result means the lists are left as they are, with no refill.
    if (m_transfer->importParadox())
        refreshLists();
}

void MainWindow::importCsv()
{
    if (m_transfer->importCsv())
        refreshLists();
}

void MainWindow::exportCsv()
{
    m_transfer->exportCsv();
}

void MainWindow::showAbout()
{
    showAboutBox(this, m_catalogue.config(), m_documentFolder);
}

namespace {

// Shared by restorePlace() and savePlace(); under a changed key, a place saved earlier would no
// longer be found.
const QString PlaceKey = QStringLiteral("MainWindow/geometry");
const QString TabKey = QStringLiteral("MainWindow/tab");

} // namespace

void MainWindow::restorePlace(const QSettings &settings)
{
    // restoreGeometry() brings a window that was on a screen no longer there
    // back onto one.
    restoreGeometry(settings.value(PlaceKey).toByteArray());
    // A missing or non-numeric value gives 0, the first tab. An index outside the pages is
    // ignored: with five tabs, a stored 7 or -1 leaves the current tab as it is.
    const int tab = settings.value(TabKey, 0).toInt();
    if (tab >= 0 && tab < m_pages->count())
        m_pages->setCurrentIndex(tab);
}

void MainWindow::savePlace(QSettings &settings) const
{
    settings.setValue(PlaceKey, saveGeometry());
    settings.setValue(TabKey, m_pages->currentIndex());
}

} // namespace partanex
