/*
 * Thins out progress reports; a refused one leaves last_ alone, so reports at 0, 60 and 120 ms
 * pass first and third.
 */
#include "app/state/model_download_pace.h"

namespace ondrika {

bool ModelDownloadPace::admit(std::int64_t received, std::int64_t total, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    const bool due = !last_ || received >= total || now - *last_ >= interval;
    if (due) last_ = now;
    return due;
}

}  // namespace ondrika
