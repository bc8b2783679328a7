#pragma once

#include "catalogue.h"
#include "category.h"
#include "history.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace partanex {

// The records of the change history that frmHistorie shows, one row per
// record, newest first: a part's records, a whole table's, or the deleted
// parts that no part bears the name of now, each read a page at a time as
// the view scrolls.
class HistoryModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Mode { Part, Table, Deleted };

    HistoryModel(const Category &category, Catalogue &catalogue, QObject *parent = nullptr);

    // Reads the records anew: a part's (`name`), or the table's. Throws; a
    // failure leaves the model empty.
    void load(Mode mode, const QString &name = {});
    Mode mode() const { return m_mode; }
    const QString &name() const { return m_name; }

    const HistoryRecord &record(int row) const { return m_records.at(row); }
    // The version of the part a row stands for: what its operation made of
    // the part (nothing for a deletion); for a deleted part, the part as it
    // was deleted.
    std::optional<PartRow> version(int row) const;
    // The part as it was stored when the row was read: what a restore may
    // replace, and nothing else (nothing: no such part then).
    std::optional<PartRow> storedWhenRead(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A page could not be read; the model shows what it has.
    void readFailed(const QString &message);

private:
    QList<HistoryRecord> readPage(qint64 olderThan);
    void readStored(const QList<HistoryRecord> &records);
    QString partOf(const HistoryRecord &r) const;

    const Category &m_category;
    Catalogue &m_catalogue;
    Mode m_mode = Mode::Part;
    QString m_name;
    QList<HistoryRecord> m_records;
    QHash<QString, std::optional<PartRow>> m_stored;  // name -> the part when read
    bool m_complete = true;
    Catalogue::HistoryCursor m_cursor;  // where a part's story goes on
};

} // namespace partanex
