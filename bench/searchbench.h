#pragma once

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
void measureSearch(Program &program, Baseline &base, Timings &t, QMap<QString, QString> &targets, int runs,
                   qsizetype parts);

} // namespace partanex::bench
