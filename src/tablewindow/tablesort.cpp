#include "tablesort.h"

#include "catalogue.h"
#include "catalogueworker.h"
#include "error.h"
#include "listedvalues.h"
#include "namelist.h"
#include "values.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace partanex::tablesort {

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();
// Rows between two looks at a cancellation and two progress reports.
constexpr int Stride = 4096;

[[noreturn]] void collationFailed(UErrorCode status)
{
    throw Error(QStringLiteral("Texty nelze seřadit podle češtiny: knihovna ICU ohlásila chybu „%1“.")
                    .arg(QString::fromLatin1(u_errorName(status))));
}

// Czech collation as QCollator sets it up for QLocale::Czech with numeric
// mode: ICU's Czech rules, canonical equivalents equal, case and accents
// telling apart what the letters do not, digits read as numbers. ICU is used
// directly for one thing QCollator does not offer: the first bytes of a sort
// key, without allocating the whole key.
class Collator final
{
public:
    Collator()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open("cs_CZ", &status);
        if (U_FAILURE(status))
            collationFailed(status);
        ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
        ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        if (U_FAILURE(status)) {
            ucol_close(m_collator);
            collationFailed(status);
        }
    }
    ~Collator() { ucol_close(m_collator); }
    Collator(const Collator &) = delete;
    Collator &operator=(const Collator &) = delete;

    const UCollator *get() const { return m_collator; }

private:
    UCollator *m_collator = nullptr;
};

// Where the texts come from: the list's names as UTF-8, or a column's texts
// as QStrings. Each says whether a row has a text, feeds it to ICU, and
// compares two rows' texts exactly (any order that groups identical texts)
// and as Czech collation does.
class NameSource final
{
public:
    explicit NameSource(const Names &names) : m_names(names) {}
    bool isNull(int) const { return false; }
    void iterate(UCharIterator *it, int row) const
    {
        const QUtf8StringView t = m_names.utf8(row);
        uiter_setUTF8(it, reinterpret_cast<const char *>(t.data()), int32_t(t.size()));
    }
    int exact(int a, int b) const
    {
        const QUtf8StringView x = m_names.utf8(a);
        const QUtf8StringView y = m_names.utf8(b);
        const int c = std::memcmp(x.data(), y.data(), size_t(std::min(x.size(), y.size())));
        return c != 0 ? c : (x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0);
    }
    int collate(const UCollator *collator, int a, int b) const
    {
        const QUtf8StringView x = m_names.utf8(a);
        const QUtf8StringView y = m_names.utf8(b);
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(collator, reinterpret_cast<const char *>(x.data()),
                                                    int32_t(x.size()), reinterpret_cast<const char *>(y.data()),
                                                    int32_t(y.size()), &status);
        if (U_FAILURE(status))
            collationFailed(status);
        return int(r);
    }

private:
    const Names &m_names;
};

class TextSource final
{
public:
    TextSource(const QStringList &texts, const std::vector<qsizetype> &at) : m_texts(texts), m_at(at) {}
    bool isNull(int row) const
    {
        const qsizetype i = m_at[size_t(row)];
        return i < 0 || m_texts[i].isNull();
    }
    void iterate(UCharIterator *it, int row) const
    {
        const QString &t = text(row);
        uiter_setString(it, reinterpret_cast<const UChar *>(t.utf16()), int32_t(t.size()));
    }
    int exact(int a, int b) const { return QStringView(text(a)).compare(QStringView(text(b))); }
    int collate(const UCollator *collator, int a, int b) const
    {
        const QString &x = text(a);
        const QString &y = text(b);
        return int(ucol_strcoll(collator, reinterpret_cast<const UChar *>(x.utf16()), int32_t(x.size()),
                                reinterpret_cast<const UChar *>(y.utf16()), int32_t(y.size())));
    }

private:
    const QString &text(int row) const { return m_texts[m_at[size_t(row)]]; }

    const QStringList &m_texts;
    const std::vector<qsizetype> &m_at;
};

