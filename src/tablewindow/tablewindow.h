#pragma once

#include "category.h"
#include "csv.h"
#include "statements.h"

#include <QWidget>

#include <optional>

class QPushButton;
class QTableView;

namespace partanex {

class Catalogue;
class NameList;
class PartTableModel;

// frmTabulka<code>: a tab's list as a table of parameters (tblParametry<code>),
// one row per listed name in the list's order, one column per column of the
// category. It follows every refill of the list; a click on a column's
// header sorts by it (ascending, descending, then back to the list's order)
// without touching the list; selecting a row selects the same name in the
// list and back; "Uložit CSV" writes the rows as shown.
class TableWindow final : public QWidget
{
    Q_OBJECT
public:
    // `names` is the tab's list and `rows` what it shows now; later refills
    // come through follow().
    TableWindow(const Category &category, Catalogue &catalogue, const NameList &names,
                const std::optional<ListedRows> &rows, QWidget *parent = nullptr);
    ~TableWindow() override;

    const Category &category() const { return m_category; }
    PartTableModel &model() { return *m_model; }
    QTableView *view() const { return m_view; }

    void showAndRaise();
    // After every refill of the tab's list. A sorted table that is shown
    // sorts the new rows the same way; a hidden one goes back to the list's
    // order.
    void follow(const partanex::ListedRows &rows);
    // The tab's list selected row `listRow` (-1: none): the table selects it.
    void selectListRow(int listRow);
    // A click on a column's header: the next step of that column's sort cycle.
    void headerClicked(int column);
    // "Uložit CSV": asks where and in which form, then writes.
    void saveCsv();
    // Writes the rows in the order shown; returns how many. Throws.
    int saveCsv(const QString &path, const csv::Dialect &dialect);

signals:
    // The user selected the row that shows list row `listRow`.
    void rowSelected(int listRow);

private:
    void showSortIndicator();
    void rowChanged();

    const Category &m_category;
    Catalogue &m_catalogue;
    PartTableModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QPushButton *m_save = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_following = false;  // selecting on the list's behalf
    QString m_lastFolder;
};

} // namespace partanex
