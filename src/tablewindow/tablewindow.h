#pragma once

#include "category.h"
#include "csv.h"
#include "statements.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;

namespace partanex {

class Catalogue;
class CatalogueWorker;
class NameList;
class PartTableModel;
class ProgressLine;

// frmTabulka<code>: a tab's list as a table of parameters (tblParametry<code>),
// one row per listed name in the list's order, one column per column of the
// category. It follows every refill of the list; a click on a column's
// header sorts by it (ascending, descending, then back to the list's order)
// without touching the list; selecting a row selects the same name in the
// list and back; "Uložit CSV" writes the rows as shown.
//
// Sorting and saving run off the GUI thread: sorting on the worker of the
// windows that follow the lists (`reads`), saving on a worker of the
// window's own, so that a long file never holds up a sort or a range
// tooltip. Each shows the busy cursor, and past a moment a progress line
// with a button that cancels it (pnlRazeni<code>, pnlUkladani<code>). A
// sort that a newer refill, click or change outdated is never applied; a
// cancelled one leaves the table in the order it had; a cancelled save
// leaves no file.
//
// The values shown are dropped and read again after every write of this
// program to the table, and after another desk's commit (tableChanged()); a
// sorted table is sorted again in the background. A value that could not be
// read shows as a marked "?", and lblStav<code> says why.
class TableWindow final : public QWidget
{
    Q_OBJECT
public:
    // `names` is the tab's list and `rows` what it shows now; later refills
    // come through follow().
    TableWindow(const Category &category, Catalogue &catalogue, CatalogueWorker &reads, const NameList &names,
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
    // Sorts by table column `column` in the background as a click does; -1:
    // back to the list's order, at once.
    void sortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);
    // "Uložit CSV": asks where and in which form, then saves off the GUI thread.
    void saveCsv();
    // Saves the rows in the order shown, off the GUI thread; an error is
    // shown in the error box.
    void startSaving(const QString &path, const csv::Dialect &dialect);
    // The same here and now, for a caller that waits anyway; returns how
    // many rows were written. Throws.
    int saveCsv(const QString &path, const csv::Dialect &dialect);

    // Whether a sort or a save is running off the GUI thread.
    bool isSorting() const;
    bool isSaving() const;
    bool isWorking() const { return isSorting() || isSaving(); }
    // The worker that writes the files, made when first needed.
    CatalogueWorker &saves();

public slots:
    // Another desk committed to the category's table: the values are read
    // again, and a sorted table sorted again.
    void tableChanged();

signals:
    // The user selected the row that shows list row `listRow`.
    void rowSelected(int listRow);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Sorts by `column` in the background; the table keeps its order until
    // the new one comes. `asked`: a click of the user's, whose failure is
    // shown in a box; a sort again after a refill or change says why it
    // failed on the status line.
    void requestSort(int column, Qt::SortOrder order, bool asked);
    // Stops a sort that runs: the table stays in the order it has.
    void cancelSort();
    void cancelSaving();
    void showSortIndicator();
    void rowChanged();
    void showStatus();
    QString sortChannel() const;

    const Category &m_category;
    Catalogue &m_catalogue;
    CatalogueWorker &m_reads;
    std::unique_ptr<CatalogueWorker> m_saves;
    PartTableModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_status = nullptr;
    ProgressLine *m_sorting = nullptr;
    ProgressLine *m_saving = nullptr;
    // The order asked for; the model holds the order shown, which differs
    // while a sort runs.
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sortWhenShown = false;  // the table changed while hidden
    QString m_sortProblem;
    bool m_following = false;  // selecting on the list's behalf
    QString m_lastFolder;
};

} // namespace partanex
