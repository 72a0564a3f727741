#include "core/util/cancel.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ondrika {

struct CancelToken::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    std::uint64_t nextID = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
    // The callback being run by `cancel()` (0 for none) and the thread running it, so that a
    // registration going away can wait for its callback to finish.
    std::uint64_t runningID = 0;
    std::thread::id runningThread;
    // A child holds its parent: a token between a root and a descendant may be dropped while the
    // descendant lives on, and the root's cancel must still reach it through the chain.
    std::shared_ptr<State> parent;
    std::vector<Registration> parentLinks;

    void cancel() {
        std::unique_lock lock(mutex);
        if (cancelled) return;
        cancelled = true;
        changed.notify_all();
        // Callbacks run one at a time outside the lock; one removed meanwhile is skipped.
        while (!callbacks.empty()) {
            auto entry = std::move(callbacks.front());
            callbacks.erase(callbacks.begin());
            runningID = entry.first;
            runningThread = std::this_thread::get_id();
            lock.unlock();
            try {
                entry.second();
            } catch (...) {
                // A callback must not stop the others from running.
            }
            entry.second = nullptr;  // drop what it captured before saying it is done
            lock.lock();
            runningID = 0;
            changed.notify_all();
        }
    }
};

struct CancelToken::Registration::State {
    std::weak_ptr<CancelToken::State> token;
    std::uint64_t id = 0;
};

void CancelToken::Registration::release() noexcept {
    if (!state_) return;
    if (auto token = state_->token.lock()) {
        std::unique_lock lock(token->mutex);
        auto& list = token->callbacks;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const auto& entry) { return entry.first == state_->id; }),
                   list.end());
        // Wait out a callback in flight on another thread; on this thread it is the callback
        // itself that is dropping its registration.
        token->changed.wait(lock, [&] {
            return token->runningID != state_->id || token->runningThread == std::this_thread::get_id();
        });
    }
    state_.reset();
}

CancelToken::Registration& CancelToken::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

CancelToken::Registration::~Registration() { release(); }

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
    // The child keeps the link and its parent alive; the parent keeps only a weak path to the child.
    std::lock_guard lock(result.state_->mutex);
    result.state_->parent = state_;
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
