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
// the next refill, so a table of half a million names costs what one screen
// of it costs. Sorting reads the one column for every listed row.
class PartTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    PartTableModel(const Category &category, Catalogue &catalogue, const NameList &names, QObject *parent = nullptr);

    const Category &category() const { return m_category; }
    // The rows of the list's last successful refill (nothing before the
    // first one); sorting and saving read them again by this condition.
    void setListedRows(const std::optional<ListedRows> &rows) { m_rows = rows; }
    const std::optional<ListedRows> &listedRows() const { return m_rows; }
    const NameList &names() const { return m_names; }

    // The category's column that table column `column` shows.
    const Column &column(int column) const { return m_columns.at(column); }

    // Sorts the rows by a column, numbers as numbers; rows without a value
    // come last either way and equal values keep the list's order. Throws
    // StoreError, and the order stays as it was.
    void sortBy(int column, Qt::SortOrder order);
    // Back to the list's order.
    void sortByList();
    // The sorting column, -1 in the list's order.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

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
    // Reading the values a view asked for failed; their cells stay empty
    // until the next refill. Sent through the event loop, never from inside
    // a view's painting.
    void readFailed(const QString &message);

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
};

} // namespace partanex
