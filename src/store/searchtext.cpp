/*
 * Decides in memory whether and how well a part matches what was typed. A Query reduces the typed
 * text once to a punctuation-free key, word phrases and a sorted list of one-typo variants;
 * rankOf() then holds each part against these, trying the best rank first. Names are compared as
 * keys, descriptions as folded tokens, so both sides must go through the same normalisation.
 */
#include "searchtext.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace partanex::searchtext {

QString nameKey(QStringView name)
{
    QString key;
    key.reserve(name.size());
    for (const QChar ch : name) {
        const char16_t u = ch.unicode();
        // The engines' key expression strips these same four signs; a change on one side only
        // makes the index and the scan disagree.
        if (u == u' ' || u == u'-' || u == u'.' || u == u'/')
            continue;
        // ASCII only, as SQLite's lower() does: both engines compute the
        // same key.
        key.append(u >= u'A' && u <= u'Z' ? QChar(char16_t(u + 32)) : ch);
    }
    return key;
}

QString fold(QStringView text)
{
    // Decomposition splits an accented letter into its base letter and a combining mark, which the
    // loop can then drop.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        if (ch.category() != QChar::Mark_NonSpacing)
            folded.append(ch);
    }
    return folded.toLower();
}

QStringList tokens(QStringView text)
{
    QStringList result;
    QString current;
    for (const QChar ch : text) {
        if (ch.isLetterOrNumber()) {
            current.append(ch);
        } else if (!current.isEmpty()) {
            result.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

QList<QStringList> queryPhrases(QStringView query)
{
    QList<QStringList> phrases;
    const QString folded = fold(query);
    // Only white space separates phrases, so "low-noise amp" gives [low, noise] and [amp]: the
    // signs inside a word keep its tokens adjacent.
    for (const QString &word : folded.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        QStringList phrase = tokens(word);
        if (!phrase.isEmpty())
            phrases.append(phrase);
    }
    return phrases;
}

namespace {

// The caller must make sure that start + phrase.size() does not pass the end of words.
bool phraseAt(const QStringList &phrase, const QStringList &words, qsizetype start)
{
    for (qsizetype i = 0; i < phrase.size(); ++i) {
        const QString &word = words[start + i];
        const bool last = i + 1 == phrase.size();
        if (last ? !word.startsWith(phrase[i]) : word != phrase[i])
            return false;
    }
    return true;
}

} // namespace

bool phrasesMatch(const QList<QStringList> &phrases, const QStringList &descriptionTokens)
{
    // Without this, a query with no words would match every description.
    if (phrases.isEmpty())
        return false;
    for (const QStringList &phrase : phrases) {
        bool found = false;
        for (qsizetype start = 0; !found && start + phrase.size() <= descriptionTokens.size(); ++start)
            found = phraseAt(phrase, descriptionTokens, start);
        if (!found)
            return false;
    }
    return true;
}

QStringList nearMissKeys(const QString &key)
{
    if (key.size() < NearMissMinimum || key.size() > NearMissMaximum)
        return {};
    // The characters a typo most likely brings in or replaces: those of part
    // numbers, and any the key itself holds.
    QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    for (const QChar ch : key) {
        if (!alphabet.contains(ch))
            alphabet.append(ch);
    }
    // A set, because different edits can give the same key. A five-character key within the basic
    // alphabet yields at most 5 deletions, 175 replacements and 216 insertions.
    QSet<QString> variants;
    for (qsizetype i = 0; i < key.size(); ++i) {
        variants.insert(key.left(i) + key.mid(i + 1));
        for (const QChar ch : std::as_const(alphabet)) {
            if (ch != key[i])
                variants.insert(key.left(i) + ch + key.mid(i + 1));
        }
    }
    for (qsizetype i = 0; i <= key.size(); ++i) {
        for (const QChar ch : std::as_const(alphabet))
            variants.insert(key.left(i) + ch + key.mid(i));
    }
    variants.remove(key);
    QStringList sorted(variants.begin(), variants.end());
    // rankOf() looks keys up by binary search, which needs this order.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool oneEditApart(QStringView a, QStringView b)
{
    if (a.size() > b.size())
        std::swap(a, b);
    const qsizetype diff = b.size() - a.size();
    if (diff > 1)
        return false;
    qsizetype i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    // Equal keys run i to the end and are rejected; otherwise the rest after the first difference
    // must be the same.
    if (diff == 0)
        return i < a.size() && a.mid(i + 1) == b.mid(i + 1);
    // The longer key has one extra character at i: for "bc547" and "bc5547" i is 3, and "47"
    // remains on both sides.
    return a.mid(i) == b.mid(i + 1);
}

QString rankReason(Rank rank)
{
    switch (rank) {
    case Rank::Prefix:
        return QStringLiteral("název začíná hledaným textem");
    case Rank::Contains:
        return QStringLiteral("název obsahuje hledaný text");
    case Rank::Description:
        return QStringLiteral("slova v popisu");
    case Rank::NearMiss:
        return QStringLiteral("název s jedním překlepem");
    }
    return {};
}

// The members initialise in declaration order, which matters here: key and phrases read text, and
// nearMisses reads key.
Query::Query(const QString &typed)
    : text(typed.trimmed()), key(nameKey(text)), phrases(queryPhrases(text)), nearMisses(nearMissKeys(key))
{
}

std::optional<Rank> Query::rankOf(QStringView name, QStringView description) const
{
    const QString partKey = nameKey(name);
    // An empty key, as from "-", would be a prefix of every name.
    if (!key.isEmpty() && partKey.startsWith(key))
        return Rank::Prefix;
    if (looksInside() && partKey.contains(key))
        return Rank::Contains;
    if (!phrases.isEmpty() && phrasesMatch(phrases, tokens(fold(description))))
        return Rank::Description;
    // The edit test is a cheap filter; the list still decides, since "bc547+" is one edit from
    // "bc547" but its plus sign is outside the alphabet.
    if (!nearMisses.isEmpty() && oneEditApart(key, partKey)
        && std::binary_search(nearMisses.cbegin(), nearMisses.cend(), partKey))
        return Rank::NearMiss;
    return std::nullopt;
}

QString prefixEnd(const QString &prefix)
{
    // The last code point there is: every key that starts with the prefix
    // sorts below it, byte by byte in UTF-8 as both engines compare here.
    return prefix + QString::fromUcs4(U"\U0010FFFF", 1);
}

} // namespace partanex::searchtext
