#include "listedvalues.h"

#include <QByteArrayView>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace partanex {

namespace {

QByteArrayView bytes(QUtf8StringView s)
{
    return QByteArrayView(s.data(), s.size());
}

} // namespace

ValueSpan spanOf(const Column &column, std::vector<double> &values)
{
    ValueSpan span;
    const auto given = std::partition(values.begin(), values.end(), [&](double v) { return column.isGiven(v); });
    span.count = qsizetype(given - values.begin());
    span.notGiven = qsizetype(values.end() - given);
    if (span.count == 0)
        return span;
    const auto [low, high] = std::minmax_element(values.begin(), given);
    span.min = *low;
    span.max = *high;
    // The middle value, or the mean of the two middle ones.
    const auto middle = values.begin() + span.count / 2;
    std::nth_element(values.begin(), middle, given);
    span.median = *middle;
    if (span.count % 2 == 0)
        span.median = std::midpoint(*std::max_element(values.begin(), middle), *middle);
    return span;
}

std::vector<qsizetype> positionsInList(const Names &list, const Names &read)
{
    const qsizetype n = list.count();
    std::vector<qsizetype> positions(size_t(n), -1);
    bool same = read.count() == n;
    for (qsizetype i = 0; same && i < n; ++i)
        same = bytes(list.utf8(i)) == bytes(read.utf8(i));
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
        positions[size_t(i)] = first.value(bytes(list.utf8(i)), -1);
    return positions;
}

} // namespace partanex
