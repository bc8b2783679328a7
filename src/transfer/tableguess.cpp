/*
 * Guesses how a table's columns map onto a category's columns, and which category the table lists,
 * from a sample of its headers, units and rows. sampleOf pairs each header with a unit, then a
 * Guesser scores headers and cell values against the phrases of tablevocabulary and assigns
 * sources to columns, strongest evidence first. guessCategory runs one Guesser per category and
 * keeps the highest total, while guessMapping runs one for a category already chosen. The
 * functions at the end interpret single cells and headers, and the guess uses recognisedSubType
 * itself to judge a column by its values. Two lookup caches are shared by all calls and guarded by
 * mutexes; the rest of the working state lives in the Guesser.
 */
#include "tableguess.h"

#include "numberreader.h"
#include "tablefile.h"
#include "tablevocabulary.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace partanex::tableguess {

using namespace tablevocabulary;

namespace {

QString withoutAccents(const QString &s)
{
    // Form D splits an accented letter into its base letter and a combining mark, so dropping the
    // marks turns "č" into "c". A letter without such a decomposition stays as it is.
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out;
}

// Lower case, no accents, every run of punctuation one space.
QString plainWords(const QString &text)
{
    // "Package / Case" becomes "package case". The vocabulary's phrases are compared as they
    // stand, so they have to be written in this form already: lower case, no accents, single
    // spaces.
    QString t = withoutAccents(text).toLower();
    for (QChar &c : t) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char(' ');
    }
    return t.simplified();
}

// The words of a header: a sign that closes a short symbol ("Rin+", "Rin-")
// is a word of its own, any other punctuation separates.
QString headerWords(const QString &text)
{
    QString t;
    // Start of the current run of letters and digits; its distance from a sign tells how long the
    // symbol before the sign is.
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
        // The sign counts when at most four characters precede it in its word and no letter or
        // digit follows. "Rin+" gives "rin plus" and stays apart from "Rin-", while the hyphen of
        // "N-Channel" is followed by a letter and only separates. Without this, plainWords would
        // erase both signs and make the two headers equal.
        if (sign && i > 0 && text[i - 1].isLetterOrNumber() && i - wordStart <= 4
            && (i + 1 == text.size() || !text[i + 1].isLetterOrNumber())) {
            t += c == QLatin1Char('+') ? QStringLiteral(" plus ") : QStringLiteral(" minus ");
            continue;
        }
        if (!c.isLetterOrNumber())
            wordStart = i + 1;
        t += c;
    }
    return plainWords(t);
}

// Joins the words so that spellings which differ only in spacing compare equal: "v ceo" and "vceo"
// both give "vceo".
QString compactOf(const QString &words)
{
    QString c = words;
    c.remove(QLatin1Char(' '));
    return c;
}

// A trailing '*' makes the word a prefix, so "symetr*" matches any word that begins with "symetr".
// Without it the whole word must be equal.
bool hasWord(const QStringList &words, const QString &word)
{
    if (word.endsWith(QLatin1Char('*'))) {
        const QString start = word.chopped(1);
        return std::any_of(words.cbegin(), words.cend(), [&](const QString &w) { return w.startsWith(start); });
    }
    return words.contains(word);
}

// Whether the words hold the phrase's words one after another.
bool hasPhrase(const QStringList &words, const QString &phrase)
{
    // An empty phrase would match at every position, so it is refused before the search.
    const QStringList p = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (p.isEmpty())
        return false;
    // The bound keeps words[i + k] inside the list and also ends the search at once when the
    // phrase has more words than the text. Each word of the phrase may carry its own '*'.
    for (qsizetype i = 0; i + p.size() <= words.size(); ++i) {
        bool all = true;
        for (qsizetype k = 0; k < p.size() && all; ++k) {
            const QString &w = p[k];
            all = w.endsWith(QLatin1Char('*')) ? words[i + k].startsWith(w.chopped(1)) : words[i + k] == w;
        }
        if (all)
            return true;
    }
    return false;
}

// The text is normalised and split once for all phrases. The phrases are not normalised here.
bool hasAnyPhrase(const QString &text, const QStringList &phrases)
{
    const QStringList words = plainWords(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::any_of(phrases.cbegin(), phrases.cend(), [&](const QString &p) { return hasPhrase(words, p); });
}

const QStringList &qualifiers()
{
    static const QStringList q{QStringLiteral("max"), QStringLiteral("min"), QStringLiteral("typ"),
                               QStringLiteral("maximum"), QStringLiteral("minimum")};
    return q;
}

// How well a header says the phrase: exactly (100), glued or with a
// qualifier ("vceomax", "Ic max"), or holding all its words in a longer
// header, the tighter the better. One- and two-letter symbols ("ic", "sr")
// count only when the header is the symbol.
// A phrase of the vocabulary, split once: the guess weighs each against
// every header of every table.
struct PhraseInfo {
    QString compact;
    QStringList words;
};

// Returns a copy, made while the lock is still held: a reference into the hash could be
// invalidated by another thread's insert. Entries are never removed, so the cache grows with the
// number of distinct phrases asked for.
PhraseInfo phraseInfo(const QString &phrase)
{
    static QHash<QString, PhraseInfo> known;
    static QMutex guard;
    QMutexLocker lock(&guard);
    auto it = known.constFind(phrase);
    if (it == known.cend())
        it = known.insert(phrase, {compactOf(phrase), phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts)});
    return *it;
}

