#pragma once

#include <optional>
#include <vector>

namespace partanex {

// One axis of the plot in the units it is drawn in: the value itself on a
// linear axis, its decimal logarithm on a logarithmic one. Both ends are
// always finite; the arithmetic below works on halves of them, so that an
// axis from -1e308 to 1e308, whose span is no double, still gives finite
// positions.
struct AxisRange {
    bool log = false;
    double low = 0;
    double high = 1;

    // Half the span and the middle: finite for any finite ends.
    double halfSpan() const { return high / 2 - low / 2; }
    double middle() const { return low / 2 + high / 2; }
    // Where `value` lies on the axis, from 0 at `low` to 1 at `high`; NaN
    // only for a NaN value.
    double fraction(double value) const;
    // The axis unit at `fraction`, kept within the axis's limits.
    double at(double fraction) const;
    // The value an axis unit stands for.
    double value(double unit) const;
};

// The smallest and largest axis units a window may reach: ±DBL_MAX on a
// linear axis, the decades of the positive doubles on a log one.
double lowestUnit(bool log);
double highestUnit(bool log);

// The axis through `low` .. `high` (axis units; low > high: nothing to show)
// with a margin on both sides so that no point sits on the frame.
AxisRange axisOver(bool log, double low, double high);

// Changing what an axis shows; every result stays within the limits above
// and never narrower than what doubles still tell apart.
// Zoomed by `factor` (< 1 closer) around the unit at `anchor` (a fraction),
// which stays where it was.
AxisRange zoomedAround(const AxisRange &axis, double anchor, double factor);
// Moved by `shift` times its span (0.1: a tenth towards higher units).
AxisRange shiftedBy(const AxisRange &axis, double shift);
// The part between two fractions of it, in either order.
AxisRange between(const AxisRange &axis, double from, double to);

// What a zoomed axis shows, as values rather than axis units, so that it
// outlives a switch between linear and log.
struct ValueWindow {
    double low = 0;
    double high = 1;
};
ValueWindow valueWindow(const AxisRange &axis);
// The window on `whole`'s scale; nothing when it cannot be shown there (a
// window reaching zero or below on a log axis falls back to the whole axis's
// end on that side).
std::optional<AxisRange> axisFor(const ValueWindow &window, const AxisRange &whole);

// A tick of an axis: where it stands (in the axis's own units) and the value
// its label shows.
struct Tick {
    double position = 0;
    double value = 0;
};

// Ticks at round values inside the axis: 1, 2 and 5 times a power of ten
// on a linear axis; decades (with 2 and 5 between them when few decades
// show) on a log axis. About `wanted` of them, every one finite.
std::vector<Tick> ticks(const AxisRange &axis, int wanted = 6);

} // namespace partanex
