#pragma once

#include <chrono>

#include "core/util/cancel.h"

namespace ondrika {

using TimePoint = std::chrono::system_clock::time_point;
using Seconds = std::chrono::duration<double>;

// Where "now" comes from; tests pass a fake.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    static const SystemClock& shared();
};

// Pauses between retries and polls; tests pass a fake that returns at once.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Pauses for `duration`; throws Cancelled at once when `cancel` is or becomes cancelled.
    virtual void sleep(Seconds duration, const CancelToken& cancel) const = 0;
};

class RealSleeper final : public Sleeper {
public:
    void sleep(Seconds duration, const CancelToken& cancel) const override;
    static const RealSleeper& shared();
};

// Seconds since 1970-01-01T00:00:00Z, fraction included.
double secondsSinceEpoch(TimePoint time);
TimePoint fromSecondsSinceEpoch(double seconds);

// Time arithmetic on dates read from outside. The clock counts nanoseconds in 64 bits, so a date
// beyond about 1677...2262 is read as the clock's first or last instant ("0001-01-01" meaning
// "unset", "9999-12-31" meaning "never"), and the plain difference of two such TimePoints
// overflows. Every difference of dates that may come from outside goes through these.

// Seconds from `from` to `to`, negative when `to` is earlier. Exact to the nanosecond where the
// plain difference fits; beyond that, the difference of the two as doubles.
double secondsBetween(TimePoint from, TimePoint to);
// `time` moved by `offset`, held at the clock's first or last instant instead of overflowing.
TimePoint shifted(TimePoint time, TimePoint::duration offset);

}  // namespace ondrika
