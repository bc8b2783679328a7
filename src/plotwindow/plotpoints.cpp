/*
 * Turns two value columns into drawable points. The setters swap in new value vectors and call
 * rebuild(), which plots each list row or counts it under one reason for leaving it out, then fits
 * both axes to what is plotted. Index i means the same point in the u, v and row vectors, and the
 * rows ascend, which pointOfRow() needs for its binary search.
 */
#include "plotpoints.h"

#include "category.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace partanex {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Without a column, as before the first setX() or setY(), only NaN counts as missing.
bool given(const Column *column, double value)
{
    return column ? column->isGiven(value) : !std::isnan(value);
}

} // namespace

void PlotPoints::setValues(const Column &xColumn, std::vector<double> x, const Column &yColumn, std::vector<double> y)
{
    // Both columns are replaced before the one rebuild, so new x values never meet old y values.
    m_xColumn = &xColumn;
    m_yColumn = &yColumn;
    m_x = std::make_shared<const std::vector<double>>(std::move(x));
    m_y = std::make_shared<const std::vector<double>>(std::move(y));
    rebuild();
}

void PlotPoints::setX(const Column &column, std::vector<double> x)
{
    m_xColumn = &column;
    m_x = std::make_shared<const std::vector<double>>(std::move(x));
    rebuild();
}

void PlotPoints::setY(const Column &column, std::vector<double> y)
{
    m_yColumn = &column;
    m_y = std::make_shared<const std::vector<double>>(std::move(y));
    rebuild();
}

void PlotPoints::setLog(bool logX, bool logY)
{
    // An unchanged choice keeps the generation, so a picture already drawn stays current.
    if (logX == m_logX && logY == m_logY)
        return;
    m_logX = logX;
    m_logY = logY;
    rebuild();
}

void PlotPoints::adopt(PlotPoints &&built)
{
    const quint64 generation = m_generation;
    *this = std::move(built);
    // The moved-from points stay usable: empty, as new ones are.
    built = PlotPoints();
    // Above both counters: 7 here and 3 in the built points give 8, a number neither has used.
    m_generation = std::max(generation, m_generation) + 1;
}

qsizetype PlotPoints::pointOfRow(int row) const
{
    // The points are kept in list order.
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), row);
    // With rows 0, 2, 5, row 2 is point 1; row 3 lands on 5 and gives -1.
    return found != m_rows.end() && *found == row ? qsizetype(found - m_rows.begin()) : -1;
}

void PlotPoints::rebuild()
{
    ++m_generation;
    const std::vector<double> &xs = *m_x;
    const std::vector<double> &ys = *m_y;
    const size_t n = xs.size();
    // New vectors, not the old ones cleared: a picture may still be drawn
    // from those.
    std::vector<double> us;
    std::vector<double> vs;
    m_rows.clear();
    us.reserve(n);
    vs.reserve(n);
    m_rows.reserve(n);
    m_notGiven = 0;
    m_leftOutOfLog = 0;
    m_infinite = 0;
    // Inverted limits: if no row is plotted, low stays above high and axisOver() returns its 0 to
    // 1 axis.
    double lowU = std::numeric_limits<double>::infinity();
    double highU = -lowU;
    double lowV = lowU;
    double highV = highU;
    for (size_t i = 0; i < n; ++i) {
        const double x = xs[i];
        // A y list shorter than x leaves its missing rows counted as not given.
        const double y = i < ys.size() ? ys[i] : NaN;
        if (!given(m_xColumn, x) || !given(m_yColumn, y)) {
            ++m_notGiven;
            continue;
        }
        // Tested before the sign, so minus infinity on a log axis counts as infinite. Each row
        // falls under one count only.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            ++m_infinite;
            continue;
        }
        if ((m_logX && x <= 0) || (m_logY && y <= 0)) {
            ++m_leftOutOfLog;
            continue;
        }
        const double u = m_logX ? std::log10(x) : x;
        const double v = m_logY ? std::log10(y) : y;
        lowU = std::min(lowU, u);
        highU = std::max(highU, u);
        lowV = std::min(lowV, v);
        highV = std::max(highV, v);
        us.push_back(u);
        vs.push_back(v);
        m_rows.push_back(int(i));
    }
    m_u = std::make_shared<const std::vector<double>>(std::move(us));
    m_v = std::make_shared<const std::vector<double>>(std::move(vs));
    m_xAxis = axisOver(m_logX, lowU, highU);
    m_yAxis = axisOver(m_logY, lowV, highV);
}

bool spansMoreThanTwoDecades(const Column &column, const std::vector<double> &values)
{
    // Without a positive value high stays 0 and the answer is false; 1 to 100 is exactly two
    // decades, also false.
    double low = std::numeric_limits<double>::infinity();
    double high = 0;
    for (const double value : values) {
        if (column.isGiven(value) && value > 0 && std::isfinite(value)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    // high / low may overflow to infinity: still more than 100.
    return high > 0 && high / low > 100;
}

} // namespace partanex
