#include "listedvalues.h"

#include <QByteArrayView>
#include <QHash>

namespace partanex {

namespace {

QByteArrayView bytes(QUtf8StringView s)
{
    return QByteArrayView(s.data(), s.size());
}

} // namespace

std::vector<qsizetype> positionsInList(const NameList &list, const Names &read)
{
    const qsizetype n = list.count();
    std::vector<qsizetype> positions(size_t(n), -1);
    bool same = read.count() == n;
    for (qsizetype i = 0; same && i < n; ++i)
        same = bytes(list.nameUtf8(i)) == bytes(read.utf8(i));
    if (same) {
        for (qsizetype i = 0; i < n; ++i)
            positions[size_t(i)] = i;
        return positions;
    }
    // The engine may return the rows in another order the second time (a
    // scan that joins one already under way, another program's changes).
    QHash<QByteArrayView, qsizetype> first;
    first.reserve(read.count());
    // From the end, so that the first row of a repeated name stays.
    for (qsizetype i = read.count() - 1; i >= 0; --i)
        first.insert(bytes(read.utf8(i)), i);
    for (qsizetype i = 0; i < n; ++i)
        positions[size_t(i)] = first.value(bytes(list.nameUtf8(i)), -1);
    return positions;
}

} // namespace partanex
