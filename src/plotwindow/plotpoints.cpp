#include "plotpoints.h"

#include "category.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace partanex {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool given(const Column *column, double value)
{
    return column ? column->isGiven(value) : !std::isnan(value);
}

} // namespace

void PlotPoints::setValues(const Column &xColumn, std::vector<double> x, const Column &yColumn, std::vector<double> y)
{
    m_xColumn = &xColumn;
    m_yColumn = &yColumn;
    m_x = std::move(x);
    m_y = std::move(y);
    rebuild();
}

void PlotPoints::setX(const Column &column, std::vector<double> x)
{
    m_xColumn = &column;
    m_x = std::move(x);
    rebuild();
}

void PlotPoints::setY(const Column &column, std::vector<double> y)
{
    m_yColumn = &column;
    m_y = std::move(y);
    rebuild();
}

void PlotPoints::setLog(bool logX, bool logY)
{
    if (logX == m_logX && logY == m_logY)
        return;
    m_logX = logX;
    m_logY = logY;
    rebuild();
}

qsizetype PlotPoints::pointOfRow(int row) const
{
    // The points are kept in list order.
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), row);
    return found != m_rows.end() && *found == row ? qsizetype(found - m_rows.begin()) : -1;
}

void PlotPoints::rebuild()
{
    ++m_generation;
    const size_t n = m_x.size();
    m_u.clear();
    m_v.clear();
    m_rows.clear();
    m_u.reserve(n);
    m_v.reserve(n);
    m_rows.reserve(n);
    m_notGiven = 0;
    m_leftOutOfLog = 0;
    m_infinite = 0;
    double lowU = std::numeric_limits<double>::infinity();
    double highU = -lowU;
    double lowV = lowU;
    double highV = highU;
    for (size_t i = 0; i < n; ++i) {
        const double x = m_x[i];
        const double y = i < m_y.size() ? m_y[i] : NaN;
        if (!given(m_xColumn, x) || !given(m_yColumn, y)) {
            ++m_notGiven;
            continue;
        }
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
        m_u.push_back(u);
        m_v.push_back(v);
        m_rows.push_back(int(i));
    }
    m_xAxis = axisOver(m_logX, lowU, highU);
    m_yAxis = axisOver(m_logY, lowV, highV);
}

bool spansMoreThanTwoDecades(const Column &column, const std::vector<double> &values)
{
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
