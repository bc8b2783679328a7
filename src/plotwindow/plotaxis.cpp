#include "plotaxis.h"

#include <QString>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace partanex {

namespace {

// Room on both sides of the outermost points, as a share of their span, so
// that no point sits on the frame.
constexpr double Margin = 0.04;
// Below this share of its middle an axis shows differences doubles hardly
// hold, and its ticks would repeat one label.
constexpr double NarrowestShare = 1e-12;
// A log axis never narrower than this many decades.
constexpr double NarrowestDecades = 1e-9;

// The axis around `middle` reaching `half` to both sides, narrowed or
// widened and moved so that it fits the limits of its kind.
AxisRange fitted(bool log, double middle, double half)
{
    const double lowest = lowestUnit(log);
    const double highest = highestUnit(log);
    if (!std::isfinite(middle))
        middle = std::isnan(middle) ? 0 : std::clamp(middle, lowest, highest);
    const double narrowest = std::max(std::abs(middle) * NarrowestShare, log ? NarrowestDecades : DBL_MIN);
    const double widest = highest / 2 - lowest / 2;
    half = std::isnan(half) ? narrowest : std::clamp(half, narrowest, widest);
    const double from = lowest + half;
    const double to = highest - half;
    middle = from <= to ? std::clamp(middle, from, to) : lowest / 2 + highest / 2;
    return {log, std::max(lowest, middle - half), std::min(highest, middle + half)};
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
    // The span in halves: -1e308 .. 1e308 spans more than a double holds.
    const double raw = (high / 2 - low / 2) / std::max(1, wanted) * 2;
    if (!(raw > 0) || !std::isfinite(raw))
        return result;
    const int exponent = int(std::floor(std::log10(raw)));
    const double unit = std::pow(10.0, exponent);
    if (!(unit > 0) || !std::isfinite(unit))
        return result;
    const double normal = raw / unit;
    const int step = normal < 1.5 ? 1 : normal < 3.5 ? 2 : normal < 7.5 ? 5 : 10;
    // Whole multiples of step × 10^exponent, counted as integers; an axis
    // whose ends are that many steps from zero has lost its digits anyway.
    const double firstStep = std::ceil(low / unit / step - 1e-9);
    const double lastStep = std::floor(high / unit / step + 1e-9);
    if (!(std::abs(firstStep) < 1e15) || !(std::abs(lastStep) < 1e15))
        return result;
    for (auto k = qint64(firstStep); k <= qint64(lastStep) && result.size() < 100; ++k) {
        const double value = decimal(double(k * step), exponent);
        if (!std::isfinite(value) || (logPositions && !(value > 0)))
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
    // A decade below the smallest double has no label.
    const auto add = [&result](double position, double value) {
        if (value > 0 && std::isfinite(value))
            result.push_back({position, value});
    };
    if (decades > wanted) {
        // Many decades: every n-th of them, about `wanted` in all.
        const int every = (decades + wanted - 1) / wanted;
        for (int d = firstDecade; d <= lastDecade; ++d) {
            if (d % every == 0 && d >= axis.low && d <= axis.high)
                add(double(d), decimal(1, d));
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
                add(position, decimal(m, d));
        }
    }
    if (result.size() >= 2)
        return result;
    // Less than a decade shows: round values as a linear axis has them.
    return linearTicks(std::pow(10.0, axis.low), std::pow(10.0, axis.high), wanted, true);
}

} // namespace

double AxisRange::fraction(double value) const
{
    const double half = halfSpan();
    if (!(half > 0))
        return 0.5;
    return (value / 2 - low / 2) / half;
}

double AxisRange::at(double fraction) const
{
    const double unit = middle() + (2 * fraction - 1) * halfSpan();
    return std::isnan(unit) ? unit : std::clamp(unit, lowestUnit(log), highestUnit(log));
}

double AxisRange::value(double unit) const
{
    return log ? std::pow(10.0, unit) : unit;
}

double lowestUnit(bool log)
{
    // The smallest double above zero, 4.9e-324, lies just above this decade.
    return log ? -324.0 : -DBL_MAX;
}

double highestUnit(bool log)
{
    static const double largestDecade = std::log10(DBL_MAX);
    return log ? largestDecade : DBL_MAX;
}

AxisRange axisOver(bool log, double low, double high)
{
    if (!(low <= high))  // no point at all
        return {log, 0, 1};
    if (low == high) {
        // One value, or all the same: a span around it, one decade on a log axis.
        const double half = log ? 0.5 : (low == 0 ? 1 : std::abs(low) * 0.1);
        return fitted(log, low, half);
    }
    return fitted(log, low / 2 + high / 2, (high / 2 - low / 2) * (1 + 2 * Margin));
}

AxisRange zoomedAround(const AxisRange &axis, double anchor, double factor)
{
    if (!std::isfinite(anchor) || !(factor > 0) || !std::isfinite(factor))
        return axis;
    const double fixed = axis.at(anchor);
    const double half = axis.halfSpan() * factor;
    // The unit at `anchor` stays at `anchor`.
    return fitted(axis.log, fixed + (1 - 2 * anchor) * half, half);
}

AxisRange shiftedBy(const AxisRange &axis, double shift)
{
    if (!std::isfinite(shift))
        return axis;
    const double half = axis.halfSpan();
    return fitted(axis.log, axis.middle() + 2 * shift * half, half);
}

AxisRange between(const AxisRange &axis, double from, double to)
{
    if (!std::isfinite(from) || !std::isfinite(to))
        return axis;
    const double low = axis.at(std::clamp(std::min(from, to), 0.0, 1.0));
    const double high = axis.at(std::clamp(std::max(from, to), 0.0, 1.0));
    return fitted(axis.log, low / 2 + high / 2, high / 2 - low / 2);
}

ValueWindow valueWindow(const AxisRange &axis)
{
    return {axis.value(axis.low), axis.value(axis.high)};
}

std::optional<AxisRange> axisFor(const ValueWindow &window, const AxisRange &whole)
{
    if (!whole.log)
        return fitted(false, window.low / 2 + window.high / 2, window.high / 2 - window.low / 2);
    if (!(window.high > 0))
        return std::nullopt;
    const double low = window.low > 0 ? std::log10(window.low) : whole.low;
    const double high = std::log10(window.high);
    if (!(high > low))
        return std::nullopt;
    return fitted(true, low / 2 + high / 2, high / 2 - low / 2);
}

std::vector<Tick> ticks(const AxisRange &axis, int wanted)
{
    return axis.log ? logTicks(axis, wanted) : linearTicks(axis.low, axis.high, wanted, false);
}

} // namespace partanex
