#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdlib>
#include <memory>

namespace partanex {

// A compact, append-only sequence of names: all their UTF-16 text in one
// buffer and the end of each name in a table of offsets, about 2 bytes per
// character and 4 per name, with no allocation per name. A million names
// take a few megabytes instead of a QString each.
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
    // Valid until the sequence changes.
    QStringView at(qsizetype index) const;
    QStringList toStringList() const;

    void append(QStringView name);
    // UTF-8 as the engines deliver it; malformed bytes become U+FFFD.
    void appendUtf8(const char *text, qsizetype bytes);
    // Gives back the room that growing left unused.
    void squeeze();

private:
    struct Free {
        void operator()(void *p) const { std::free(p); }
    };
    // Makes room for `chars` more characters of the current name.
    char16_t *reserveText(qsizetype chars);
    void endName(qsizetype chars);

    // Plain realloc'ed arrays: large blocks grow by remapping their pages,
    // not by copying them, so a refill never holds the text twice.
    std::unique_ptr<char16_t[], Free> m_text;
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

    qsizetype count() const { return m_names.count(); }
    // Valid until the next refill.
    QStringView name(qsizetype row) const { return m_names.at(row); }
    QStringList stringList() const { return m_names.toStringList(); }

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
    Names m_names;
};

} // namespace partanex
