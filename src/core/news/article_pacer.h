#pragma once

#include <mutex>
#include <optional>

#include "core/util/cancel.h"
#include "core/util/clock.h"

namespace ondrika {

// Spaces the article searches of the whole process: one search every 5.5 seconds at most, and
// none for 600 seconds after a search failed or was refused (the service answers a request that
// comes too soon with a plain-text refusal, and keeps refusing while it is asked again).
// One object per process (`shared()`); tests make their own with a fake clock and sleeper.
// Thread-safe. The lock is never held while waiting.
class ArticlePacer {
public:
    static constexpr Seconds spacing{5.5};
    static constexpr Seconds restPeriod{600};

    // `clock` and `sleeper` must outlive the pacer.
    ArticlePacer(const Clock& clock, const Sleeper& sleeper) : clock_(clock), sleeper_(sleeper) {}
    ArticlePacer(const ArticlePacer&) = delete;
    ArticlePacer& operator=(const ArticlePacer&) = delete;

    // Whether a search may go out. False at once while resting. Otherwise the caller takes the
    // next free turn, 5.5 s after the turn before it (callers that arrive together go out one
    // after another, never at once), waits for it and gets true, unless a rest began meanwhile.
    // Throws Cancelled when `cancel` ends the wait.
    bool wait(const CancelToken& cancel = {});

    // No search goes out for the rest period from now.
    void rest();

    // The process-wide pacer, on the system clock; made on first use.
    static ArticlePacer& shared();

private:
    bool resting(TimePoint now) const { return restUntil_ && now < *restUntil_; }

    const Clock& clock_;
    const Sleeper& sleeper_;
    std::mutex mutex_;
    std::optional<TimePoint> lastTurn_;   // the turn of the latest search let through; none yet
    std::optional<TimePoint> restUntil_;  // searches are refused until then; none yet
};

}  // namespace ondrika