// The tests run from the strictest to the loosest and the first that matches decides, so a later,
// weaker test never lowers a score. The phrase must be in the form headerWords gives, or even the
// exact comparison misses.
int phraseScore(const HeaderInfo &h, const QString &phrase)
{
    const PhraseInfo info = phraseInfo(phrase);
    const QString &pc = info.compact;
    if (h.words == phrase)
        return 100;
    if (h.compact == pc)
        return 95;
    // The qualifier may stand on either side: with the phrase "ic", both "Ic max" (compact
    // "icmax") and "max Ic" ("maxic") score 90.
    for (const QString &q : qualifiers()) {
        if (h.compact == pc + q || h.compact == q + pc)
            return 90;
    }
    // What follows the phrase must be a unit by itself. One-letter phrases are left out, since a
    // single letter followed by something that passes for a unit is too weak a sign.
    if (h.compact.startsWith(pc) && h.compact.size() > pc.size() && pc.size() >= 2
        && tablefile::isUnitText(h.compact.mid(pc.size())))
        return 85;
    // Past this point a symbol such as "ic" would match any longer header that has it as a word:
    // "ic package" would score 60 + 4 - 1 = 63.
    if (pc.size() <= 2)
        return 0;
    const QStringList &hw = h.list;
    const QStringList &pw = info.words;
    // All the phrase's words must be there, but their order and what stands between them do not
    // matter.
    for (const QString &w : pw) {
        if (!hw.contains(w))
            return 0;
    }
    // Each word of the phrase adds 4 and each surplus word of the header takes 1 away. "collector
    // current" in "max continuous collector current" gives 60 + 8 - 2 = 66. A very long header
    // could fall below zero, which bestScore cuts off.
    return int(60 + 4 * pw.size() - (hw.size() - pw.size()));
}

// The penalty is taken from each phrase's score, so a weak phrase that matches exactly counts 100
// - 30 = 70 in entryScore. The result is never negative.
int bestScore(const HeaderInfo &h, const QStringList &phrases, int penalty = 0)
{
    int best = 0;
    for (const QString &p : phrases)
        best = std::max(best, phraseScore(h, p) - penalty);
    return std::max(best, 0);
}

bool excludedBy(const HeaderInfo &h, const QStringList &words)
{
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &w) { return hasWord(h.list, w); });
}

// An entry written for this category wins over a general one, whose code is empty, wherever the
// two stand in the list. With neither the result is null, and the callers then count the header as
// saying nothing.
const Entry *entryFor(const Category &c, const QString &column)
{
    for (const Entry &e : entries()) {
        if (e.column == column && e.code == c.code)
            return &e;
    }
    for (const Entry &e : entries()) {
        if (e.column == column && e.code.isEmpty())
            return &e;
    }
    return nullptr;
}

int entryScore(const Entry &e, const HeaderInfo &h)
{
    // An excluded word is a veto: it is tested first and overrides even a header that matches the
    // column's own name.
    if (excludedBy(h, e.excluded))
        return 0;
    // The column's own name, as the catalogue's exports write it, always says it.
    static QHash<QString, QString> ownWords;
    static QMutex guard;
    // Copied out so that the lock is released before the scoring. The name goes through
    // headerWords like any header, so a column called "Rin+" is compared as "rin plus".
    QString own;
    {
        QMutexLocker lock(&guard);
        auto it = ownWords.constFind(e.column);
        if (it == ownWords.cend())
            it = ownWords.insert(e.column, headerWords(e.column));
        own = *it;
    }
    const int ownScore = phraseScore(h, own);
    return std::max({ownScore, bestScore(h, e.phrases), bestScore(h, e.weak, 30)});
}

// The unit a cell writes after its value, if any ("45 V" → "V").
QString cellUnit(const QString &text)
{
    // A test condition after '@' and a remark in parentheses are cut off first, because their
    // digits and units are not those of the value: "45 V @ 10 mA" must give "V", not "mA".
    QString t = text;
    if (const qsizetype at = t.indexOf(QLatin1Char('@')); at >= 0)
        t = t.left(at);
    if (const qsizetype open = t.indexOf(QLatin1Char('(')); open >= 0)
        t = t.left(open);
    t = t.trimmed();
    qsizetype end = t.size();
    // Going back to the last digit leaves what follows the final number, so a range such as "3V ~
    // 32V" gives "V". Text without a digit has no value and hence no unit.
    while (end > 0 && !t[end - 1].isDigit())
        --end;
    return end == 0 ? QString() : t.mid(end).trimmed();
}

// Leaves the decision to readCell, so a cell counts as blank here exactly when the reader says
// "not given", which is wider than an empty string.
bool isBlank(const QString &text)
{
    return readCell(text, {}).kind == CellReading::Kind::NotGiven;
}

// What the sample's values say about a source read in a unit.
struct ValueFacts {
    int filled = 0;     // neither empty nor "not given"
    int readable = 0;   // read as numbers
    int fitting = 0;    // with a unit of the column's quantity
    int foreign = 0;    // with a unit of another quantity
};

