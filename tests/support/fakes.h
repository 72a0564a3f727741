#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "core/storage/keychain.h"
#include "core/util/clock.h"

namespace ondrika::testing {

// A clock that stands still until moved.
class FakeClock final : public Clock {
public:
    explicit FakeClock(TimePoint start = TimePoint{}) : now_(start) {}
    TimePoint now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void set(TimePoint time) {
        std::lock_guard lock(mutex_);
        now_ = time;
    }
    void advance(Seconds by) {
        std::lock_guard lock(mutex_);
        now_ += std::chrono::duration_cast<TimePoint::duration>(by);
    }

private:
    mutable std::mutex mutex_;
    TimePoint now_;
};

// A sleeper that returns at once and records what it was asked to wait. It honours
// cancellation like the real one. `onSleep` (optional) runs inside each pause.
class FakeSleeper final : public Sleeper {
public:
    void sleep(Seconds duration, const CancelToken& cancel) const override {
        cancel.throwIfCancelled();
        {
            std::lock_guard lock(mutex_);
            pauses_.push_back(duration.count());
        }
        if (onSleep) onSleep();
        cancel.throwIfCancelled();
    }
    std::vector<double> pauses() const {
        std::lock_guard lock(mutex_);
        return pauses_;
    }
    std::function<void()> onSleep;

private:
    mutable std::mutex mutex_;
    mutable std::vector<double> pauses_;
};

// Secrets in memory; `failWrites` makes every set, and `failReads` every get, throw as a missing
// keyring would. `loads()` counts the secrets read out (every get), so a test can tell a presence
// check that brings a secret into memory from one that does not.
class InMemoryKeychain final : public SecretStore {
public:
    std::optional<std::string> get(const std::string& account) const override {
        ++loads_;
        if (failReads) throw KeychainError("No system keyring is available");
        std::lock_guard lock(mutex_);
        const auto it = items_.find(account);
        if (it == items_.end()) return std::nullopt;
        return it->second;
    }
    bool exists(const std::string& account) const override {
        if (failReads) return false;
        std::lock_guard lock(mutex_);
        return items_.contains(account);
    }
    void set(const std::string& account, const std::optional<std::string>& value) override {
        std::lock_guard lock(mutex_);
        if (failWrites) throw KeychainError("No system keyring is available");
        if (!value || value->empty()) items_.erase(account);
        else items_[account] = *value;
    }
    int loads() const { return loads_; }
    bool failWrites = false;
    std::atomic<bool> failReads = false;

private:
    mutable std::atomic<int> loads_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> items_;
};

}  // namespace ondrika::testing
