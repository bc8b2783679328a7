#include "partsearch.h"

#include "catalogue.h"
#include "searchstatements.h"
#include "storeerror.h"

#include <algorithm>
#include <exception>
#include <utility>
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

ss::Follow followOf(Catalogue &catalogue, const Category &c)
{
    return catalogue.searchIndexQueues(c) ? ss::Follow::Queued : ss::Follow::EachWrite;
}

// One statement of a table's ranks through its index, and what it brought.
// Every table's statements of a step go to the server together (on
// PostgreSQL one exchange per database, where each apart would be a round
// trip), and each row goes to the read it belongs to.
struct RankRead {
    enum class Kind {
        Rank,        // a rank's rows, at most Asked
        WholeWords,  // the description's rank by whole words first (see below)
        NearMisses,  // rows by their keys, judged here
    };
    const Category *c = nullptr;
    Kind kind = Kind::Rank;
    Rank rank = Rank::Prefix;
    bool queued = false;
    TableHits taken;
    qsizetype rows = 0;  // rows that are the rank's as the index says
};

// A row of `read`. With the queue, a statement brings the queued rows too,
// marked in a last column: those are judged by the scan's rules, and taken
// where this is their best rank. Near misses come by their keys (with the
// queue, the queued rows come too, and are judged the same way); what a
// better rank takes is left to it.
void take(RankRead &read, const QList<Column> &columns, const Query &q, const QVariantList &values)
{
    if (read.kind == RankRead::Kind::NearMisses
        || (read.queued && values.value(columns.size()).toInt() == 1)) {
        if (q.rankOf(values.value(0).toString(), values.value(1).toString()) == read.rank) {
            read.taken.hits.append(hitOf(*read.c, columns, values, read.rank));
            ++read.taken.found;
        }
        return;
    }
    read.taken.hits.append(hitOf(*read.c, columns, values, read.rank));
    ++read.rows;
}

// The reads run together, each row to its read.
void runReads(Catalogue &catalogue, const Query &q, const QList<Statement> &statements, std::vector<RankRead> &reads)
{
    QList<Catalogue::TableStatement> list;
    list.reserve(statements.size());
    std::vector<QList<Column>> columns;
    columns.reserve(reads.size());
    for (qsizetype i = 0; i < statements.size(); ++i) {
        list.append({reads[size_t(i)].c, statements[i]});
        columns.push_back(ss::hitColumns(*reads[size_t(i)].c));
    }
    catalogue.eachRowOfEach(list, [&](qsizetype i, const QVariantList &values) {
        take(reads[size_t(i)], columns[size_t(i)], q, values);
    });
}

