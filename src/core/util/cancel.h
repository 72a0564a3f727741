#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/util/error.h"

namespace ondrika {

// Thrown when work stops because its caller cancelled it. Never retried or wrapped.
class Cancelled : public Error {
public:
    Cancelled() : Error("Cancelled") {}
};

// A shared cancellation flag. Copies share one state; a child is cancelled with its parent
// (but cancelling a child leaves the parent alone), which is how sibling tasks stop together.
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;
    void throwIfCancelled() const;

    // A token cancelled when this one is, or on its own.
    CancelToken child() const;

    // Waits up to `duration`; returns false at once if the token is or becomes cancelled.
    bool waitFor(std::chrono::nanoseconds duration) const;

    // Runs `callback` once when the token is cancelled (at once if it already is), until the
    // returned registration is destroyed. The callback runs on the cancelling thread.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&&) noexcept = default;
        Registration& operator=(Registration&& other) noexcept;
        // Once this returns the callback will not start, and has finished if it was running on
        // another thread.
        ~Registration();

    private:
        friend class CancelToken;
        struct State;
        void release() noexcept;
        std::shared_ptr<State> state_;
    };
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace ondrika
