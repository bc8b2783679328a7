#include "partsearch.h"

#include "catalogue.h"
#include "searchstatements.h"

#include <algorithm>
#include <vector>

namespace partanex {

using searchtext::Query;
using searchtext::Rank;
namespace ss = statements::search;

namespace {

// Each rank of each table is asked for one row more than is shown: a rank
// that brings that many has more than the list shows, and is counted apart.
constexpr int Asked = ShownHits + 1;
// A scan reads this many rows between two looks at whether it is still wanted.
constexpr int ScanStride = 4096;

void poll(const StillWanted &check)
{
    if (check)
        check();
}

SearchHit hitOf(const Category &c, const QList<Column> &columns, const QVariantList &values, Rank rank)
{
    SearchHit hit;
    hit.categoryCode = c.code;
    hit.name = values.value(0).toString();
    hit.description = values.value(1).toString();
    hit.rank = rank;
    QStringList parts;
    for (qsizetype i = 2; i < columns.size(); ++i) {
        const QVariant &v = values.value(i);
        hit.subTypeValues.append(v);
        if (columns[i].kind == ColumnKind::Flag) {
            if (v.toString() == FlagSet)
                parts.append(columns[i].name);
        } else {
            parts.append(v.toString());
        }
    }
    hit.subType = parts.join(QStringLiteral(", "));
    return hit;
}

struct TableHits {
    QList<SearchHit> hits;
    qsizetype found = 0;   // exact when `complete`
    bool complete = true;
};

// One rank through the index: its rows, at most Asked. With the queue, the
// statement brings the queued rows too, marked in a last column: those are
// judged by the scan's rules, and taken where this is their best rank.
void readRank(Catalogue &catalogue, const Category &c, const Statement &s, Rank rank, bool queued, const Query &q,
              TableHits &out)
{
    const QList<Column> columns = ss::hitColumns(c);
    qsizetype rows = 0;
    catalogue.eachRow(c, s, [&](const QVariantList &values) {
        if (queued && values.value(columns.size()).toInt() == 1) {
            if (q.rankOf(values.value(0).toString(), values.value(1).toString()) == rank) {
                out.hits.append(hitOf(c, columns, values, rank));
                ++out.found;
            }
            return true;
        }
        out.hits.append(hitOf(c, columns, values, rank));
        ++rows;
        return true;
    });
    out.found += rows;
    if (rows >= Asked)
        out.complete = false;
}

// A word of the description typed whole is looked up as a whole word first:
// when that alone fills the rank, the list shows those rows and the common
// word's every row is never gathered (at a million parts a word a sixth of
// them hold takes a millisecond instead of tens on SQLite, and on PostgreSQL
// one posting list instead of the union of every word it begins). Otherwise
// every word it begins is read, which the whole words are part of.
void readDescriptionRank(Catalogue &catalogue, const Category &c, ss::Follow follow, const Query &q, TableHits &out)
{
    const auto driver = catalogue.driver(c);
    const bool queued = follow == ss::Follow::Queued;
    TableHits whole;
    readRank(catalogue, c, ss::wholeWordHits(c, driver, follow, q, Asked), Rank::Description, queued, q, whole);
    if (!whole.complete) {
        out.hits += whole.hits;
        out.found += whole.found;
        out.complete = false;
        return;
    }
    readRank(catalogue, c, ss::descriptionHits(c, driver, follow, q, Asked), Rank::Description, queued, q, out);
}

ss::Follow followOf(Catalogue &catalogue, const Category &c)
{
    return catalogue.searchIndexQueues(c) ? ss::Follow::Queued : ss::Follow::EachWrite;
}

// Near misses come by their keys (with the queue, the queued rows come too,
// and are judged the same way); what a better rank takes is left to it.
void readNearMisses(Catalogue &catalogue, const Category &c, ss::Follow follow, const Query &q, TableHits &out)
{
    if (q.nearMisses.isEmpty())
        return;
    const QList<Column> columns = ss::hitColumns(c);
    catalogue.eachRow(c, ss::keyHits(c, catalogue.driver(c), follow, q.nearMisses), [&](const QVariantList &values) {
        if (q.rankOf(values.value(0).toString(), values.value(1).toString()) == Rank::NearMiss) {
            out.hits.append(hitOf(c, columns, values, Rank::NearMiss));
            ++out.found;
        }
        return true;
    });
}

// A rank read in statements of its own at different moments may meet a row
// twice when a merge of the queue lands in between; each name is listed
// once, in its best rank.
void dropRepeated(TableHits &table)
{
    QHash<QString, Rank> best;
    for (const SearchHit &hit : std::as_const(table.hits)) {
        auto it = best.find(hit.name);
        if (it == best.end())
            best.insert(hit.name, hit.rank);
        else if (hit.rank < *it)
            *it = hit.rank;
    }
    if (best.size() == table.hits.size())
        return;
    QList<SearchHit> once;
    for (const SearchHit &hit : std::as_const(table.hits)) {
        auto it = best.find(hit.name);
        if (it != best.end() && *it == hit.rank) {
            once.append(hit);
            best.erase(it);
        }
    }
    table.found -= table.hits.size() - once.size();
    table.hits = once;
}

TableHits indexedHits(Catalogue &catalogue, const Category &c, const Query &q, const StillWanted &check)
{
    const auto driver = catalogue.driver(c);
    const ss::Follow follow = followOf(catalogue, c);
    const bool queued = follow == ss::Follow::Queued;
    TableHits out;
    if (!q.key.isEmpty())
        readRank(catalogue, c, ss::prefixHits(c, driver, follow, q, Asked), Rank::Prefix, queued, q, out);
    poll(check);
    if (q.looksInside())
        readRank(catalogue, c, ss::containsHits(c, driver, follow, q, Asked), Rank::Contains, queued, q, out);
    poll(check);
    if (!q.phrases.isEmpty())
        readDescriptionRank(catalogue, c, follow, q, out);
    poll(check);
    readNearMisses(catalogue, c, follow, q, out);
    if (queued)
        dropRepeated(out);
    return out;
}

// Without the index every row is read and judged here, by the same rules.
TableHits scannedHits(Catalogue &catalogue, const Category &c, const Query &q, const StillWanted &check)
{
    const QList<Column> columns = ss::hitColumns(c);
    TableHits out;
    QList<qsizetype> perRank(4, 0);
    qsizetype read = 0;
    catalogue.eachRow(c, ss::allHits(c), [&](const QVariantList &values) {
        if (++read % ScanStride == 0)
            poll(check);
        const std::optional<Rank> rank = q.rankOf(values.value(0).toString(), values.value(1).toString());
        if (!rank)
            return true;
        ++out.found;
        // Only the best ShownHits can be shown; keep that many of each rank.
        if (perRank[int(*rank)]++ < Asked)
            out.hits.append(hitOf(c, columns, values, *rank));
        return true;
    });
    return out;
}

// What the list is ordered by, worked out once per hit: a common word brings
// a thousand hits, which a sort would otherwise key anew at each comparison.
struct Order {
    Rank rank;
    QString key;
    int category;
    qsizetype at;
};

bool before(const Order &a, const Order &b, const QList<SearchHit> &hits)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.key != b.key)
        return a.key < b.key;
    if (a.category != b.category)
        return a.category < b.category;
    return hits[a.at].name < hits[b.at].name;
}