// Part names: letters and digits, short, no number alone.
bool looksLikeName(const QString &text)
{
    const QString t = text.trimmed();
    // The length limit keeps out descriptions, which often hold both letters and digits.
    if (t.isEmpty() || t.size() > 40)
        return false;
    bool letter = false;
    bool digit = false;
    for (const QChar c : t) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    // A value with its unit also mixes digits and letters, so a cell that readCell can read as a
    // value is not taken for a name.
    return letter && digit && readCell(t, {}).kind != CellReading::Kind::Value;
}

bool hasSupplyWords(const QString &text)
{
    // The signs are looked for in the raw text, since plainWords turns them into spaces.
    if (text.contains(QChar(0x00B1)) || text.contains(QStringLiteral("+/-")))
        return true;
    const QStringList words = plainWords(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &w : {QStringLiteral("dual"), QStringLiteral("single"), QStringLiteral("split"),
                             QStringLiteral("symetr*"), QStringLiteral("symmetr*"), QStringLiteral("nesym*"),
                             QStringLiteral("asym*")}) {
        if (hasWord(words, w))
            return true;
    }
    return false;
}

// Guesses the mapping for one category and one sample. run() fills the mapping in steps that
// depend on each other, and the private methods read the mapping and the list of taken sources as
// the earlier steps left them.
class Guesser final
{
public:
    // Keeps references only, so the category and the sample must outlive the object. Headers are
    // parsed once here, and m_headers has the same indexes as the sample's headers, which is what
    // "source" means throughout the class.
    Guesser(const Category &c, const Sample &s) : m_category(c), m_sample(s)
    {
        for (const QString &header : s.headers)
            m_headers.append(readHeader(header));
    }

    TableMapping run(int *totalScore)
    {
        TableMapping m = TableMapping::empty(m_category);
        QList<bool> taken(m_sample.headers.size(), false);
        int total = 0;

        // Every column against every source, best pairs first.
        struct Pair {
            int score;
            int column;
            int source;
        };
        QList<Pair> pairs;
        for (int col = 0; col < m_category.columns.size(); ++col) {
            const Column &column = m_category.columns[col];
            // Flags are left to guessFlags: one source may serve several of them, which the
            // one-to-one assignment below would forbid.
            if (column.kind == ColumnKind::Flag)
                continue;
            for (int src = 0; src < m_headers.size(); ++src) {
                const int score = scoreOf(column, src);
                if (score > 0)
                    pairs.append({score, col, src});
            }
        }
        // The sort is stable, so pairs of equal score keep the order they were made in: the
        // category's earlier column first, then the table's leftmost source.
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.score > b.score; });
        for (const Pair &p : std::as_const(pairs)) {
            // A greedy choice: a pair is dropped when a stronger one has already used its column
            // or its source. If "Ic" scores 115 for one column and 66 for another, the second must
            // look for a different source.
            if (m.sources[p.column] != TableMapping::None || taken[p.source])
                continue;
            m.sources[p.column] = p.source;
            taken[p.source] = true;
            total += weight(m_category.columns[p.column]) * p.score;
        }
        // Values are consulted only for what the headers left free. The steps after this one add
        // nothing to the total, so flags, the extra sub-type source and descriptions do not
        // influence the choice of category.
        total += byValues(m, taken);
        guessSubTypeExtra(m);
        guessFlags(m);
        guessDescription(m, taken);
        if (totalScore)
            *totalScore = total;
        return m;
    }

