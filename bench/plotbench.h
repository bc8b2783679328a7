#pragma once

#include <QMap>
#include <QString>

namespace partanex::bench {

class Baseline;
class Timings;
struct Program;

// The plot of every part of the BT table: both columns read for the listed
// rows and every point drawn, up to the first paint; against the same two
// columns read through the C API.
void measurePlot(Program &program, Baseline &base, Timings &t, QMap<QString, QString> &targets, int runs);

} // namespace partanex::bench