// What a read brought, into its table's hits.
void add(TableHits &out, const RankRead &read)
{
    out.hits += read.taken.hits;
    out.found += read.taken.found + read.rows;
    if (read.rows >= Asked)
        out.complete = false;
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

// The indexed tables' ranks, in two steps of one exchange each (on
// PostgreSQL). A word of the description typed whole is looked up as a
// whole word first: when that alone fills the rank, the list shows those
// rows and the common word's every row is never gathered (at a million
// parts a word a sixth of them hold takes a millisecond instead of tens on
// SQLite, and on PostgreSQL one posting list instead of the union of every
// word it begins). Otherwise every word it begins is read in the second
// step, which the whole words are part of.
QHash<const Category *, TableHits> indexedHits(Catalogue &catalogue, const QList<const Category *> &tables,
                                               const Query &q, const StillWanted &check)
{
    std::vector<RankRead> reads;
    QList<Statement> statements;
    const auto read = [&](const Category &c, RankRead::Kind kind, Rank rank, bool queued, Statement s) {
        reads.push_back({&c, kind, rank, queued, {}, 0});
        statements.append(std::move(s));
    };
    QList<const Category *> queuedTables;
    for (const Category *table : tables) {
        const Category &c = *table;
        const auto driver = catalogue.driver(c);
        const ss::Follow follow = followOf(catalogue, c);
        const bool queued = follow == ss::Follow::Queued;
        if (queued)
            queuedTables.append(&c);
        if (!q.key.isEmpty())
            read(c, RankRead::Kind::Rank, Rank::Prefix, queued, ss::prefixHits(c, driver, follow, q, Asked));
        if (q.looksInside())
            read(c, RankRead::Kind::Rank, Rank::Contains, queued, ss::containsHits(c, driver, follow, q, Asked));
        if (!q.phrases.isEmpty())
            read(c, RankRead::Kind::WholeWords, Rank::Description, queued,
                 ss::wholeWordHits(c, driver, follow, q, Asked));
        if (!q.nearMisses.isEmpty())
            read(c, RankRead::Kind::NearMisses, Rank::NearMiss, queued, ss::keyHits(c, driver, follow, q.nearMisses));
    }
    poll(check);
    runReads(catalogue, q, statements, reads);

    QHash<const Category *, TableHits> out;
    std::vector<RankRead> more;
    QList<Statement> moreStatements;
    for (const RankRead &r : reads) {
        TableHits &table = out[r.c];
        if (r.kind != RankRead::Kind::WholeWords || r.rows >= Asked) {
            add(table, r);
            continue;
        }
        const ss::Follow follow = r.queued ? ss::Follow::Queued : ss::Follow::EachWrite;
        more.push_back({r.c, RankRead::Kind::Rank, Rank::Description, r.queued, {}, 0});
        moreStatements.append(ss::descriptionHits(*r.c, catalogue.driver(*r.c), follow, q, Asked));
    }
    if (!more.empty()) {
        poll(check);
        runReads(catalogue, q, moreStatements, more);
        for (const RankRead &r : more)
            add(out[r.c], r);
    }
    for (const Category *c : std::as_const(queuedTables))
        dropRepeated(out[c]);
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

// What `read` makes of the tables that have their index, in a search pass
// that trusts what it last learnt about the index: the mark of commits goes
// with the first statements instead of an exchange of its own before them.
// When the mark had moved and a table's index came or went meanwhile,
// `read` runs again on the answers as they are now. A failure of the first
// run stands unless that is so (an index gone with what its statements
// call).
template <typename Result, typename Read>
Result onIndexedTables(Catalogue &catalogue, const Read &read)
{
    const Catalogue::SearchPass pass(catalogue, Catalogue::SearchPass::Trust::KeptAnswers);
    const auto indexedTables = [&] {
        QList<const Category *> tables;
        for (const Category &c : categories()) {
            if (catalogue.hasSearchIndex(c))
                tables.append(&c);
        }
        return tables;
    };
    const QList<const Category *> indexed = indexedTables();
    Result result{};
    std::exception_ptr failure;
    try {
        result = read(indexed);
    } catch (const StoreError &) {
        failure = std::current_exception();
    }
    bool held = true;
    try {
        held = pass.answersHeld();
    } catch (const StoreError &) {
        if (!failure)
            throw;
    }
    if (!held) {
        const QList<const Category *> now = indexedTables();
        if (now != indexed) {
            result = read(now);
            failure = nullptr;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace

SearchResults findParts(Catalogue &catalogue, const Query &query, const StillWanted &check)
{
    SearchResults results;
    if (query.isEmpty()) {
        results.total = 0;
        return results;
    }
    struct Ranks {
        QList<const Category *> indexed;
        QHash<const Category *, TableHits> found;
    };
    const Ranks ranks = onIndexedTables<Ranks>(catalogue, [&](const QList<const Category *> &indexed) {
        return Ranks{indexed, indexedHits(catalogue, indexed, query, check)};
    });
    const QList<const Category *> &indexed = ranks.indexed;
    const QHash<const Category *, TableHits> &found = ranks.found;
    qsizetype total = 0;
    bool complete = true;
    for (const Category &c : categories()) {
        TableHits table;
        if (indexed.contains(&c)) {
            table = found.value(&c);
        } else {
            poll(check);
            results.scannedTables.append(c.table);
            table = scannedHits(catalogue, c, query, check);
        }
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
    return onIndexedTables<qsizetype>(catalogue, [&](const QList<const Category *> &indexed) {
        qsizetype total = 0;
        // Every indexed table's counts in one step: a rank's count is a
        // value, the queued rows and the near misses are rows judged here.
        enum class Kind { Count, Queued, NearMisses };
        struct Counted {
            const Category *c;
            Kind kind;
        };
        std::vector<Counted> counted;
        QList<Catalogue::TableStatement> statements;
        for (const Category &c : categories()) {
            poll(check);
            if (!indexed.contains(&c)) {
                total += scannedHits(catalogue, c, query, check).found;
                continue;
            }
            const auto driver = catalogue.driver(c);
            const ss::Follow follow = followOf(catalogue, c);
            const auto ask = [&](Kind kind, Statement s) {
                counted.push_back({&c, kind});
                statements.append({&c, std::move(s)});
            };
            if (!query.key.isEmpty())
                ask(Kind::Count, ss::prefixCount(c, driver, follow, query));
            if (query.looksInside())
                ask(Kind::Count, ss::containsCount(c, driver, follow, query));
            if (!query.phrases.isEmpty())
                ask(Kind::Count, ss::descriptionCount(c, driver, follow, query));
            // The queued rows the three counts left out, judged as the scan
            // would (the near misses' read judges its own).
            if (follow == ss::Follow::Queued)
                ask(Kind::Queued, ss::queuedHits(c));
            if (!query.nearMisses.isEmpty())
                ask(Kind::NearMisses, ss::keyHits(c, driver, follow, query.nearMisses));
        }
        poll(check);
        catalogue.eachRowOfEach(statements, [&](qsizetype i, const QVariantList &values) {
            const Counted &what = counted[size_t(i)];
            if (what.kind == Kind::Count) {
                total += values.value(0).toLongLong();
                return;
            }
            const std::optional<Rank> rank = query.rankOf(values.value(0).toString(), values.value(1).toString());
            if (what.kind == Kind::Queued ? rank && *rank != Rank::NearMiss : rank == Rank::NearMiss)
                ++total;
        });
        return total;
    });
}

std::optional<SimilarPart> similarPart(Catalogue &catalogue, const QString &name, const StillWanted &check)
{
    const QString key = searchtext::nameKey(name.trimmed());
    if (key.isEmpty())
        return std::nullopt;
    // The same key anywhere beats a typo in the first table. Each round asks
    // the first table, then the others at once (on PostgreSQL one exchange):
    // the first table in tab order with a part wins.
    const Catalogue::SearchPass pass(catalogue);
    // Each table's index as it is, and where a queued row's mark stands.
    std::vector<ss::Follow> follows;
    std::vector<qsizetype> markers;
    for (const Category &c : categories()) {
        follows.push_back(followOf(catalogue, c));
        markers.push_back(ss::hitColumns(c).size());
    }
    const QList<QStringList> rounds{{key}, searchtext::nearMissKeys(key)};
    for (const QStringList &keys : rounds) {
        if (keys.isEmpty())
            continue;
        QList<Catalogue::TableStatement> statements;
        for (const Category &c : categories())
            statements.append({&c, ss::keyHits(c, catalogue.driver(c), follows[size_t(c.index())], keys)});
        std::vector<std::optional<QString>> found(statements.size());
        for (const std::pair<qsizetype, qsizetype> &part :
             {std::pair<qsizetype, qsizetype>{0, 1}, {1, statements.size() - 1}}) {
            const qsizetype from = part.first;
            const qsizetype count = part.second;
            poll(check);
            catalogue.eachRowOfEach(statements.mid(from, count), [&](qsizetype at, const QVariantList &values) {
                const qsizetype i = from + at;
                if (found[size_t(i)])
                    return;
                // A queued row comes whatever its key: it counts only if the
                // key is one of those asked for.
                const QString name = values.value(0).toString();
                if (follows[size_t(i)] == ss::Follow::Queued && values.value(markers[size_t(i)]).toInt() == 1
                    && !keys.contains(searchtext::nameKey(name)))
                    return;
                found[size_t(i)] = name;
            });
            for (qsizetype i = from; i < from + count; ++i) {
                if (found[size_t(i)])
                    return SimilarPart{statements[i].category->code, *found[size_t(i)]};
            }
        }
    }
    return std::nullopt;
}

bool searchIndexed(Catalogue &catalogue)
{
    const Catalogue::SearchPass pass(catalogue);
    return std::all_of(categories().cbegin(), categories().cend(),
                       [&](const Category &c) { return catalogue.hasSearchIndex(c); });
}

} // namespace partanex
