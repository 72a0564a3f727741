#include "core/util/cancel.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace ondrika {

struct CancelToken::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    std::uint64_t nextID = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
    std::vector<Registration> parentLinks;

    void cancel() {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> toRun;
        {
            std::lock_guard lock(mutex);
            if (cancelled) return;
            cancelled = true;
            toRun.swap(callbacks);
        }
        changed.notify_all();
        for (auto& entry : toRun) entry.second();
    }
};

struct CancelToken::Registration::State {
    std::weak_ptr<CancelToken::State> token;
    std::uint64_t id = 0;
};

CancelToken::Registration::~Registration() {
    if (!state_) return;
    if (auto token = state_->token.lock()) {
        std::lock_guard lock(token->mutex);
        auto& list = token->callbacks;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const auto& entry) { return entry.first == state_->id; }),
                   list.end());
    }
}

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() const { state_->cancel(); }

bool CancelToken::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void CancelToken::throwIfCancelled() const {
    if (isCancelled()) throw Cancelled();
}

CancelToken CancelToken::child() const {
    CancelToken result;
    std::weak_ptr<State> weakChild = result.state_;
    auto link = onCancel([weakChild] {
        if (auto child = weakChild.lock()) child->cancel();
    });
    // The child keeps the link alive; the parent keeps only a weak path to the child.
    std::lock_guard lock(result.state_->mutex);
    result.state_->parentLinks.push_back(std::move(link));
    return result;
}

bool CancelToken::waitFor(std::chrono::nanoseconds duration) const {
    std::unique_lock lock(state_->mutex);
    const bool cancelled = state_->changed.wait_for(lock, duration, [&] { return state_->cancelled; });
    return !cancelled;
}

CancelToken::Registration CancelToken::onCancel(std::function<void()> callback) const {
    Registration registration;
    {
        std::unique_lock lock(state_->mutex);
        if (!state_->cancelled) {
            registration.state_ = std::make_shared<Registration::State>();
            registration.state_->token = state_;
            registration.state_->id = state_->nextID++;
            state_->callbacks.emplace_back(registration.state_->id, std::move(callback));
            return registration;
        }
    }
    callback();
    return registration;
}

}  // namespace ondrika
