#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The words by which tables name the catalogue's columns: Czech lab sheets,
// English ones and the distributors' parametric exports (Digi-Key, Mouser,
// Farnell, TME). Phrases are written as the guess reads a header: lower
// case, no accents, punctuation as spaces. Per category where the same
// column means something else ("Sirka_pasma" is a GBW in an OA, a -3 dB
// bandwidth in a CFOA).
namespace partanex::tablevocabulary {

struct Entry {
    QString code;          // category code; empty for every category
    QString column;        // column name
    QStringList phrases;   // a header that says this means the column
    QStringList weak;      // a header that may mean it, when nothing better does
    QStringList excluded;  // words that rule a header out ("saturation" for Uce max)
};

const QList<Entry> &entries();

// Words that rule a header out for any number column: it describes
// something the catalogue keeps no number of.
const QStringList &notNumberWords();

// Phrases of a source column whose text describes the part's use (an OA's
// usage flags) or its supply (symmetric or single); of the second source of
// a field-effect transistor's type (its technology).
const QStringList &usageSourcePhrases();
const QStringList &supplySourcePhrases();
const QStringList &technologyPhrases();

// The words in a field that mean a usage flag, per flag column; "*" ends a
// word's beginning ("rychl*" for rychlý, rychlé ...).
const QList<std::pair<QString, QStringList>> &usageKeywords();

// Words in any field that say which amplifier a table lists.
const QStringList &currentFeedbackWords();
const QStringList &transconductanceWords();

// Labels of ticked columns in a description, by the words of their header.
struct Label {
    QStringList phrases;
    QString label;
    bool byDefault = false;  // ticked at first
};
const QList<Label> &labels();

} // namespace partanex::tablevocabulary
