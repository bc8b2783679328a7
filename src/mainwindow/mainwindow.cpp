#include "mainwindow.h"

#include "aboutbox.h"
#include "catalogue.h"
#include "cataloguetransfer.h"
#include "categoryform.h"
#include "categorytab.h"
#include "documents.h"
#include "errorguard.h"

#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabWidget>

namespace partanex {

MainWindow::MainWindow(Catalogue &catalogue, QString documentFolder, QWidget *parent)
    : QMainWindow(parent),
      m_catalogue(catalogue),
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
    for (const Category &c : categories()) {
        auto *tab = new CategoryTab(c, m_catalogue, m_documentFolder);
        m_pages->addTab(tab, form(c).tabCaption);
        m_tabs.append(tab);
    }
    m_pages->setCurrentIndex(0);
    setCentralWidget(m_pages);
    // A single, non-sizable border.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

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
    guarded(this, [this] {
        for (CategoryTab *tab : std::as_const(m_tabs))
            tab->refreshList();
    });
}

CategoryTab *MainWindow::tab(const QString &code) const
{
    for (CategoryTab *t : m_tabs) {
        if (t->category().code == code)
            return t;
    }
    return nullptr;
}

void MainWindow::openHelp(const Category &c) const
{
    documents::open(documents::helpPath(m_documentFolder, c));
}

// An import refills the lists even when it failed half-way: the tables
// written before the failure stay written.
void MainWindow::importParadox()
{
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

const QString PlaceKey = QStringLiteral("MainWindow/geometry");
const QString TabKey = QStringLiteral("MainWindow/tab");

} // namespace

void MainWindow::restorePlace(const QSettings &settings)
{
    // restoreGeometry() brings a window that was on a screen no longer there
    // back onto one.
    restoreGeometry(settings.value(PlaceKey).toByteArray());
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