private:
    static int weight(const Column &c)
    {
        // Numbers and the sub-type tell categories apart; a name and a
        // description every table has.
        return c.kind == ColumnKind::Number || c.kind == ColumnKind::SubType ? 2 : 1;
    }

    // row.value() gives an empty string for a row that is too short, so the result has one entry
    // per sample row and stays aligned with the rows.
    QStringList column(int source) const
    {
        QStringList values;
        for (const QStringList &row : m_sample.rows)
            values.append(row.value(source));
        return values;
    }

    // Reads every cell of the source as the given column would and counts the outcomes. The result
    // is cached because scoreOf, byValues and fitsOneFreeColumn ask about the same sources again
    // and again.
    ValueFacts valueFacts(int source, const Column &col) const
    {
        const QString unit = m_sample.units.value(source);
        // The table's unit is handed to the reader only when it measures the column's quantity;
        // otherwise the cells are read without an assumed unit.
        const QString assumed = unitFits(unit, col.unit) ? unit : QString();
        const QString key = QStringLiteral("%1|%2|%3").arg(source).arg(col.unit, assumed);
        if (const auto it = m_valueFacts.constFind(key); it != m_valueFacts.cend())
            return *it;
        ValueFacts f;
        const CellRules rules{col.unit, assumed, RangeEnd::Lower, col.totalSupply};
        for (const QString &v : column(source)) {
            const CellReading r = readCell(v, rules);
            if (r.kind == CellReading::Kind::NotGiven)
                continue;
            ++f.filled;
            if (r.kind == CellReading::Kind::Value)
                ++f.readable;
            const QString u = cellUnit(v);
            // Only a unit written in the cell itself counts. For a column in volts "45 V" is
            // fitting, "300 mW" is foreign, and a bare "45" is neither, so the two counts may add
            // up to less than the filled cells.
            if (!u.isEmpty() && tablefile::isUnitText(u))
                ++(unitFits(u, col.unit) ? f.fitting : f.foreign);
        }
        m_valueFacts.insert(key, f);
        return f;
    }

    // Share of the filled cells that name a sub-type or at least a channel. A channel alone is
    // enough to recognise the column; guessSubTypeExtra then looks for the rest. A column with no
    // filled cell gives 0.
    double subTypeShare(const QStringList &values) const
    {
        int filled = 0;
        int known = 0;
        for (const QString &v : values) {
            if (isBlank(v))
                continue;
            ++filled;
            if (recognisedSubType(m_category, v) || tellsChannel(v))
                ++known;
        }
        return filled == 0 ? 0 : double(known) / filled;
    }

    bool tellsChannel(const QString &text) const
    {
        if (!m_category.subTypeColumn() || m_category.code != QLatin1String("UT"))
            return false;
        return channelOf(text) != 0;
    }

    int scoreOf(const Column &col, int src) const
    {
        const HeaderInfo &h = m_headers[src];
        const Entry *e = entryFor(m_category, col.name);
        int score = e ? entryScore(*e, h) : 0;
        switch (col.kind) {
        case ColumnKind::Number: {
            // The header has to say something: values alone never earn a number column a score
            // here, that is left to byValues.
            if (score <= 0 || excludedBy(h, notNumberWords()))
                return 0;
            const QString &unit = m_sample.units.value(src);
            if (!unit.isEmpty()) {
                // A unit of another quantity rules the source out however well the name fits; a
                // fitting one adds 10. An exact header with a fitting unit and units in its cells
                // reaches 100 + 10 + 5 = 115.
                if (!unitFits(unit, col.unit))
                    return 0;
                score += 10;
            }
            const ValueFacts f = valueFacts(src, col);
            if (f.filled > 0) {
                // Cells that mostly write another quantity's unit belong elsewhere.
                if (f.readable == 0 || (f.foreign > f.fitting && f.foreign * 2 > f.filled))
                    return 0;
                if (f.readable * 2 < f.filled)
                    score -= 30;
                if (f.fitting > 0)
                    score += 5;
            }
            return std::max(score, 0);
        }
        case ColumnKind::SubType: {
            // Here the values weigh more than the header. From 60 % recognised cells the score is
            // at least 70 even when the header says nothing, and 120 with an exact header. From 20
            // % the header's score decides; below that only a column without any text is accepted,
            // and only if its header scores 90 or more.
            const double share = subTypeShare(column(src));
            if (share >= 0.6)
                return 70 + score / 2;
            if (share >= 0.2)
                return score;
            return column(src).join(QString()).trimmed().isEmpty() && score >= 90 ? score : 0;
        }
        case ColumnKind::Name: {
            if (score <= 0)
                return 0;
            const QStringList values = column(src);
            const auto names = std::count_if(values.cbegin(), values.cend(), [](const QString &v) {
                return !v.trimmed().isEmpty();
            });
            // A name column without a single name loses 40, so a filled column with a weaker
            // header can win. A sample without rows proves nothing and costs nothing.
            return names == 0 && !values.isEmpty() ? score - 40 : score;
        }
        case ColumnKind::Description:
            return score;
        case ColumnKind::Flag:
            break;
        }
        return 0;
    }

    // Columns no header names, found by what their values are: the only
    // free source whose cells carry units of a free number column's
    // quantity, and a column of part names.
    int byValues(TableMapping &m, QList<bool> &taken) const
    {
        int total = 0;
        for (int col = 0; col < m_category.columns.size(); ++col) {
            const Column &column = m_category.columns[col];
            if (column.kind != ColumnKind::Number || m.sources[col] != TableMapping::None)
                continue;
            int found = TableMapping::None;
            int count = 0;
            for (int src = 0; src < m_headers.size(); ++src) {
                if (taken[src] || excludedBy(m_headers[src], notNumberWords()))
                    continue;
                const ValueFacts f = valueFacts(src, column);
                // At least 8 of 10 filled cells must be readable and 8 of 10 must carry a fitting
                // unit, with no foreign unit at all. fitsOneFreeColumn adds the opposite check: a
                // source in volts is left alone while two voltage columns are still free.
                if (f.filled > 0 && f.readable * 10 >= f.filled * 8 && f.fitting * 10 >= f.filled * 8 && f.foreign == 0
                    && fitsOneFreeColumn(m, src)) {
                    found = src;
                    ++count;
                }
            }
            // Two candidate sources would make it a toss-up, so the column then stays unassigned.
            // An assignment made here counts at once: a later column may become the only free one
            // of its quantity.
            if (count == 1) {
                m.sources[col] = found;
                taken[found] = true;
                // The weight of a number column times a score of 25, well below what a matching
                // header brings, so evidence from values alone rarely outweighs names.
                total += 2 * 25;
            }
        }
        const int name = m_category.nameIndex();
        if (name >= 0 && m.sources[name] == TableMapping::None) {
            for (int src = 0; src < m_headers.size(); ++src) {
                if (taken[src])
                    continue;
                const QStringList values = column(src);
                const auto names = std::count_if(values.cbegin(), values.cend(), looksLikeName);
                // Empty cells count against the source: 7 of 10 sample rows must look like names.
                // The first such source from the left is taken.
                if (!values.isEmpty() && names * 10 >= values.size() * 7) {
                    m.sources[name] = src;
                    taken[src] = true;
                    total += 20;
                    break;
                }
            }
        }
        return total;
    }

    // The column byValues is asking about is free and fits, so it is one of those counted; a
    // result of 1 means that no other free column competes for the source.
    bool fitsOneFreeColumn(const TableMapping &m, int src) const
    {
        int fits = 0;
        for (int col = 0; col < m_category.columns.size(); ++col) {
            const Column &column = m_category.columns[col];
            if (column.kind != ColumnKind::Number || m.sources[col] != TableMapping::None)
                continue;
            const ValueFacts f = valueFacts(src, column);
            if (f.fitting > 0 && f.foreign == 0)
                ++fits;
        }
        return fits == 1;
    }

    // Puts two cells of each row into one text, so that "N-Channel" and "MOSFET" can be recognised
    // together as a sub-type that neither gives alone.
    QStringList joined(int first, int second) const
    {
        QStringList values;
        for (const QStringList &row : m_sample.rows)
            values.append((row.value(first) + QLatin1Char(' ') + row.value(second)).simplified());
        return values;
    }

    double resolvedShare(const QStringList &values) const
    {
        int filled = 0;
        int resolved = 0;
        for (const QString &v : values) {
            if (v.trimmed().isEmpty())
                continue;
            ++filled;
            if (recognisedSubType(m_category, v))
                ++resolved;
        }
        // A column without text counts as fully resolved, unlike in subTypeShare, so
        // guessSubTypeExtra does not search for a supplement to nothing.
        return filled == 0 ? 1 : double(resolved) / filled;
    }

    // A channel alone ("N-Channel") does not tell a JFET from a MOSFET:
    // another column may, its technology or a description ("MOSFET N-CH").
    void guessSubTypeExtra(TableMapping &m) const
    {
        const Column *subType = m_category.subTypeColumn();
        if (!subType)
            return;
        const int subTypeIndex = int(m_category.columnNames().indexOf(subType->name));
        const int primary = m.sources[subTypeIndex];
        if (primary == TableMapping::None || m_sample.rows.isEmpty())
            return;
        double best = resolvedShare(column(primary));
        if (best >= 0.9)
            return;
        // Sources already assigned are considered too, since the extra one is only read along with
        // the primary and not taken from its column.
        for (int src = 0; src < m_headers.size(); ++src) {
            if (src == primary)
                continue;
            double share = resolvedShare(joined(primary, src));
            if (bestScore(m_headers[src], technologyPhrases()) > 0)
                share += 0.05;
            // An extra source has to improve the share by more than 0.1, so that chance matches do
            // not bring one in. If the primary resolves nothing and a description resolves 0.6, it
            // is chosen, and a later technology column that resolves everything (1 + 0.05) still
            // replaces it.
            if (share > best + 0.1) {
                best = share;
                m.subTypeExtra = src;
            }
        }
    }

    void guessFlags(TableMapping &m) const
    {
        const QList<Column> &flags = m_category.columnsOf(ColumnKind::Flag);
        if (flags.isEmpty())
            return;
        const QStringList names = m_category.columnNames();
        // A column of its own per flag, as lab sheets keep them.
        for (const Column &flag : flags) {
            const Entry *e = entryFor(m_category, flag.name);
            int best = 0;
            for (int src = 0; src < m_headers.size(); ++src) {
                const int score = e ? entryScore(*e, m_headers[src]) : 0;
                // Only an exact, glued or qualified match makes a source a flag's own column; a
                // header that merely contains the words is not enough. Of equal scores the
                // leftmost source stays.
                if (score >= 90 && score > best) {
                    best = score;
                    m.sources[names.indexOf(flag.name)] = src;
                }
            }
        }
        const int usage = usageSource();
        const int supply = supplySource();
        bool anyUsage = false;
        // Flags still without a source share their group's common one. Which of them a given cell
        // sets is decided by flagHolds, flag by flag.
        for (const Column &flag : flags) {
            const int col = int(names.indexOf(flag.name));
            if (m.sources[col] != TableMapping::None) {
                anyUsage = anyUsage || flag.group == FlagGroup::Usage;
                continue;
            }
            if (flag.group == FlagGroup::Usage && usage != TableMapping::None) {
                m.sources[col] = usage;
                anyUsage = true;
            } else if (flag.group == FlagGroup::Supply && supply != TableMapping::None) {
                m.sources[col] = supply;
            }
        }
        // Without a word about the use, a part is "Ostatní": the group of
        // those that fit no other.
        if (!anyUsage) {
            const int other = int(names.indexOf(QStringLiteral("Other")));
            // No cell is read for this: the marker stands in place of a source index.
            if (other >= 0)
                m.sources[other] = TableMapping::Always;
        }
    }

    int usageSource() const
    {
        int best = TableMapping::None;
        int top = 0;
        for (int src = 0; src < m_headers.size(); ++src) {
            int score = bestScore(m_headers[src], usageSourcePhrases());
            // With a phrase of one word the score is 64 less the surplus words, so a header with
            // up to four additional words still counts and one with five (59) does not.
            if (score < 60)
                score = 0;
            if (score > top) {
                top = score;
                best = src;
            }
        }
        return best;
    }

    int supplySource() const
    {
        int best = TableMapping::None;
        int bestCount = 0;
        for (int src = 0; src < m_headers.size(); ++src) {
            const QStringList values = column(src);
            const auto count = int(std::count_if(values.cbegin(), values.cend(), hasSupplyWords));
            const auto filled = int(std::count_if(values.cbegin(), values.cend(), [](const QString &v) {
                return !isBlank(v);
            }));
            const bool named = bestScore(m_headers[src], supplySourcePhrases()) >= 60;
            // A header that names the supply needs only one cell that speaks of it; any other
            // source needs at least 3 in 10 of its filled cells. Among those that pass, the
            // largest count wins.
            if (count == 0 || (!named && count * 10 < filled * 3))
                continue;
            if (count > bestCount) {
                bestCount = count;
                best = src;
            }
        }
        return best;
    }

    // The package and the maker, once each: of several package columns the
    // one whose header says it best ("Package / Case" before "Package",
    // which a distributor may use for the packaging).
    void guessDescription(TableMapping &m, const QList<bool> &taken) const
    {
        QStringList used;
        for (const Label &l : labels()) {
            if (!l.byDefault || used.contains(l.label))
                continue;
            // The phrases form the outer loop, so their order in the vocabulary decides between
            // several matching columns, not the order of the columns in the table.
            for (const QString &phrase : l.phrases) {
                int found = TableMapping::None;
                for (int src = 0; src < m_headers.size() && found == TableMapping::None; ++src) {
                    if (!taken[src] && m_headers[src].words == phrase)
                        found = src;
                }
                if (found != TableMapping::None) {
                    used.append(l.label);
                    m.descriptionParts.append(found);
                    // The two lists run in parallel, so an entry is added here even though no
                    // label of its own is given.
                    m.descriptionLabels.append(QString());
                    break;
                }
            }
        }
    }