// A fixed number of the sort key's first bytes per row, in one array,
// instead of a whole key on the heap for each: a million names keep about
// 24 MB of keys, not several hundred. Keys that share their first bytes are
// told apart afterwards, run by run.
constexpr int PrefixBytes = 16;

struct Keyed {
    std::array<quint8, PrefixBytes> prefix;
    bool complete;  // the whole key fits in `prefix` (zero-padded)
    int row;
};

// Sort keys hold no zero byte, so a key padded with zeros compares below
// every longer key that starts with it, as the shorter text sorts first.
bool samePrefix(const Keyed &a, const Keyed &b)
{
    return a.prefix == b.prefix && a.complete == b.complete;
}

template <typename Source>
void keyRow(const Collator &collator, const Source &source, int row, Keyed &out)
{
    UCharIterator it;
    source.iterate(&it, row);
    std::array<quint8, PrefixBytes + 1> bytes{};
    uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucol_nextSortKeyPart(collator.get(), &it, state, bytes.data(), PrefixBytes + 1, &status);
    if (U_FAILURE(status))
        collationFailed(status);
    out.prefix.fill(0);
    std::copy_n(bytes.begin(), std::min<int32_t>(written, PrefixBytes), out.prefix.begin());
    out.complete = written <= PrefixBytes;
    out.row = row;
}

// The rows in ascending order, with where each run of equal values begins.
struct Classes {
    std::vector<int> rows;
    std::vector<int> starts;
};

// Orders a run of rows whose key prefixes are equal and incomplete: rows
// with identical texts are ordered once as a group (descriptions repeat a
// lot), the groups by full collation; groups that collate equal form one
// class, its rows in the list's order.
template <typename Source>
void refine(const Collator &collator, const Source &source, std::vector<int> run, Classes &out,
            const JobControl *control)
{
    std::stable_sort(run.begin(), run.end(), [&](int a, int b) { return source.exact(a, b) < 0; });
    struct Group {
        qsizetype begin;
        qsizetype end;
    };
    std::vector<Group> groups;
    for (qsizetype i = 0; i < qsizetype(run.size());) {
        qsizetype j = i + 1;
        while (j < qsizetype(run.size()) && source.exact(run[size_t(i)], run[size_t(j)]) == 0)
            ++j;
        groups.push_back({i, j});
        i = j;
    }
    if (control)
        control->throwIfCancelled();
    // Each group's first row is its smallest: the stable sort kept the
    // rows of identical texts in the list's order.
    const auto first = [&](const Group &g) { return run[size_t(g.begin)]; };
    std::sort(groups.begin(), groups.end(), [&](const Group &g, const Group &h) {
        const int c = source.collate(collator.get(), first(g), first(h));
        return c != 0 ? c < 0 : first(g) < first(h);
    });
    std::vector<int> members;
    for (size_t g = 0; g < groups.size();) {
        size_t h = g;
        members.clear();
        do {
            members.insert(members.end(), run.begin() + groups[h].begin, run.begin() + groups[h].end);
            ++h;
        } while (h < groups.size() && source.collate(collator.get(), first(groups[g]), first(groups[h])) == 0);
        if (h - g > 1)
            std::sort(members.begin(), members.end());
        out.starts.push_back(int(out.rows.size()));
        out.rows.insert(out.rows.end(), members.begin(), members.end());
        g = h;
    }
}

