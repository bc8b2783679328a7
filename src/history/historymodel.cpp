/*
 * Serves change records to a table view page by page, and keeps beside them how each part was
 * stored when its records were read. load() starts over in one of three modes; the view then calls
 * canFetchMore() and fetchMore(), which append pages until m_complete is set. A part's records
 * continue from m_cursor, the other two lists from the id of the last record held. The mode also
 * decides the column layout, which columnCount(), data() and headerData() must agree on.
 */
#include "historymodel.h"

#include "catalogue.h"

namespace partanex {

namespace {

// A page is a few screens; the view asks for the next when it scrolls there.
constexpr int PageSize = 200;

} // namespace

// Both references are kept, so the category and the catalogue must outlive the model. Nothing is
// read until load().
HistoryModel::HistoryModel(const Category &category, Catalogue &catalogue, QObject *parent)
    : QAbstractTableModel(parent), m_category(category), m_catalogue(catalogue)
{
}

void HistoryModel::load(Mode mode, const QString &name)
{
    // The reset opens before the mode changes because the number of columns and their headers
    // depend on it. Each way out below has to close it again.
    beginResetModel();
    m_mode = mode;
    m_name = mode == Mode::Part ? name : QString();
    m_records.clear();
    m_stored.clear();
    m_complete = true;
    try {
        if (mode == Mode::Part) {
            // A page at a time too: a part changed a thousand times opens
            // as fast as one changed ten times.
            m_cursor = {name, 0};
            // The call moves m_cursor on; an empty name in it afterwards means that no older
            // records are left.
            m_records = m_catalogue.partHistoryPage(m_category, m_cursor, PageSize);
            m_complete = m_cursor.name.isEmpty();
            // Every version of the part replaces the part as it is now,
            // whichever name the version bears.
            m_stored.insert(name, m_catalogue.partRow(m_category, name));
        } else {
            m_records = readPage(0);
            // A short page is the last one. Exactly 200 records leave the end open, so one more
            // read follows, and if that comes back empty it settles the matter.
            m_complete = m_records.size() < PageSize;
            readStored(m_records);
        }
    } catch (...) {
        // The records may already be in place when reading the stored rows fails, so both are
        // dropped together. The reset is closed here because the throw skips the call below.
        m_records.clear();
        m_stored.clear();
        m_complete = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

QList<HistoryRecord> HistoryModel::readPage(qint64 olderThan)
{
    // Serves the table and deleted modes only; part mode pages through its cursor. An olderThan of
    // 0 asks for the newest page.
    return m_mode == Mode::Deleted ? m_catalogue.deletedParts(m_category, olderThan, PageSize)
                                   : m_catalogue.tableHistory(m_category, olderThan, PageSize);
}

void HistoryModel::readStored(const QList<HistoryRecord> &records)
{
    if (m_mode == Mode::Deleted)
        return;  // a deleted part is not there: nothing to replace
    // Names met on an earlier page are skipped, so a part keeps the stored row first read for it,
    // and names repeated within this page are asked for once.
    QStringList names;
    for (const HistoryRecord &r : records) {
        if (!m_stored.contains(r.name) && !names.contains(r.name))
            names.append(r.name);
    }
    // Each name is first entered as "no such part"; the rows found then overwrite their entries.
    // Names without a row keep the empty value.
    for (const QString &n : std::as_const(names))
        m_stored.insert(n, std::nullopt);
    for (const PartRow &row : m_catalogue.rowsNamed(m_category, names))
        m_stored.insert(row.value(m_category.nameIndex()).toString(), row);
}

QString HistoryModel::partOf(const HistoryRecord &r) const
{
    // In part mode m_stored has a single key, the name the history was opened for, so records
    // under an older name must map to it.
    return m_mode == Mode::Part ? m_name : r.name;
}

std::optional<PartRow> HistoryModel::version(int row) const
{
    const HistoryRecord &r = m_records.at(row);
    return m_mode == Mode::Deleted ? r.before : r.after;
}

std::optional<PartRow> HistoryModel::storedWhenRead(int row) const
{
    if (m_mode == Mode::Deleted)
        return std::nullopt;
    // A name missing from the hash gives an empty optional, the same answer as for a part that was
    // not there.
    return m_stored.value(partOf(m_records.at(row)));
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The deleted list has no operation column. The summary is last in both layouts, at 3 or 4, as
    // data() and headerData() expect.
    return m_mode == Mode::Deleted ? 4 : 5;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const HistoryRecord &r = m_records.at(index.row());
    const bool deleted = m_mode == Mode::Deleted;
    if (role == Qt::ToolTipRole) {
        // The whole story of the line, one field a line.
        const int summaryColumn = deleted ? 3 : 4;
        if (index.column() != summaryColumn)
            return {};
        // With both sides present the tip lists what changed; an insertion or a deletion has just
        // one side, and its values are listed instead.
        if (r.before && r.after)
            return history::differences(m_category, *r.before, *r.after).join(QLatin1Char('\n'));
        return history::values(m_category, r.after ? *r.after : r.before.value_or(PartRow{})).join(QLatin1Char('\n'));
    }
    if (role != Qt::DisplayRole)
        return {};
    if (deleted) {
        switch (index.column()) {
        case 0:
            return r.name;
        case 1:
            return r.whenText();
        case 2:
            return r.who();
        default:
            return history::summary(m_category, r);
        }
    }
    switch (index.column()) {
    case 0:
        return r.whenText();
    case 1:
        return r.who();
    case 2:
        return history::operationWord(r.operation);
    case 3:
        return r.name;
    default:
        return history::summary(m_category, r);
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList changes{QStringLiteral("Kdy"), QStringLiteral("Kdo"), QStringLiteral("Operace"),
                                     QStringLiteral("Součástka"), QStringLiteral("Změny")};
    static const QStringList deleted{QStringLiteral("Součástka"), QStringLiteral("Smazána"), QStringLiteral("Kdo"),
                                     QStringLiteral("Údaje")};
    return (m_mode == Mode::Deleted ? deleted : changes).value(section);
}

bool HistoryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_complete;
}

void HistoryModel::fetchMore(const QModelIndex &parent)
{
    // The empty check protects last() below, which needs a record to continue from.
    if (parent.isValid() || m_complete || m_records.isEmpty())
        return;
    QList<HistoryRecord> page;
    try {
        if (m_mode == Mode::Part) {
            page = m_catalogue.partHistoryPage(m_category, m_cursor, PageSize);
        } else {
            page = readPage(m_records.last().id);
            readStored(page);
        }
    } catch (...) {
        // Ends the paging, or the view would ask again on further scrolling and repeat the same
        // error. A new load() starts afresh.
        m_complete = true;
        emit readFailed(errorMessage(std::current_exception()));
        return;
    }
    // Set before the rows are announced, so a view that asks for more during the insertion gets
    // the right answer.
    m_complete = m_mode == Mode::Part ? m_cursor.name.isEmpty() : page.size() < PageSize;
    if (page.isEmpty())
        return;
    // The range is inclusive: 200 rows held and a page of 50 give 200 to 249. An empty page would
    // give an inverted range, hence the return above.
    beginInsertRows({}, int(m_records.size()), int(m_records.size() + page.size() - 1));
    m_records += page;
    endInsertRows();
}

} // namespace partanex