public:
    // 'n' or 'p' for a text that names a channel, 0 otherwise.
    static char channelOf(const QString &text)
    {
        const QStringList w = plainWords(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        static const QStringList after{QStringLiteral("channel"), QStringLiteral("ch"),   QStringLiteral("kanal"),
                                       QStringLiteral("kanalovy"), QStringLiteral("mosfet"), QStringLiteral("fet"),
                                       QStringLiteral("jfet"),     QStringLiteral("mos"),    QStringLiteral("typ"),
                                       QStringLiteral("type")};
        bool n = false;
        bool p = false;
        for (qsizetype i = 0; i < w.size(); ++i) {
            const QString &word = w[i];
            // "N and P-Channel", a complementary pair: both channels.
            if (word == QLatin1String("complementary") || word == QLatin1String("komplementarni")
                || (word == QLatin1String("n") && i + 2 < w.size()
                    && (w[i + 1] == QLatin1String("and") || w[i + 1] == QLatin1String("a"))
                    && w[i + 2] == QLatin1String("p")))
                n = p = true;
            // A single letter means a channel only when it is the whole text or stands before a
            // word such as "channel" or "mosfet". "N-Channel" is split into "n channel" and
            // counts; a stray "n" elsewhere does not.
            const bool alone = w.size() == 1 || (i + 1 < w.size() && after.contains(w[i + 1]));
            if ((word == QLatin1String("n") && alone) || word == QLatin1String("nch") || word == QLatin1String("nmos")
                || word == QLatin1String("njfet") || word == QLatin1String("nfet") || word == QLatin1String("nchannel"))
                n = true;
            if ((word == QLatin1String("p") && alone) || word == QLatin1String("pch") || word == QLatin1String("pmos")
                || word == QLatin1String("pjfet") || word == QLatin1String("pfet") || word == QLatin1String("pchannel"))
                p = true;
        }
        // Equal means neither or both: a complementary pair has no single channel, so it gives 0
        // just like a text that names none.
        if (n == p)
            return 0;
        return n ? 'n' : 'p';
    }

private:
    const Category &m_category;
    const Sample &m_sample;
    QList<HeaderInfo> m_headers;
    // Filled from const methods, hence mutable. It has no lock, so one Guesser must not be used by
    // several threads at once.
    mutable QHash<QString, ValueFacts> m_valueFacts;
};

