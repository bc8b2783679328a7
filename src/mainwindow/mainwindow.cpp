#include "mainwindow.h"

#include "catalogue.h"
#include "categorytab.h"
#include "documents.h"
#include "errorguard.h"

#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace partanex {

MainWindow::MainWindow(Catalogue &catalogue, QString documentFolder, QWidget *parent)
    : QMainWindow(parent),
      m_catalogue(catalogue),
      m_documentFolder(documentFolder.isEmpty() ? documents::defaultFolder() : std::move(documentFolder))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Partanex"));
    buildMenu();

    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    for (const Category &c : categories()) {
        auto *tab = new CategoryTab(c, m_catalogue, m_documentFolder);
        m_pages->addTab(tab, c.tabCaption);
        m_tabs.append(tab);
    }
    m_pages->setCurrentIndex(0);
    setCentralWidget(m_pages);
    // A single, non-sizable border.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *help = bar->addMenu(QStringLiteral("&Nápověda"));
    help->setObjectName(QStringLiteral("Napoveda"));
    help->menuAction()->setObjectName(QStringLiteral("Napoveda"));
    QMenu *parameters = help->addMenu(QStringLiteral("Popis parametrů"));
    parameters->setObjectName(QStringLiteral("Popis_parametru"));
    parameters->menuAction()->setObjectName(QStringLiteral("Popis_parametru"));
    for (const Category &c : categories()) {
        QAction *item = parameters->addAction(c.helpMenuCaption);
        item->setObjectName(c.code + QStringLiteral("_napoveda"));
        connect(item, &QAction::triggered, this, [this, &c] { openHelp(c); });
    }
}

void MainWindow::formCreate()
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

} // namespace partanex
