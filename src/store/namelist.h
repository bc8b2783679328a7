#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUtf8StringView>

#include <cstdlib>
#include <memory>

namespace partanex {

// A compact, append-only sequence of names: all their text in one buffer, as
// UTF-8 the way both engines deliver it, and the end of each name in a table
// of offsets: about one byte per character and four per name, no allocation
// per name, and filling it is a copy. Names turn into QStrings only when read,
// which a view does for the rows it shows.
class Names final
{
public:
    Names() = default;
    // A moved-from sequence is empty.
    Names(Names &&other) noexcept;
    Names &operator=(Names &&other) noexcept;
    Names(const Names &) = delete;
    Names &operator=(const Names &) = delete;

    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // The stored bytes, valid until the sequence changes; malformed UTF-8 is
    // kept as the engine gave it.
    QUtf8StringView utf8(qsizetype index) const;
    // Malformed bytes read as U+FFFD, each name on its own.
    QString at(qsizetype index) const { return utf8(index).toString(); }
    QStringList toStringList() const;

    void append(QStringView name);
    void appendUtf8(const char *text, qsizetype bytes);
    // Gives back the room that growing left unused.
    void squeeze();

private:
    struct Free {
        void operator()(void *p) const { std::free(p); }
    };
    // Makes room for `bytes` more bytes of the current name.
    char *reserveText(qsizetype bytes);
    void endName(qsizetype bytes);

    // Plain realloc'ed arrays: large blocks grow by remapping their pages,
    // not by copying them, so a refill never holds the text twice.
    std::unique_ptr<char[], Free> m_text;
    std::unique_ptr<quint32[], Free> m_ends;
    qsizetype m_textSize = 0;
    qsizetype m_textCapacity = 0;
    qsizetype m_count = 0;
    qsizetype m_endsCapacity = 0;
};

// The list of names behind a tab's list view, and what other windows read the
// tab's current list from: the names of the last refill, in the engine's
// order, duplicates kept, never sorted. Read-only for the view.
class NameList final : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit NameList(QObject *parent = nullptr);

    qsizetype count() const { return m_names->count(); }
    QString name(qsizetype row) const { return m_names->at(row); }
    // The stored bytes, valid until the next refill: for comparing or
    // searching many names without making a QString of each.
    QUtf8StringView nameUtf8(qsizetype row) const { return m_names->utf8(row); }
    QStringList stringList() const { return m_names->toStringList(); }
    // The names of the last refill, shared and never changed: work off the
    // GUI thread holds them while the list moves on, without a copy.
    std::shared_ptr<const Names> snapshot() const { return m_names; }

    // Replaces every name at once; views drop their selection, as after any
    // reset, and refilled() follows.
    void replace(Names names);

    // Views ask for an index of every row when they lay the list out: no
    // virtual round trips through rowCount() and columnCount() for that.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void refilled();

private:
    std::shared_ptr<const Names> m_names;
};

} // namespace partanex
