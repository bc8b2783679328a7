/*
 * Fills table cells from two sources: names come straight from the list, the other columns from
 * catalogue rows read on demand. data() passes a table row to values(), which turns it into a list
 * row through the current order and looks it up in the cache, reading a block around it on a miss.
 * The cache is keyed by list row, so a new sort order leaves it valid, while a refill of the list
 * empties it and drops the order. Once a read fails, rows already cached keep showing their values
 * and the others are marked unread until a refill or reread().
 */
#include "parttablemodel.h"

#include "catalogue.h"
#include "listedvalues.h"
#include "namelist.h"
#include "numberreader.h"
#include "values.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace partanex {

namespace {

// Rows read together when a view asks for one that is not held yet: more
// than a screenful, so scrolling reads seldom.
constexpr int BlockRows = 128;
// Rows held before the oldest reads are dropped.
constexpr qsizetype CacheRows = 16384;

// The name first and the description last: the short columns that a user
// compares stand together.
QList<Column> shownColumns(const Category &c)
{
    QList<Column> shown;
    for (const ColumnKind kind :
         {ColumnKind::Name, ColumnKind::Number, ColumnKind::SubType, ColumnKind::Flag, ColumnKind::Description}) {
        shown += c.columnsOf(kind);
    }
    return shown;
}

bool isMissing(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The background of a cell whose value could not be read: it must not pass
// for an empty value.
const QColor UnreadBackground(0xff, 0xe0, 0xe0);

} // namespace

PartTableModel::PartTableModel(const Category &category, Catalogue &catalogue, const NameList &names, QObject *parent)
    : QAbstractTableModel(parent), m_category(category), m_catalogue(catalogue), m_names(names),
      m_columns(shownColumns(category))
{
    // Cached rows are in descriptor order while the table has its own column order, so each shown
    // column remembers its offset in the descriptor; data() uses it to pick the value.
    for (const Column &col : std::as_const(m_columns))
        m_descriptorIndex.append(int(m_category.column(col.name) - m_category.columns.constData()));
    // Reset together with the list, within the same refill: a view never sees
    // the new names with the old rows' values or order.
    connect(&m_names, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The order and its inverse hold row numbers of the old list, so they must be gone before
    // endResetModel() lets views ask again. valuesDropped() follows once the model is consistent.
    connect(&m_names, &QAbstractItemModel::modelReset, this, [this] {
        m_cache.clear();
        m_readFailed = false;
        m_readError.clear();
        m_order.clear();
        m_inverse.clear();
        m_sortColumn = -1;
        m_sortOrder = Qt::AscendingOrder;
        endResetModel();
        emit valuesDropped();
    });
}

// Unlike a refill this keeps the sort order, even if the new values would sort differently. The
// change signal starts at column 1 because names do not come from the cache.
void PartTableModel::reread()
{
    m_cache.clear();
    m_readFailed = false;
    m_readError.clear();
    emit valuesDropped();
    // The views ask again for what they show, which reads it again.
    if (rowCount() > 0 && columnCount() > 1)
        emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

int PartTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_names.rowCount();
}

int PartTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// An empty order stands for the list's own order, so an unsorted table needs no identity vector.
// In a sorted table the row must be in range: the index is not checked.
int PartTableModel::listRow(int tableRow) const
{
    return m_order.empty() ? tableRow : m_order[size_t(tableRow)];
}

int PartTableModel::tableRow(int listRow) const
{
    return m_inverse.empty() ? listRow : m_inverse[size_t(listRow)];
}

// The returned pointer refers into the cache, so use it before the next call, which may insert or
// clear.
const QVariantList *PartTableModel::values(int tableRow) const
{
    const int row = listRow(tableRow);
    auto held = m_cache.constFind(row);
    if (held != m_cache.constEnd())
        return &*held;
    // Checked after the cache lookup, so a failure does not hide values already held.
    if (m_readFailed)
        return nullptr;

    // The block of table rows around this one, as the view will ask for its
    // neighbours next.
    const int first = tableRow - tableRow % BlockRows;
    // Row 300 gives first = 300 - 44 = 256 and last = 384, or the row count if the list ends
    // sooner.
    const int last = std::min(first + BlockRows, rowCount());
    QList<int> rows;
    QStringList names;
    for (int r = first; r < last; ++r) {
        const int l = listRow(r);
        // In a sorted table neighbouring rows are scattered over the list, so parts of a block may
        // already be held from an earlier order; only the gaps are read.
        if (!m_cache.contains(l)) {
            rows.append(l);
            names.append(m_names.name(l));
        }
    }
    QList<QVariantList> read;
    try {
        QStringList distinct = names;
        distinct.removeDuplicates();
        read = m_catalogue.rowsNamed(m_category, distinct);
    } catch (const Error &e) {
        m_readFailed = true;
        m_readError = e.message();
        auto *self = const_cast<PartTableModel *>(this);
        // Queued with the model as context, so the call is dropped if the model is destroyed
        // first. The message is captured by copy because reread() may clear m_readError before it
        // is delivered.
        QMetaObject::invokeMethod(
            self, [self, message = e.message()] { emit self->readFailedNow(message); }, Qt::QueuedConnection);
        return nullptr;
    }
    QHash<QString, qsizetype> byName;
    const int nameIndex = m_category.nameIndex();
    // Walking backwards lets the first row read win when several share a name, as each insert
    // replaces the previous one.
    for (qsizetype i = read.size() - 1; i >= 0; --i)
        byName.insert(read[i].value(nameIndex).toString(), i);
    // The cache is emptied whole: with 16300 rows held, a block of 128 would make 16428, over
    // 16384. The requested row is among those inserted below, so the final lookup still finds it.
    if (m_cache.size() + rows.size() > CacheRows)
        m_cache.clear();
    for (int i = 0; i < rows.size(); ++i) {
        // A name the read did not return is cached as an empty list, which keeps it from being
        // asked for again and shows as blank cells.
        const qsizetype at = byName.value(names[i], -1);
        m_cache.insert(rows[i], at >= 0 ? read[at] : QVariantList());
    }
    return &*m_cache.constFind(row);
}

QString PartTableModel::cellText(const Column &column, const QVariant &value)
{
    if (isMissing(value))
        return {};
    switch (column.kind) {
    case ColumnKind::Number: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A stored value that does not convert to a number is shown as its text rather than
        // hidden.
        return ok ? numberBoxText(number) : value.toString();
    }
    case ColumnKind::Flag:
        return isFlagSet(value.toString()) ? QStringLiteral("✓") : QString();
    case ColumnKind::Description: {
        const QString text = value.toString().trimmed();
        const auto lineEnd = std::find_if(text.cbegin(), text.cend(), [](QChar ch) {
            return ch == QLatin1Char('\n') || ch == QLatin1Char('\r');
        });
        // The text was trimmed first, so leading blank lines do not count: "\nFirst\nSecond" shows
        // "First …", while a single line gets no ellipsis.
        if (lineEnd == text.cend())
            return text;
        return text.left(lineEnd - text.cbegin()).trimmed() + QStringLiteral(" …");
    }
    case ColumnKind::Name:
    case ColumnKind::SubType:
        break;
    }
    return value.toString();
}

QString PartTableModel::cellToolTip(const Column &column, const QVariant &value)
{
    // A flag with no stored value therefore gets no tooltip, whereas one stored as unset says ":
    // ne".
    if (isMissing(value))
        return {};
    switch (column.kind) {
    case ColumnKind::Number: {
        bool number = false;
        const double stored = value.toDouble(&number);
        if (number && !column.isGiven(stored))
            return QStringLiteral("-10: takto katalog ukládá parametr, který při zadávání zůstal prázdný (nezadáno).");
        return {};
    }
    case ColumnKind::Description:
        return value.toString();
    case ColumnKind::Flag:
        return column.title + (isFlagSet(value.toString()) ? QStringLiteral(": ano") : QStringLiteral(": ne"));
    case ColumnKind::Name:
    case ColumnKind::SubType:
        break;
    }
    return {};
}

QVariant PartTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Column &col = m_columns[index.column()];
    if (role == Qt::TextAlignmentRole) {
        if (col.kind == ColumnKind::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (col.kind == ColumnKind::Flag)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::BackgroundRole)
        return {};
    // Leaves before values() is called, so asking for a background starts no read while none has
    // failed.
    if (role == Qt::BackgroundRole && (col.kind == ColumnKind::Name || !m_readFailed))
        return {};
    // The name is the list's own: no read for it.
    if (col.kind == ColumnKind::Name)
        return role == Qt::DisplayRole ? QVariant(m_names.name(listRow(index.row()))) : QVariant();
    const QVariantList *row = values(index.row());
    if (!row) {
        if (role == Qt::DisplayRole)
            return UnreadText;
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Hodnotu se nepodařilo načíst: %1").arg(m_readError);
        return QBrush(UnreadBackground);
    }
    if (row->isEmpty() || role == Qt::BackgroundRole)
        return {};
    const QVariant &value = row->at(m_descriptorIndex[index.column()]);
    const QString text = role == Qt::DisplayRole ? cellText(col, value) : cellToolTip(col, value);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant PartTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column &col = m_columns[section];
    if (role == Qt::DisplayRole)
        return col.label();
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Kliknutím řadíte podle sloupce „%1“: vzestupně, sestupně, pak jako v seznamu.")
            .arg(col.label());
    return {};
}

void PartTableModel::applyOrder(int column, Qt::SortOrder sortOrder, std::vector<int> order)
{
    // Catches an order worked out for a list that has since changed length. Only the length is
    // compared; the entries index vectors in reorder(), so the caller must supply each list row
    // exactly once.
    if (order.size() != size_t(rowCount()))
        return;  // not this list's rows
    m_sortColumn = column;
    m_sortOrder = sortOrder;
    reorder(std::move(order));
}

std::vector<int> PartTableModel::shownOrder() const
{
    std::vector<int> order(static_cast<size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r)
        order[size_t(r)] = listRow(r);
    return order;
}

void PartTableModel::sortByList()
{
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    reorder({});
}

// Takes the new order, or an empty one for the list's order, and moves persistent indexes with
// their rows. For order {2, 0, 1} the inverse is {1, 2, 0}: list row 0 now stands at table row 1.
void PartTableModel::reorder(std::vector<int> order)
{
    std::vector<int> inverse;
    if (!order.empty()) {
        inverse.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            inverse[size_t(order[i])] = int(i);
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current cell stay on their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before) {
        // listRow() must still see the old order here, which is why m_order is replaced only after
        // this loop.
        const int row = listRow(i.row());
        after.append(index(inverse.empty() ? row : inverse[size_t(row)], i.column()));
    }
    m_order = std::move(order);
    m_inverse = std::move(inverse);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace partanex
