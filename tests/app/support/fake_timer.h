#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include <QtCore/QPointer>

#include "app/state/timer.h"
#include "support/fakes.h"

namespace ondrika::testing {

// The state's timer under a test's control: waits fire only when the test moves time on, so loops
// and delayed work run step by step and no test waits for real. Given a FakeClock, it moves that
// clock too, so what the fired work reads as "now" matches.
class FakeTimer final : public Timer {
public:
    explicit FakeTimer(FakeClock* clock = nullptr) : clock_(clock) {}

    void after(Seconds delay, QObject* context, std::function<void()> callback) override {
        waits_.push_back({elapsed_ + delay, next_++, QPointer<QObject>(context), std::move(callback)});
    }

    // Moves time on by `by`, firing every wait due by then in the order they fall due (equal ones
    // in the order they were asked for), also those that fired work asks for on the way.
    void advance(Seconds by) {
        const Seconds end = elapsed_ + by;
        while (true) {
            auto due = std::min_element(waits_.begin(), waits_.end(), [](const Wait& a, const Wait& b) {
                return a.at < b.at || (a.at == b.at && a.order < b.order);
            });
            if (due == waits_.end() || due->at > end) break;
            Wait wait = std::move(*due);
            waits_.erase(due);
            step(wait.at);
            if (wait.context) wait.callback();
        }
        step(end);
    }

    // Waits not yet fired.
    std::size_t pending() const { return waits_.size(); }

private:
    struct Wait {
        Seconds at;
        std::size_t order;
        QPointer<QObject> context;
        std::function<void()> callback;
    };

    void step(Seconds to) {
        if (clock_ && to > elapsed_) clock_->advance(to - elapsed_);
        elapsed_ = std::max(elapsed_, to);
    }

    FakeClock* clock_;
    Seconds elapsed_{0};
    std::size_t next_ = 0;
    std::vector<Wait> waits_;
};

}  // namespace ondrika::testing