// 'm' for a MOSFET, 'j' for a junction FET, 0 when the text says neither.
char technologyOf(const QString &text)
{
    const QStringList w = plainWords(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool mos = false;
    bool junction = false;
    for (qsizetype i = 0; i < w.size(); ++i) {
        const QString &word = w[i];
        if (word == QLatin1String("mosfet") || word == QLatin1String("mos") || word == QLatin1String("nmos")
            || word == QLatin1String("pmos") || word == QLatin1String("igfet") || word == QLatin1String("mis")
            || (word == QLatin1String("metal") && i + 1 < w.size() && w[i + 1] == QLatin1String("oxide")))
            mos = true;
        if (word == QLatin1String("jfet") || word == QLatin1String("njfet") || word == QLatin1String("pjfet")
            || word == QLatin1String("junction") || word == QLatin1String("nfet") || word == QLatin1String("pfet")
            || (word == QLatin1String("j") && i + 1 < w.size() && w[i + 1] == QLatin1String("fet")))
            junction = true;
        // A bare "FET" is taken for a junction type, unless a MOS word is in the text: one found
        // earlier is checked here, and one found later wins below.
        if (word == QLatin1String("fet") && !(i > 0 && w[i - 1] == QLatin1String("j")))
            junction = junction || !mos;
    }
    // MOS takes precedence, so a text that holds both kinds of word is a MOSFET.
    if (mos)
        return 'm';
    return junction ? 'j' : 0;
}

} // namespace

