/*
 * Keeps many names as one UTF-8 buffer with a table of end offsets, and serves them to views as a
 * one-column model. An append takes two steps: reserveText() makes room past the stored text, and
 * once the bytes are written there endName() takes them in and records their end. NameList swaps
 * in a whole new sequence on a refill, so whoever holds an earlier snapshot keeps reading the old
 * names.
 */
#include "namelist.h"

#include "storeerror.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace partanex {

namespace {

// Offsets are quint32, so the text of all names together may take at most 4294967295 bytes.
constexpr qsizetype MaxOffset = std::numeric_limits<quint32>::max();

template <typename T, typename Free>
void resizeBlock(std::unique_ptr<T[], Free> &block, qsizetype elements)
{
    if (elements == 0) {
        block.reset();
        return;
    }
    void *grown = std::realloc(block.get(), size_t(elements) * sizeof(T));
    // A failed realloc leaves the old block alive and still owned by `block`, so the names stored
    // so far survive the throw.
    if (!grown)
        throw std::bad_alloc();
    (void)block.release();
    block.reset(static_cast<T *>(grown));
}

qsizetype grownCapacity(qsizetype capacity, qsizetype needed)
{
    // Doubling keeps appends cheap on average: from 4096, a need of 5000 gives 8192 and a need of
    // 10000 gives 10000.
    return std::max(needed, std::max<qsizetype>(capacity * 2, 4096));
}

} // namespace

Names::Names(Names &&other) noexcept
{
    *this = std::move(other);
}

Names &Names::operator=(Names &&other) noexcept
{
    m_text = std::move(other.m_text);
    m_ends = std::move(other.m_ends);
    m_textSize = std::exchange(other.m_textSize, 0);
    m_textCapacity = std::exchange(other.m_textCapacity, 0);
    m_count = std::exchange(other.m_count, 0);
    m_endsCapacity = std::exchange(other.m_endsCapacity, 0);
    return *this;
}

QUtf8StringView Names::utf8(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < m_count);
    // For "ab" and "c" the ends are 2 and 3, so name 1 starts at 2 and is one byte long.
    const qsizetype begin = index == 0 ? 0 : m_ends[index - 1];
    return QUtf8StringView(m_text.get() + begin, m_ends[index] - begin);
}

QStringList Names::toStringList() const
{
    QStringList list;
    list.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        list.append(at(i));
    return list;
}

char *Names::reserveText(qsizetype bytes)
{
    const qsizetype needed = m_textSize + bytes;
    if (needed > MaxOffset)
        throw StoreError(QStringLiteral("Seznam názvů je příliš velký na zobrazení."));
    if (needed > m_textCapacity) {
        const qsizetype capacity = std::min(grownCapacity(m_textCapacity, needed), MaxOffset);
        resizeBlock(m_text, capacity);
        m_textCapacity = capacity;
    }
    return m_text.get() + m_textSize;
}

void Names::endName(qsizetype bytes)
{
    if (m_count == m_endsCapacity) {
        const qsizetype capacity = grownCapacity(m_endsCapacity, m_count + 1);
        resizeBlock(m_ends, capacity);
        m_endsCapacity = capacity;
    }
    // The size moves only once the table has room: if growing it throws, the bytes just written
    // stay outside the sequence.
    m_textSize += bytes;
    m_ends[m_count++] = quint32(m_textSize);
}

void Names::append(QStringView name)
{
    // UTF-16 never takes more than three bytes a unit in UTF-8.
    char *out = reserveText(name.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *end = encoder.appendToBuffer(out, name);
    endName(end - out);
}

void Names::appendUtf8(const char *text, qsizetype bytes)
{
    char *out = reserveText(bytes);
    // memcpy must not get a null pointer even for zero bytes; a null `text` of length 0 becomes an
    // empty name.
    if (bytes > 0)
        std::memcpy(out, text, size_t(bytes));
    endName(bytes);
}

void Names::squeeze()
{
    resizeBlock(m_text, m_textSize);
    m_textCapacity = m_textSize;
    resizeBlock(m_ends, m_count);
    m_endsCapacity = m_count;
}

NameList::NameList(QObject *parent) : QAbstractListModel(parent), m_names(std::make_shared<const Names>())
{
}

void NameList::replace(Names names)
{
    beginResetModel();
    m_names = std::make_shared<const Names>(std::move(names));
    endResetModel();
    emit refilled();
}

QModelIndex NameList::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= m_names->count())
        return {};
    return createIndex(row, 0);
}

int NameList::rowCount(const QModelIndex &parent) const
{
    // A view takes rows as int; no table of the catalogue comes near that.
    return parent.isValid() ? 0 : int(std::min<qsizetype>(m_names->count(), std::numeric_limits<int>::max()));
}

QVariant NameList::data(const QModelIndex &index, int role) const
{
    // An index made before a refill may lie past the end of a shorter new list.
    if (!index.isValid() || index.row() >= m_names->count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_names->at(index.row());
    return {};
}

} // namespace partanex
