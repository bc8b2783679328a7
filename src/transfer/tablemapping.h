#pragma once

#include "category.h"
#include "tablefile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace partanex {

// How a table's columns fill a category's: for each of the category's
// columns the source column (by position in the table's header) it takes
// its value from, and how the rest is made.
struct TableMapping {
    static constexpr int None = -1;
    // A flag set in every row, whatever the table says.
    static constexpr int Always = -2;

    const Category *category = nullptr;
    QList<int> sources;  // per descriptor column: a source, None, or for a flag Always
    // A second source read together with the sub-type's: the technology
    // ("MOSFET (Metal Oxide)") beside a channel ("N-Channel").
    int subTypeExtra = None;
    // Sources whose values join the description as "Label: value", with
    // their labels (an empty one: the header's, see descriptionLabel()).
    QList<int> descriptionParts;
    QStringList descriptionLabels;
    // What a sub-type text the program does not recognise becomes: one of
    // the selector's items, SkipRow or KeepText. Keyed by the text as read
    // (the sub-type's source and the extra source joined by a space).
    QHash<QString, QString> subTypeValues;
    // The unit of numbers written without one, per descriptor column; empty
    // takes the unit the header (or the row of units under it) names.
    QStringList assumedUnits;

    static QString skipRow() { return QStringLiteral("skip"); }
    static QString keepText() { return QStringLiteral("keep"); }

    // Nothing mapped, for `c`.
    static TableMapping empty(const Category &c);
    int source(int column) const { return sources.value(column, None); }
    bool operator==(const TableMapping &) const = default;
};

// The mapping file: what "Uložit mapování" writes and the catalogue tool's
// import-table reads with --map. An INI-like text in UTF-8:
//
//   [table]        category (a code or table name), encoding, separator
//   [columns]      <column> = <header>, "#<n>" for the n-th column, "always"
//                  for a flag set in every row, empty for none; "<sub-type
//                  column>+" names the second source of the sub-type
//   [description]  <label> = <header>, in order
//   [subtypes]     <text as read> = <item> | skip | keep
//   [units]        <column> = <unit of numbers written without one>
//
// Headers are matched exactly first, then without regard to case, accents
// and punctuation.
struct MappingFile {
    TableMapping mapping;
    std::optional<tablefile::Encoding> encoding;
    std::optional<QChar> separator;
    QStringList warnings;  // headers the table lacks, unknown keys: one Czech sentence each
};

QString writeMappingFile(const TableMapping &mapping, const QStringList &headers,
                         const std::optional<tablefile::Format> &format = std::nullopt);
// Reads a mapping file for a table with `headers`. Without `category` the
// file's own decides; with it, a file for another category is refused.
// Throws TransferError for a file that names no known category or holds a
// line that is no "key = value"; anything it cannot place is a warning.
MappingFile readMappingFile(const QString &text, const QStringList &headers, const Category *category = nullptr);

// The same from and into a file; a failure throws TransferError naming it.
MappingFile loadMappingFile(const QString &path, const QStringList &headers, const Category *category = nullptr);
void saveMappingFile(const QString &path, const TableMapping &mapping, const QStringList &headers,
                     const std::optional<tablefile::Format> &format = std::nullopt);

// The mapping chosen last time for a table with the same headers (their
// words, without regard to case and punctuation), kept as a mapping file in
// `folder`.
QString rememberedMappingPath(const QString &folder, const QStringList &headers);

} // namespace partanex
