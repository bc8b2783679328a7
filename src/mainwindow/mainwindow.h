#pragma once

#include "category.h"

#include <QList>
#include <QMainWindow>

class QTabWidget;

namespace partanex {

class Catalogue;
class CategoryTab;

// Form1: the tabbed main window, one CategoryTab per category, and the help
// menu.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    // documentFolder holds Datasheety/ and Help/; by default the folder of
    // the executable.
    explicit MainWindow(Catalogue &catalogue, QString documentFolder = {}, QWidget *parent = nullptr);

    // Refills the five lists in tab order. An error is shown and ends the
    // round: the lists after the failing one stay empty.
    void formCreate();

    CategoryTab *tab(const QString &code) const;
    CategoryTab *tab(const Category &c) const { return tab(c.code); }
    const QList<CategoryTab *> &tabs() const { return m_tabs; }

    void openHelp(const Category &c) const;

private:
    void buildMenu();

    Catalogue &m_catalogue;
    QString m_documentFolder;
    QTabWidget *m_pages = nullptr;
    QList<CategoryTab *> m_tabs;
};

} // namespace partanex