HeaderInfo readHeader(const QString &header)
{
    HeaderInfo info;
    QString h = header;
    // What follows '@' is a test condition; its unit must not be taken for the column's, as the
    // "mA" in "Vce @ Ic [mA]" would be.
    if (const qsizetype at = h.indexOf(QLatin1Char('@')); at >= 0)
        h = h.left(at);
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]*)\\]|\\(([^)]*)\\)"));
    for (auto it = bracketed.globalMatch(h); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The group of the alternative that did not match is null, which tells round brackets from
        // square ones.
        const QString inside = (match.captured(1).isNull() ? match.captured(2) : match.captured(1)).trimmed();
        if (info.unit.isEmpty() && tablefile::isUnitText(inside)) {
            info.unit = inside;
            // The match positions refer to the text before the removal, so the loop has to end
            // here. Brackets that hold no unit stay in the header and become words of it.
            h.remove(match.capturedStart(), match.capturedLength());
            break;
        }
    }
    if (info.unit.isEmpty()) {
        // "Ptot mW", "Ic, mA", "Ic_mA", "fT/MHz": a unit after the name.
        const QString trimmed = h.trimmed();
        qsizetype cut = -1;
        for (const QChar sep : {QLatin1Char(' '), QLatin1Char(','), QLatin1Char('_')})
            cut = std::max(cut, trimmed.lastIndexOf(sep));
        // The slash is tried only after the other separators, because a unit may contain one: in
        // "SR V/us" the cut belongs at the space. A cut at 0 is refused, since it would leave no
        // name.
        if (cut <= 0 || !tablefile::isUnitText(trimmed.mid(cut + 1)))
            cut = trimmed.lastIndexOf(QLatin1Char('/'));
        if (cut > 0 && tablefile::isUnitText(trimmed.mid(cut + 1))) {
            info.unit = trimmed.mid(cut + 1).trimmed();
            h = trimmed.left(cut);
        }
    }
    info.words = headerWords(h);
    // A header that was nothing but a unit, such as "(V)", is left empty by the removal; its whole
    // text then serves as its words.
    if (info.words.isEmpty())
        info.words = headerWords(header);
    info.compact = compactOf(info.words);
    info.list = info.words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return info;
}

Sample sampleOf(const QStringList &headers, const QStringList &unitsRow, const QList<QStringList> &rows)
{
    Sample s;
    s.headers = headers;
    s.rows = rows;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QString row = unitsRow.value(i).trimmed();
        // The units row takes precedence over a unit in the header. It may be missing or shorter
        // than the headers: value() then gives an empty string, and units still gets one entry per
        // header.
        s.units.append(row.isEmpty() ? readHeader(headers[i]).unit : row);
    }
    return s;
}

// The total only serves to compare categories, so it is not asked for here.
TableMapping guessMapping(const Category &c, const Sample &sample)
{
    return Guesser(c, sample).run(nullptr);
}

const Category &guessCategory(const Sample &sample)
{
    // Words anywhere in the table that say which amplifier it lists.
    int feedback = 0;
    int transconductance = 0;
    for (const QStringList &row : sample.rows) {
        const QString text = row.join(QLatin1Char(' '));
        feedback += hasAnyPhrase(text, currentFeedbackWords()) ? 1 : 0;
        transconductance += hasAnyPhrase(text, transconductanceWords()) ? 1 : 0;
    }
    // At least one category must exist, as front() needs one. The starting score of -1 lets the
    // first category win even when nothing matches, and in a tie the earlier one stays.
    const Category *best = &categories().front();
    int bestScore = -1;
    for (const Category &c : categories()) {
        int score = 0;
        Guesser(c, sample).run(&score);
        // The bonus grows with the share of rows that hold the words, on top of a flat 100 for the
        // first. With 10 of 20 rows it is 150 * 10 / 20 + 100 = 175. The max() avoids a division
        // by zero for a sample without rows.
        if (c.code == QLatin1String("CFOA"))
            score += 150 * feedback / std::max<qsizetype>(1, sample.rows.size()) + (feedback > 0 ? 100 : 0);
        if (c.code == QLatin1String("TA"))
            score += 150 * transconductance / std::max<qsizetype>(1, sample.rows.size()) + (transconductance > 0 ? 100 : 0);
        if (score > bestScore) {
            bestScore = score;
            best = &c;
        }
    }
    return *best;
}

