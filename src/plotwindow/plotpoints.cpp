#include "plotpoints.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace partanex {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Room on both sides of the outermost points, as a share of their span, so
// that no point sits on the frame.
constexpr double Margin = 0.04;

AxisRange axisOver(bool log, double low, double high)
{
    if (low > high)  // no point at all
        return log ? AxisRange{true, 0, 1} : AxisRange{false, 0, 1};
    if (low == high) {
        // One value, or all the same: a span around it, one decade on a log axis.
        const double half = log ? 0.5 : (low == 0 ? 1 : std::abs(low) * 0.1);
        return {log, low - half, high + half};
    }
    const double margin = (high - low) * Margin;
    return {log, low - margin, high + margin};
}

// The value `mantissa`e`exponent` as the decimal reading gives it, so that a
// tick's label reads 0,3 and not 0,30000000000000004.
double decimal(double mantissa, int exponent)
{
    return QStringLiteral("%1e%2").arg(mantissa, 0, 'g', 15).arg(exponent).toDouble();
}

std::vector<Tick> linearTicks(double low, double high, int wanted, bool logPositions)
{
    std::vector<Tick> result;
    const double raw = (high - low) / std::max(1, wanted);
    if (!(raw > 0) || !std::isfinite(raw))
        return result;
    const int exponent = int(std::floor(std::log10(raw)));
    const double normal = raw / std::pow(10.0, exponent);
    const int step = normal < 1.5 ? 1 : normal < 3.5 ? 2 : normal < 7.5 ? 5 : 10;
    // Whole multiples of step × 10^exponent, counted as integers.
    const double unit = std::pow(10.0, exponent);
    const auto first = qint64(std::ceil(low / unit / step - 1e-9));
    const auto last = qint64(std::floor(high / unit / step + 1e-9));
    for (qint64 k = first; k <= last && result.size() < 100; ++k) {
        const double value = decimal(double(k * step), exponent);
        if (logPositions && !(value > 0))
            continue;
        result.push_back({logPositions ? std::log10(value) : value, value});
    }
    return result;
}

std::vector<Tick> logTicks(const AxisRange &axis, int wanted)
{
    std::vector<Tick> result;
    const int firstDecade = int(std::floor(axis.low));
    const int lastDecade = int(std::ceil(axis.high));
    const int decades = lastDecade - firstDecade;
    if (decades > wanted) {
        // Many decades: every n-th of them, about `wanted` in all.
        const int every = (decades + wanted - 1) / wanted;
        for (int d = firstDecade; d <= lastDecade; ++d) {
            if (d % every == 0 && d >= axis.low && d <= axis.high)
                result.push_back({double(d), decimal(1, d)});
        }
        return result;
    }
    // Up to three decades, 2 and 5 between them keep enough labels.
    const bool fewDecades = decades * 3 <= wanted + wanted / 2;
    const std::vector<double> mantissas = fewDecades ? std::vector<double>{1, 2, 5} : std::vector<double>{1};
    for (int d = firstDecade; d <= lastDecade; ++d) {
        for (const double m : mantissas) {
            const double position = d + std::log10(m);
            if (position >= axis.low && position <= axis.high)
                result.push_back({position, decimal(m, d)});
        }
    }
    if (result.size() >= 2)
        return result;
    // Less than a decade shows: round values as a linear axis has them.
    return linearTicks(std::pow(10.0, axis.low), std::pow(10.0, axis.high), wanted, true);
}

} // namespace

void PlotPoints::setValues(std::vector<double> x, std::vector<double> y)
{
    m_x = std::move(x);
    m_y = std::move(y);
    rebuild();
}

void PlotPoints::setX(std::vector<double> x)
{
    m_x = std::move(x);
    rebuild();
}

void PlotPoints::setY(std::vector<double> y)
{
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
    m_withoutValue = 0;
    m_leftOutOfLog = 0;
    double lowU = std::numeric_limits<double>::infinity();
    double highU = -lowU;
    double lowV = lowU;
    double highV = highU;
    for (size_t i = 0; i < n; ++i) {
        const double x = m_x[i];
        const double y = i < m_y.size() ? m_y[i] : NaN;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            ++m_withoutValue;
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

bool spansMoreThanTwoDecades(const std::vector<double> &values)
{
    double low = std::numeric_limits<double>::infinity();
    double high = 0;
    for (const double value : values) {
        if (value > 0 && std::isfinite(value)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    return high > 0 && high / low > 100;
}

std::vector<Tick> ticks(const AxisRange &axis, int wanted)
{
    return axis.log ? logTicks(axis, wanted) : linearTicks(axis.low, axis.high, wanted, false);
}

} // namespace partanex
