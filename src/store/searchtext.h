#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace partanex::searchtext {

// How the catalogue's search reads a query and a part, the same on every
// engine and on every path (the engines' indexes and the plain scan alike).

// A part number as engineers write it, compared without what they vary: ASCII
// letter case, spaces, dashes, dots and slashes ("BC 547-B" -> "bc547b").
// Exactly what the engines' key expression computes, so that both agree.
QString nameKey(QStringView name);

// A description folded for word matching: accents removed, lower case.
QString fold(QStringView text);

// The words of a text after fold(): runs of letters and digits.
QStringList tokens(QStringView text);

// A query's words, each as its tokens (a phrase); words without any token
// ("%", "-") are left out.
QList<QStringList> queryPhrases(QStringView query);

// Whether every phrase occurs in the description's tokens: its tokens one
// after another, the last one as the beginning of a token.
bool phrasesMatch(const QList<QStringList> &phrases, const QStringList &descriptionTokens);

// The shortest key that a near miss is looked for, and the longest.
inline constexpr int NearMissMinimum = 5;
inline constexpr int NearMissMaximum = 32;
// The keys one wrong, missing or extra character away from `key` (letters,
// digits and the few signs part numbers use), without `key` itself; empty
// for a key outside the bounds above.
QStringList nearMissKeys(const QString &key);
// Whether two keys are exactly one edit apart.
bool oneEditApart(QStringView a, QStringView b);

// Why a part matched, best first.
enum class Rank { Prefix, Contains, Description, NearMiss };
// The reason in Czech, as the tool prints it and the list's tooltip says it.
QString rankReason(Rank rank);

// The shortest key that is looked for inside names: shorter ones only find
// names that start with them.
inline constexpr int ContainsMinimum = 3;

// What a query asks for, worked out once.
struct Query {
    QString text;                    // as typed, trimmed
    QString key;                     // nameKey(text)
    QList<QStringList> phrases;      // queryPhrases(text)
    QStringList nearMisses;          // nearMissKeys(key)

    explicit Query(const QString &typed);
    bool isEmpty() const { return key.isEmpty() && phrases.isEmpty(); }
    bool looksInside() const { return key.size() >= ContainsMinimum; }
    // The best rank of a part, or nothing: the one definition every path
    // must agree with.
    std::optional<Rank> rankOf(QStringView name, QStringView description) const;
};

// One past every key that starts with `prefix`, for an index range.
QString prefixEnd(const QString &prefix);

} // namespace partanex::searchtext