template <typename Source>
std::vector<int> collated(const Source &source, int n, Qt::SortOrder order, const JobControl *control)
{
    const Collator collator;
    std::vector<int> missing;
    Classes classes;
    {
        std::vector<Keyed> keyed;
        keyed.reserve(size_t(n));
        for (int row = 0; row < n; ++row) {
            if (control && row % Stride == 0) {
                control->throwIfCancelled();
                control->progress(row, n);
            }
            if (source.isNull(row)) {
                missing.push_back(row);
                continue;
            }
            keyed.emplace_back();
            keyRow(collator, source, row, keyed.back());
        }
        std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            if (a.complete != b.complete)
                return a.complete;
            return a.row < b.row;
        });
        if (control)
            control->throwIfCancelled();

        classes.rows.reserve(keyed.size());
        std::vector<int> run;
        for (size_t i = 0; i < keyed.size();) {
            size_t j = i + 1;
            while (j < keyed.size() && samePrefix(keyed[i], keyed[j]))
                ++j;
            if (keyed[i].complete || j - i == 1) {
                // Whole keys that are equal: equal texts, already in the list's order.
                classes.starts.push_back(int(classes.rows.size()));
                for (size_t k = i; k < j; ++k)
                    classes.rows.push_back(keyed[k].row);
            } else {
                run.clear();
                for (size_t k = i; k < j; ++k)
                    run.push_back(keyed[k].row);
                refine(collator, source, run, classes, control);
            }
            i = j;
        }
    }

    std::vector<int> result;
    result.reserve(size_t(n));
    if (order == Qt::AscendingOrder) {
        result = std::move(classes.rows);
    } else {
        // The classes backwards, each class's rows still in the list's order.
        for (size_t c = classes.starts.size(); c-- > 0;) {
            const size_t end = c + 1 < classes.starts.size() ? size_t(classes.starts[c + 1]) : classes.rows.size();
            result.insert(result.end(), classes.rows.begin() + classes.starts[c], classes.rows.begin() + qsizetype(end));
        }
    }
    result.insert(result.end(), missing.begin(), missing.end());
    return result;
}

} // namespace

std::vector<int> byNumbers(const std::vector<double> &keys, Qt::SortOrder order)
{
    std::vector<int> rows(keys.size());
    std::iota(rows.begin(), rows.end(), 0);
    const auto given = std::stable_partition(rows.begin(), rows.end(),
                                             [&](int r) { return !std::isnan(keys[size_t(r)]); });
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), given, [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    else
        std::stable_sort(rows.begin(), given, [&](int a, int b) { return keys[size_t(a)] > keys[size_t(b)]; });
    return rows;
}

std::vector<int> byNames(const Names &names, Qt::SortOrder order, const JobControl *control)
{
    return collated(NameSource(names), int(names.count()), order, control);
}

std::vector<int> byTexts(const QStringList &texts, const std::vector<qsizetype> &at, Qt::SortOrder order,
                         const JobControl *control)
{
    return collated(TextSource(texts, at), int(at.size()), order, control);
}

std::vector<int> sortListed(Catalogue &catalogue, const Category &c, const ListedRows &rows, const Names &names,
                            const Column &column, Qt::SortOrder order, const JobControl &control)
{
    const QString sorting = QStringLiteral("Řadím podle „%1“…").arg(column.label());
    const qsizetype n = names.count();
    if (column.kind == ColumnKind::Name) {
        control.progress(0, n, sorting);
        return byNames(names, order, &control);
    }
    ListedColumn read;
    if (n > 0) {
        control.progress(0, -1, QStringLiteral("Načítám hodnoty „%1“…").arg(column.label()));
        catalogue.readColumn(c, rows, column, read);
    }
    control.throwIfCancelled();
    control.progress(0, n, sorting);
    // A row the read no longer holds (deleted since the list was filled)
    // has no value.
    const std::vector<qsizetype> at = positionsInList(names, read.names);
    if (column.kind == ColumnKind::Number || column.kind == ColumnKind::Flag) {
        std::vector<double> keys(size_t(n), NoValue);
        for (qsizetype p = 0; p < n; ++p) {
            const qsizetype i = at[size_t(p)];
            if (i < 0)
                continue;
            if (column.kind == ColumnKind::Number) {
                const double v = read.numbers[size_t(i)];
                keys[size_t(p)] = column.isGiven(v) ? v : NoValue;
            } else if (!read.texts[i].isNull()) {
                keys[size_t(p)] = isFlagSet(read.texts[i]) ? 1 : 0;
            }
        }
        read = ListedColumn();
        control.throwIfCancelled();
        return byNumbers(keys, order);
    }
    return byTexts(read.texts, at, order, &control);
}

} // namespace partanex::tablesort
