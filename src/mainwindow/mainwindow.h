#pragma once

#include "category.h"

#include <QList>
#include <QMainWindow>

#include <memory>

class QSettings;
class QTabWidget;

namespace partanex {

class Catalogue;
class CatalogueTransfer;
class CatalogueWorker;
class CategoryTab;
class SearchPanel;
struct SearchHit;

// Form1: the tabbed main window, one CategoryTab per category, the file menu
// (imports, exports, Konec) and the help menu.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    // documentFolder holds Datasheety/ and Help/; by default the folder of
    // the executable.
    explicit MainWindow(Catalogue &catalogue, QString documentFolder = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Refills the five lists in tab order. An error is shown and ends the
    // round: the lists after the failing one stay empty.
    void formCreate();
    // The same refill, after an import has changed the tables.
    void refreshLists();

    CategoryTab *tab(const QString &code) const;
    CategoryTab *tab(const Category &c) const { return tab(c.code); }
    const QList<CategoryTab *> &tabs() const { return m_tabs; }

    // The search box and its results above the tabs.
    SearchPanel *searchPanel() const { return m_search; }
    // A search result chosen: its tab made current and the part shown there
    // as a user would find it by hand.
    void showFound(const SearchHit &hit);

    void openHelp(const Category &c);
    void showAbout();
    // The "Soubor" menu's items; an import refills the five lists after it.
    void importParadox();
    void importCsv();
    void exportCsv();

signals:
    // "Importovat tabulku…": the window that imports any table asks for its file.
    void tableImportRequested();

public:

    // The position and the active tab between runs. Only the program itself
    // does this, so that every other start (tests included) opens as the
    // first run does.
    void restorePlace(const QSettings &settings);
    void savePlace(QSettings &settings) const;

    const QString &documentFolder() const { return m_documentFolder; }
    // The reads that follow the tabs' lists and would freeze the window at
    // a million parts run here, on a connection of their own; the windows
    // that follow the lists (table, plot, comparison) share it.
    CatalogueWorker &reads() const { return *m_reads; }

private:
    void buildFileMenu();
    void buildHelpMenu();

    Catalogue &m_catalogue;
    // Members go before the children: the worker ends before the tabs are
    // deleted, and what it would still deliver to them is dropped.
    std::unique_ptr<CatalogueWorker> m_reads;
    QString m_documentFolder;
    QTabWidget *m_pages = nullptr;
    QList<CategoryTab *> m_tabs;
    SearchPanel *m_search = nullptr;
    std::unique_ptr<CatalogueTransfer> m_transfer;
};

} // namespace partanex
