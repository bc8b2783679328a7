#include "namelist.h"

#include "storeerror.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace partanex {

namespace {

constexpr qsizetype MaxOffset = std::numeric_limits<quint32>::max();

template <typename T, typename Free>
void resizeBlock(std::unique_ptr<T[], Free> &block, qsizetype elements)
{
    if (elements == 0) {
        block.reset();
        return;
    }
    void *grown = std::realloc(block.get(), size_t(elements) * sizeof(T));
    if (!grown)
        throw std::bad_alloc();
    (void)block.release();
    block.reset(static_cast<T *>(grown));
}

qsizetype grownCapacity(qsizetype capacity, qsizetype needed)
{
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

QStringView Names::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < m_count);
    const qsizetype begin = index == 0 ? 0 : m_ends[index - 1];
    return QStringView(m_text.get() + begin, m_ends[index] - begin);
}

QStringList Names::toStringList() const
{
    QStringList list;
    list.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        list.append(at(i).toString());
    return list;
}

char16_t *Names::reserveText(qsizetype chars)
{
    const qsizetype needed = m_textSize + chars;
    if (needed > MaxOffset)
        throw StoreError(QStringLiteral("Seznam názvů je příliš velký na zobrazení."));
    if (needed > m_textCapacity) {
        const qsizetype capacity = std::min(grownCapacity(m_textCapacity, needed), MaxOffset);
        resizeBlock(m_text, capacity);
        m_textCapacity = capacity;
    }
    return m_text.get() + m_textSize;
}

void Names::endName(qsizetype chars)
{
    if (m_count == m_endsCapacity) {
        const qsizetype capacity = grownCapacity(m_endsCapacity, m_count + 1);
        resizeBlock(m_ends, capacity);
        m_endsCapacity = capacity;
    }
    m_textSize += chars;
    m_ends[m_count++] = quint32(m_textSize);
}

void Names::append(QStringView name)
{
    char16_t *out = reserveText(name.size());
    std::copy(name.utf16(), name.utf16() + name.size(), out);
    endName(name.size());
}

void Names::appendUtf8(const char *text, qsizetype bytes)
{
    // UTF-8 never takes fewer units than UTF-16, so `bytes` characters are room enough.
    char16_t *out = reserveText(bytes);
    // Part names are nearly always ASCII: widen those bytes directly and hand
    // the decoder only what follows the first byte that is not.
    qsizetype i = 0;
    while (i < bytes && static_cast<unsigned char>(text[i]) < 0x80) {
        out[i] = char16_t(static_cast<unsigned char>(text[i]));
        ++i;
    }
    qsizetype written = i;
    if (i < bytes) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar *start = reinterpret_cast<QChar *>(out + i);
        QChar *end = decoder.appendToBuffer(start, QByteArrayView(text + i, bytes - i));
        written += end - start;
    }
    endName(written);
}

void Names::squeeze()
{
    resizeBlock(m_text, m_textSize);
    m_textCapacity = m_textSize;
    resizeBlock(m_ends, m_count);
    m_endsCapacity = m_count;
}

NameList::NameList(QObject *parent) : QAbstractListModel(parent)
{
}

void NameList::replace(Names names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
    emit refilled();
}

QModelIndex NameList::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= m_names.count())
        return {};
    return createIndex(row, 0);
}

int NameList::rowCount(const QModelIndex &parent) const
{
    // A view takes rows as int; no table of the catalogue comes near that.
    return parent.isValid() ? 0 : int(std::min<qsizetype>(m_names.count(), std::numeric_limits<int>::max()));
}

QVariant NameList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_names.at(index.row()).toString();
    return {};
}

} // namespace partanex
