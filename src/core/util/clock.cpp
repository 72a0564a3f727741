#include "core/util/clock.h"

#include <cmath>
#include <cstdint>

namespace ondrika {

const SystemClock& SystemClock::shared() {
    static const SystemClock clock;
    return clock;
}

void RealSleeper::sleep(Seconds duration, const CancelToken& cancel) const {
    cancel.throwIfCancelled();
    if (duration.count() > 0 &&
        !cancel.waitFor(std::chrono::duration_cast<std::chrono::nanoseconds>(duration))) {
        throw Cancelled();
    }
    cancel.throwIfCancelled();
}

const RealSleeper& RealSleeper::shared() {
    static const RealSleeper sleeper;
    return sleeper;
}

// Whole seconds and the part below a second are kept apart on the way through a double: the count
// of nanoseconds of a date past about 2115 does not fit a double's 53 bits, so a whole second read
// through it would come back a few hundred nanoseconds off.

double secondsSinceEpoch(TimePoint time) {
    const auto since = time.time_since_epoch();
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);  // towards zero
    return static_cast<double>(whole.count()) + std::chrono::duration<double>(since - whole).count();
}

TimePoint fromSecondsSinceEpoch(double seconds) {
    // The clock counts nanoseconds in 64 bits, which reach only about the years 1677 to 2262.
    // A time outside them (a count of milliseconds read as seconds, say) stays at the nearest end
    // instead of wrapping round to an unrelated date.
    const double ticks = seconds * TimePoint::period::den / TimePoint::period::num;
    if (std::isnan(ticks)) return TimePoint{};
    constexpr auto maxTicks = TimePoint::duration::max().count();
    constexpr auto minTicks = TimePoint::duration::min().count();
    if (ticks >= static_cast<double>(maxTicks)) return TimePoint::max();
    if (ticks <= static_cast<double>(minTicks)) return TimePoint::min();
    // Whole seconds convert exactly; the fraction (exact as a double) is rounded to the clock's
    // own tick, so that 1.5 s reads back as exactly 1.5 s.
    const double whole = std::trunc(seconds);
    const auto wholeTicks = std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::seconds(static_cast<std::int64_t>(whole))).count();
    const auto fractionTicks =
        std::llround((seconds - whole) * TimePoint::period::den / TimePoint::period::num);
    return shifted(TimePoint(TimePoint::duration(wholeTicks)), TimePoint::duration(fractionTicks));
}

double secondsBetween(TimePoint from, TimePoint to) {
    TimePoint::rep ticks = 0;
    if (!__builtin_sub_overflow(to.time_since_epoch().count(), from.time_since_epoch().count(), &ticks)) {
        return std::chrono::duration<double>(TimePoint::duration(ticks)).count();
    }
    return secondsSinceEpoch(to) - secondsSinceEpoch(from);
}

TimePoint shifted(TimePoint time, TimePoint::duration offset) {
    TimePoint::rep ticks = 0;
    if (!__builtin_add_overflow(time.time_since_epoch().count(), offset.count(), &ticks)) {
        return TimePoint(TimePoint::duration(ticks));
    }
    return offset.count() < 0 ? TimePoint::min() : TimePoint::max();
}

}  // namespace ondrika
