#pragma once

#include "aliases.h"

#include <optional>

#include <QMap>
#include <QString>

namespace partanex::bench {

class Baseline;
class Timings;
struct Program;

// The search box: a query to its results on screen, for a part number's
// beginning, a word of the descriptions and a near miss, against the same
// index statements through the C API; the add dialog's similar-name lookup;
// an add, a change and a delete with the index against the same without it;
// and the index made anew for every table.
// `withoutIndex`, on PostgreSQL, a copy of the catalogue that the writes
// without the index go to, by turns with the catalogue's; without one the
// index is dropped after the writes with it. SQLite makes a copy of its own.
void measureSearch(Program &program, Baseline &base, Timings &t, QMap<QString, QString> &targets, int runs,
                   qsizetype parts, const std::optional<DatabaseTarget> &withoutIndex = std::nullopt);

} // namespace partanex::bench