std::optional<QString> recognisedSubType(const Category &c, const QString &text)
{
    const Column *subType = c.subTypeColumn();
    if (!subType)
        return std::nullopt;
    const QStringList items = c.selectors.isEmpty() ? QStringList() : c.selectors.front().items;
    const QString simplified = text.simplified();
    // A cell that already holds one of the selector's items is accepted in any category, and the
    // item's own spelling is returned, not the cell's.
    for (const QString &item : items) {
        if (simplified.compare(item, Qt::CaseInsensitive) == 0)
            return item;
    }
    if (c.code == QLatin1String("BT")) {
        const QStringList w = plainWords(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool npn = w.contains(QStringLiteral("npn"));
        const bool pnp = w.contains(QStringLiteral("pnp"));
        // A cell that names both polarities, or neither, does not decide.
        if (npn != pnp)
            return npn ? QStringLiteral("NPN") : QStringLiteral("PNP");
        return std::nullopt;
    }
    if (c.code == QLatin1String("UT")) {
        const char channel = Guesser::channelOf(text);
        const char technology = technologyOf(text);
        // Both halves are needed: "N-Channel MOSFET" gives 'n' and 'm' and so "N-MOSFET", while
        // "N-Channel" alone stays unrecognised until guessSubTypeExtra joins it with another
        // column.
        if (!channel || !technology)
            return std::nullopt;
        const QString item = QString(QLatin1Char(channel == 'n' ? 'N' : 'P'))
                             + (technology == 'm' ? QStringLiteral("-MOSFET") : QStringLiteral("-FET"));
        // The name is put together from parts, so it is checked against the category's items
        // before it is returned.
        return items.contains(item) ? std::optional<QString>(item) : std::nullopt;
    }
    return std::nullopt;
}

// Answers for one flag at a time. A plain yes or no is settled first and holds for every group;
// only other texts are searched for words, by rules that depend on the flag's group.
bool flagHolds(const Column &flag, const QString &text)
{
    const QString plain = plainWords(text);
    static const QStringList yes{QStringLiteral("a"),   QStringLiteral("ano"),    QStringLiteral("x"),
                                 QStringLiteral("yes"), QStringLiteral("y"),      QStringLiteral("1"),
                                 QStringLiteral("true"), QStringLiteral("pravda"), QStringLiteral("ja")};
    static const QStringList no{QStringLiteral("n"),     QStringLiteral("ne"), QStringLiteral("no"),
                                QStringLiteral("0"),     QStringLiteral("false"), QStringLiteral("nepravda"),
                                QStringLiteral("nein")};
    const QString t = text.trimmed();
    // The tick, the dots and "+" are compared in the raw text, and before the test for an empty
    // one: plainWords leaves nothing of them, so they would otherwise be read as "no".
    if (yes.contains(plain) || t == QStringLiteral("\u2713") || t == QStringLiteral("\u2714")
        || t == QStringLiteral("\u2022") || t == QStringLiteral("\u25CF") || t == QStringLiteral("+"))
        return true;
    if (plain.isEmpty() || no.contains(plain) || isBlank(t))
        return false;
    const QStringList words = plain.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (flag.group == FlagGroup::Supply) {
        // Each supply in a list says for itself: "3V ~ 32V, ±1.5V ~ 16V" is both.
        bool symmetric = false;
        bool single = false;
        // The white space after the separator is required, so neither "+/-15V" nor the decimal
        // comma of "1,5 V" is torn apart.
        static const QRegularExpression listSeparator(QStringLiteral("[,;/]\\s"));
        for (const QString &piece : t.split(listSeparator, Qt::SkipEmptyParts)) {
            const bool plusMinus = piece.contains(QChar(0x00B1)) || piece.contains(QStringLiteral("+/-"))
                                   || piece.contains(QStringLiteral("+-"));
            const QStringList w = plainWords(piece).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const bool symmetricWord = hasWord(w, QStringLiteral("dual")) || hasWord(w, QStringLiteral("split"))
                                       || hasWord(w, QStringLiteral("symetr*")) || hasWord(w, QStringLiteral("symmetr*"))
                                       || hasWord(w, QStringLiteral("bipolar"));
            const bool singleWord = hasWord(w, QStringLiteral("single")) || hasWord(w, QStringLiteral("nesym*"))
                                    || hasWord(w, QStringLiteral("asym*")) || hasWord(w, QStringLiteral("jedn*"))
                                    || hasWord(w, QStringLiteral("unipolar"));
            symmetric = symmetric || plusMinus || symmetricWord;
            static const QRegularExpression digit(QStringLiteral("\\d"));
            // A piece with a number but no sign or word of symmetry counts as a single supply. In
            // the example above "3V ~ 32V" sets single and "±1.5V ~ 16V" sets symmetric.
            single = single || singleWord || (!plusMinus && !symmetricWord && piece.contains(digit));
        }
        return flag.name == QLatin1String("Sym") ? symmetric : single;
    }
    if (flag.group != FlagGroup::Usage)
        return false;
    const auto holds = [&](const QStringList &keywords) {
        return std::any_of(keywords.cbegin(), keywords.cend(), [&](const QString &k) { return hasPhrase(words, k); });
    };
    // "Other" has no keywords to look for: it holds when the text matches those of no usage at
    // all.
    if (flag.name == QLatin1String("Other")) {
        const auto &all = usageKeywords();
        return std::none_of(all.cbegin(), all.cend(), [&](const auto &entry) { return holds(entry.second); });
    }
    for (const auto &[column, keywords] : usageKeywords()) {
        if (column == flag.name)
            return holds(keywords);
    }
    return false;
}

// Goes through readHeader, so a unit or a test condition in the header does not prevent the match.
// A header the vocabulary does not know becomes its own label, with its case and accents kept.
QString descriptionLabel(const QString &header)
{
    const HeaderInfo h = readHeader(header);
    for (const Label &l : labels()) {
        for (const QString &p : l.phrases) {
            if (h.words == p)
                return l.label;
        }
    }
    return header.simplified();
}

// Searches the labels in the same order as descriptionLabel, so for one header both answer from
// the same label. An unknown header is not offered by default.
bool describesByDefault(const QString &header)
{
    const HeaderInfo h = readHeader(header);
    for (const Label &l : labels()) {
        for (const QString &p : l.phrases) {
            if (h.words == p)
                return l.byDefault;
        }
    }
    return false;
}

} // namespace partanex::tableguess
