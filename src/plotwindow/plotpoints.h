#pragma once

#include "plotaxis.h"

#include <QtGlobal>

#include <memory>
#include <vector>

namespace partanex {

struct Column;

// The listed names as points in two number columns, without any widget: the
// values per list row, which of them can be drawn on the chosen axes, and
// what is left out and why. Drawing a million points needs their positions in
// flat arrays, so the plotted points are kept as three parallel vectors in
// list order.
//
// Points of a million rows take a while to build: a worker thread may build
// them and hand them over whole (adopt()). The values and the positions are
// never changed in place but replaced, so that a picture being drawn from
// them on another thread keeps its own, unchanged (sharedU(), sharedV()).
class PlotPoints final
{
public:
    // Values per list row as the catalogue holds them, NaN where the row has
    // none (NULL, or a row gone since the list was filled). Which of them
    // are values at all, each column decides (Column::isGiven); the columns
    // are the category's own and outlive the points.
    void setValues(const Column &xColumn, std::vector<double> x, const Column &yColumn, std::vector<double> y);
    void setX(const Column &column, std::vector<double> x);
    void setY(const Column &column, std::vector<double> y);
    void setLog(bool logX, bool logY);
    bool logX() const { return m_logX; }
    bool logY() const { return m_logY; }
    // Takes over points built elsewhere, as if they had been set here: the
    // generation still grows.
    void adopt(PlotPoints &&built);

    const std::vector<double> &xValues() const { return *m_x; }
    const std::vector<double> &yValues() const { return *m_y; }
    std::shared_ptr<const std::vector<double>> sharedXValues() const { return m_x; }
    std::shared_ptr<const std::vector<double>> sharedYValues() const { return m_y; }
    qsizetype listed() const { return qsizetype(m_x->size()); }
    qsizetype plotted() const { return qsizetype(m_rows.size()); }
    // Rows without a value in X or in Y: NULL, or the marker of a value not
    // given.
    qsizetype notGiven() const { return m_notGiven; }
    // Rows with both values of which one is zero or negative on a log axis.
    qsizetype leftOutOfLog() const { return m_leftOutOfLog; }
    // Rows with both values of which one is infinite: no axis reaches it.
    qsizetype infinite() const { return m_infinite; }

    // The plotted points in axis units, and the list row of each.
    const std::vector<double> &u() const { return *m_u; }
    const std::vector<double> &v() const { return *m_v; }
    std::shared_ptr<const std::vector<double>> sharedU() const { return m_u; }
    std::shared_ptr<const std::vector<double>> sharedV() const { return m_v; }
    const std::vector<int> &rows() const { return m_rows; }
    // The plotted point of a list row, or -1 when the row is not drawn.
    qsizetype pointOfRow(int row) const;

    // The axes that show every plotted point.
    const AxisRange &xAxis() const { return m_xAxis; }
    const AxisRange &yAxis() const { return m_yAxis; }

    // Grows with every change, so a view knows when its picture is old.
    quint64 generation() const { return m_generation; }

private:
    void rebuild();

    std::shared_ptr<const std::vector<double>> m_x = std::make_shared<const std::vector<double>>();
    std::shared_ptr<const std::vector<double>> m_y = std::make_shared<const std::vector<double>>();
    const Column *m_xColumn = nullptr;
    const Column *m_yColumn = nullptr;
    bool m_logX = false;
    bool m_logY = false;
    std::shared_ptr<const std::vector<double>> m_u = std::make_shared<const std::vector<double>>();
    std::shared_ptr<const std::vector<double>> m_v = std::make_shared<const std::vector<double>>();
    std::vector<int> m_rows;
    qsizetype m_notGiven = 0;
    qsizetype m_leftOutOfLog = 0;
    qsizetype m_infinite = 0;
    AxisRange m_xAxis;
    AxisRange m_yAxis;
    quint64 m_generation = 0;
};

// True when the positive values of the column among `values` span more than
// two decades (largest / smallest > 100): such a column reads better on a
// log axis.
bool spansMoreThanTwoDecades(const Column &column, const std::vector<double> &values);

} // namespace partanex
