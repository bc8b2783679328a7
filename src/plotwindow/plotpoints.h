#pragma once

#include <QtGlobal>

#include <vector>

namespace partanex {

// One axis of the plot in the units it is drawn in: the value itself on a
// linear axis, its decimal logarithm on a logarithmic one.
struct AxisRange {
    bool log = false;
    double low = 0;
    double high = 1;

    // Where `value` lies on the axis, from 0 at `low` to 1 at `high`.
    double fraction(double value) const { return (value - low) / (high - low); }
};

// A tick of an axis: where it stands (in the axis's own units) and the value
// its label shows.
struct Tick {
    double position = 0;
    double value = 0;
};

// The listed names as points in two number columns, without any widget: the
// values per list row, which of them can be drawn on the chosen axes, and
// what is left out and why. Drawing a million points needs their positions in
// flat arrays, so the plotted points are kept as three parallel vectors in
// list order.
class PlotPoints final
{
public:
    // Values per list row, NaN where the row has none (NULL, or a row gone
    // since the list was filled).
    void setValues(std::vector<double> x, std::vector<double> y);
    void setX(std::vector<double> x);
    void setY(std::vector<double> y);
    void setLog(bool logX, bool logY);

    const std::vector<double> &xValues() const { return m_x; }
    const std::vector<double> &yValues() const { return m_y; }
    qsizetype listed() const { return qsizetype(m_x.size()); }
    qsizetype plotted() const { return qsizetype(m_rows.size()); }
    // Rows without a value in X or in Y.
    qsizetype withoutValue() const { return m_withoutValue; }
    // Rows with both values of which one is zero or negative on a log axis.
    qsizetype leftOutOfLog() const { return m_leftOutOfLog; }

    // The plotted points in axis units, and the list row of each.
    const std::vector<double> &u() const { return m_u; }
    const std::vector<double> &v() const { return m_v; }
    const std::vector<int> &rows() const { return m_rows; }
    // The plotted point of a list row, or -1 when the row is not drawn.
    qsizetype pointOfRow(int row) const;

    const AxisRange &xAxis() const { return m_xAxis; }
    const AxisRange &yAxis() const { return m_yAxis; }

    // Grows with every change, so a view knows when its picture is old.
    quint64 generation() const { return m_generation; }

private:
    void rebuild();

    std::vector<double> m_x;
    std::vector<double> m_y;
    bool m_logX = false;
    bool m_logY = false;
    std::vector<double> m_u;
    std::vector<double> m_v;
    std::vector<int> m_rows;
    qsizetype m_withoutValue = 0;
    qsizetype m_leftOutOfLog = 0;
    AxisRange m_xAxis;
    AxisRange m_yAxis;
    quint64 m_generation = 0;
};

// True when the positive values among `values` span more than two decades
// (largest / smallest > 100): such a column reads better on a log axis.
bool spansMoreThanTwoDecades(const std::vector<double> &values);

// Ticks at round values inside the axis: 1, 2 and 5 times a power of ten
// on a linear axis; decades (with 2 and 5 between them when few decades
// show) on a log axis. About `wanted` of them.
std::vector<Tick> ticks(const AxisRange &axis, int wanted = 6);

} // namespace partanex