// The best ShownHits, best first.
QList<SearchHit> best(const QList<SearchHit> &hits)
{
    std::vector<Order> order;
    order.reserve(hits.size());
    for (qsizetype i = 0; i < hits.size(); ++i)
        order.push_back({hits[i].rank, searchtext::nameKey(hits[i].name), category(hits[i].categoryCode).index(), i});
    const auto shown = order.begin() + std::min<qsizetype>(ShownHits, qsizetype(order.size()));
    std::partial_sort(order.begin(), shown, order.end(),
                      [&](const Order &a, const Order &b) { return before(a, b, hits); });
    QList<SearchHit> out;
    out.reserve(shown - order.begin());
    for (auto it = order.begin(); it != shown; ++it)
        out.append(hits[it->at]);
    return out;
}

} // namespace

SearchResults findParts(Catalogue &catalogue, const Query &query, const StillWanted &check)
{
    SearchResults results;
    if (query.isEmpty()) {
        results.total = 0;
        return results;
    }
    qsizetype total = 0;
    bool complete = true;
    for (const Category &c : categories()) {
        poll(check);
        const bool indexed = catalogue.hasSearchIndex(c);
        if (!indexed)
            results.scannedTables.append(c.table);
        TableHits table = indexed ? indexedHits(catalogue, c, query, check) : scannedHits(catalogue, c, query, check);
        total += table.found;
        complete = complete && table.complete;
        results.hits += table.hits;
    }
    results.hits = best(results.hits);
    if (complete)
        results.total = total;
    return results;
}

