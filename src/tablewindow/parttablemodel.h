#pragma once

#include "category.h"
#include "statements.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QVariantList>

#include <optional>
#include <vector>

namespace partanex {

class Catalogue;
class NameList;

// The parameter table of a tab's list: one row per listed name, in the list's
// order or sorted by a column, and a column for the name and for every column
// of the category (the numbers, then the sub-type or the flags, the
// description last). It follows the list: every refill resets it to the new
// names in the list's order.
//
// Nothing is read when the list is refilled. The rows a view asks for are
// read by name, a block at a time through the name's index, and kept until
// the next refill or change of the table (reread()), so a table of half a
// million names costs what one screen of it costs. A sorted order is worked
// out elsewhere, off the GUI thread (tablesort.h), and handed in whole.
//
// A read that fails marks the cells it should have filled ("?", with the
// reason in their tooltip) and is tried again only after the next reread()
// or refill: painting never runs a failing read again.
class PartTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The text of a cell whose value could not be read.
    static inline const QString UnreadText = QStringLiteral("?");

    PartTableModel(const Category &category, Catalogue &catalogue, const NameList &names, QObject *parent = nullptr);

    const Category &category() const { return m_category; }
    // The rows of the list's last successful refill (nothing before the
    // first one); sorting and saving read them again by this condition.
    void setListedRows(const std::optional<ListedRows> &rows) { m_rows = rows; }
    const std::optional<ListedRows> &listedRows() const { return m_rows; }
    const NameList &names() const { return m_names; }

    // The category's column that table column `column` shows.
    const Column &column(int column) const { return m_columns.at(column); }

    // Shows the rows in `order` (table row -> list row, every list row once),
    // as sorted by `column`; the selection stays on its rows.
    void applyOrder(int column, Qt::SortOrder sortOrder, std::vector<int> order);
    // Back to the list's order.
    void sortByList();
    // The sorting column, -1 in the list's order.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The list rows in the order shown: table row -> list row.
    std::vector<int> shownOrder() const;

    // The table's rows may hold other values now (a write of this program,
    // another desk's commit): every value is read again when next shown, and
    // a failed read is tried again.
    void reread();
    // Whether a read failed since the last refill or reread(), and why.
    bool readFailed() const { return m_readFailed; }
    const QString &readError() const { return m_readError; }

    // The list row a table row shows, and back.
    int listRow(int tableRow) const;
    int tableRow(int listRow) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // What a cell shows for a stored value of `column`, and its tooltip.
    static QString cellText(const Column &column, const QVariant &value);
    static QString cellToolTip(const Column &column, const QVariant &value);

signals:
    // Reading the values a view asked for failed. Sent through the event
    // loop, never from inside a view's painting.
    void readFailedNow(const QString &message);
    // A refill or reread() dropped every value read: a failure is history.
    void valuesDropped();

private:
    // The stored values of the row, in descriptor order; empty for a name no
    // longer stored, nullptr when reading failed.
    const QVariantList *values(int tableRow) const;
    void reorder(std::vector<int> order);

    const Category &m_category;
    Catalogue &m_catalogue;
    const NameList &m_names;
    QList<Column> m_columns;
    QList<int> m_descriptorIndex;  // per table column, its place in the descriptor
    std::optional<ListedRows> m_rows;

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<int> m_order;    // table row -> list row; empty in the list's order
    std::vector<int> m_inverse;  // list row -> table row

    mutable QHash<int, QVariantList> m_cache;  // by list row
    mutable bool m_readFailed = false;
    mutable QString m_readError;
};

} // namespace partanex
