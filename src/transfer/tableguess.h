#pragma once

#include "category.h"
#include "tablemapping.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Which of a table's columns holds which of the catalogue's: guessed from the
// headers (Czech, English and the distributors' wordings, a unit in the
// header, letter case, accents and punctuation ignored) and from the values
// (units in the cells, "NPN"/"PNP" in a column, numbers where numbers belong).
namespace partanex::tableguess {

// A header as the guess reads it: "DC Current Gain (hFE) (Min) @ Ic, Vce"
// gives the words "dc current gain hfe min"; "Ic [mA]" the words "ic" and
// the unit "mA".
struct HeaderInfo {
    QString words;    // lower case, no accents, punctuation as spaces, conditions after "@" left out
    QString compact;  // the words without spaces
    QString unit;     // the unit the header names, as written; empty without one
    QStringList list; // the words one by one
};
HeaderInfo readHeader(const QString &header);

// The beginning of a table: its headers, the unit each names (in the header
// or in a row of units under it) and the first rows' fields.
struct Sample {
    QStringList headers;
    QStringList units;
    QList<QStringList> rows;
};
Sample sampleOf(const QStringList &headers, const QStringList &unitsRow, const QList<QStringList> &rows);

// The category whose columns the table fills best.
const Category &guessCategory(const Sample &sample);
// Every column of `c` the table has, each source used once (flags may share
// one); flags and the description as the guess finds them.
TableMapping guessMapping(const Category &c, const Sample &sample);

// The selector item a sub-type text stands for ("NPN", "PNP Darlington";
// "N-Channel MOSFET (Metal Oxide)", "JFET N-CH"), or nothing when it names
// none or several.
std::optional<QString> recognisedSubType(const Category &c, const QString &text);
// Whether a flag holds for a row whose source field reads `text`: a yes or
// no ("a", "ano", "x", "yes", "1" ...), or, in a column that describes the
// part ("J-FET", "Low Noise", "±2V ~ 18V"), the words that mean the flag.
bool flagHolds(const Column &flag, const QString &text);

// What a source column is called in a description built from ticked columns:
// "Package / Case" → "Pouzdro", "Manufacturer" → "Výrobce"; other headers as
// they are.
QString descriptionLabel(const QString &header);
// Whether the guess ticks the column for the description at first (the
// package and the maker).
bool describesByDefault(const QString &header);

} // namespace partanex::tableguess
