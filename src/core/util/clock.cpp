#include "core/util/clock.h"

#include <cmath>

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

double secondsSinceEpoch(TimePoint time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

TimePoint fromSecondsSinceEpoch(double seconds) {
    // Round to the clock's own tick so that 1.5 s reads back as exactly 1.5 s.
    const auto ticks = std::llround(seconds * TimePoint::period::den / TimePoint::period::num);
    return TimePoint(TimePoint::duration(ticks));
}

}  // namespace ondrika
