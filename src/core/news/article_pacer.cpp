#include "core/news/article_pacer.h"

#include <algorithm>

namespace ondrika {
namespace {

TimePoint after(TimePoint time, Seconds seconds) {
    return time + std::chrono::duration_cast<TimePoint::duration>(seconds);
}

}  // namespace

bool ArticlePacer::wait(const CancelToken& cancel) {
    TimePoint now, turn;
    {
        std::lock_guard lock(mutex_);
        now = clock_.now();
        if (resting(now)) return false;
        turn = lastTurn_ ? std::max(now, after(*lastTurn_, spacing)) : now;
        lastTurn_ = turn;
    }
    if (turn > now) sleeper_.sleep(std::chrono::duration_cast<Seconds>(turn - now), cancel);
    std::lock_guard lock(mutex_);
    return !resting(clock_.now());
}

void ArticlePacer::rest() {
    std::lock_guard lock(mutex_);
    restUntil_ = after(clock_.now(), restPeriod);
}

ArticlePacer& ArticlePacer::shared() {
    static ArticlePacer pacer(SystemClock::shared(), RealSleeper::shared());
    return pacer;
}

}  // namespace ondrika
