#include "support/request_hold.h"

namespace ondrika::testing {

RequestHold::RequestHold(Matcher matcher) : matcher_(std::move(matcher)) {}

bool RequestHold::matches(const RecordedRequest& request) const { return !matcher_ || matcher_(request); }

void RequestHold::keep(const RecordedRequest&) {
    std::unique_lock lock(mutex_);
    if (released_) return;
    ++kept_;
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    --waiting_;
    changed_.notify_all();
}

std::size_t RequestHold::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::size_t RequestHold::kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

bool RequestHold::waitForKept(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return kept_ >= count; });
}

void RequestHold::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

bool RequestHold::released() const {
    std::lock_guard lock(mutex_);
    return released_;
}

}  // namespace ondrika::testing
