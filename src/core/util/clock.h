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

}  // namespace ondrika