qsizetype countParts(Catalogue &catalogue, const Query &query, const StillWanted &check)
{
    if (query.isEmpty())
        return 0;
    qsizetype total = 0;
    for (const Category &c : categories()) {
        poll(check);
        if (!catalogue.hasSearchIndex(c)) {
            total += scannedHits(catalogue, c, query, check).found;
            continue;
        }
        const auto driver = catalogue.driver(c);
        const ss::Follow follow = followOf(catalogue, c);
        auto count = [&](const Statement &s) {
            poll(check);
            const std::optional<QVariant> n = catalogue.firstValue(c, s);
            return n ? n->toLongLong() : 0;
        };
        if (!query.key.isEmpty())
            total += count(ss::prefixCount(c, driver, follow, query));
        if (query.looksInside())
            total += count(ss::containsCount(c, driver, follow, query));
        if (!query.phrases.isEmpty())
            total += count(ss::descriptionCount(c, driver, follow, query));
        // The queued rows the three counts left out, judged as the scan
        // would (the near misses' read below judges its own).
        if (follow == ss::Follow::Queued) {
            catalogue.eachRow(c, ss::queuedHits(c), [&](const QVariantList &values) {
                const std::optional<Rank> rank = query.rankOf(values.value(0).toString(), values.value(1).toString());
                if (rank && *rank != Rank::NearMiss)
                    ++total;
                return true;
            });
        }
        TableHits nearMisses;
        readNearMisses(catalogue, c, follow, query, nearMisses);
        total += nearMisses.found;
    }
    return total;
}

std::optional<SimilarPart> similarPart(Catalogue &catalogue, const QString &name, const StillWanted &check)
{
    const QString key = searchtext::nameKey(name.trimmed());
    if (key.isEmpty())
        return std::nullopt;
    // The same key anywhere beats a typo in the first table.
    const QList<QStringList> rounds{{key}, searchtext::nearMissKeys(key)};
    for (const QStringList &keys : rounds) {
        if (keys.isEmpty())
            continue;
        for (const Category &c : categories()) {
            poll(check);
            std::optional<SimilarPart> found;
            const ss::Follow follow = followOf(catalogue, c);
            const qsizetype marker = ss::hitColumns(c).size();
            catalogue.eachRow(c, ss::keyHits(c, catalogue.driver(c), follow, keys), [&](const QVariantList &values) {
                // A queued row comes whatever its key: it counts only if the
                // key is one of those asked for.
                const QString name = values.value(0).toString();
                if (follow == ss::Follow::Queued && values.value(marker).toInt() == 1
                    && !keys.contains(searchtext::nameKey(name)))
                    return true;
                found = SimilarPart{c.code, name};
                return false;
            });
            if (found)
                return found;
        }
    }
    return std::nullopt;
}

bool searchIndexed(Catalogue &catalogue)
{
    return std::all_of(categories().cbegin(), categories().cend(),
                       [&](const Category &c) { return catalogue.hasSearchIndex(c); });
}

} // namespace partanex
