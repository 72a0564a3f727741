#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "core/util/clock.h"

namespace ondrika {

// The arithmetic of the meter of one large download: the share done and the time left, estimated
// from the byte counts seen over the last ten seconds.
class DownloadMeter {
public:
    struct Sample {
        TimePoint at;
        std::int64_t bytes = 0;
        friend bool operator==(const Sample&, const Sample&) = default;
    };

    static constexpr double window = 10;     // seconds of samples kept
    static constexpr double shortest = 2;    // the samples must span more than this to estimate

    // A new byte count seen at `at`; samples more than the window before it are dropped.
    void record(TimePoint at, std::int64_t received);
    const std::deque<Sample>& samples() const { return samples_; }
    // "under a minute left", "about 12 min left", "about 1.5 h left"; none without an estimate.
    std::optional<std::string> timeLeft(std::int64_t received, std::int64_t total) const;

    // received / max(total, 1): a total of 0 never divides by zero.
    static double fraction(std::int64_t received, std::int64_t total);
    // The whole percent done, truncated.
    static std::int64_t percent(std::int64_t received, std::int64_t total);
    // "1.2 GB of 8.0 GB", then the time left when there is one, then the reminder.
    static std::string caption(std::int64_t received, std::int64_t total, const std::optional<std::string>& timeLeft);

private:
    std::deque<Sample> samples_;
};

}  // namespace ondrika
