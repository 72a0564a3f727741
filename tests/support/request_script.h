#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "support/fake_http_server.h"

namespace ondrika::testing {

// What a fake venue does besides serving its catalogue: rules that answer chosen requests
// otherwise (a failure, a broken body), holds that make chosen requests wait, and the peak of
// requests in flight for each kind of request (`Kind`, the fake's enumeration of endpoints), with
// when each request was handled.
template <class Kind>
class RequestScript {
public:
    using Matcher = std::function<bool(const RecordedRequest&)>;

    // One request as the fake handled it: when its handling started and finished.
    struct Span {
        RecordedRequest request;
        std::chrono::steady_clock::time_point start;
        std::chrono::steady_clock::time_point end;
    };

    ~RequestScript() { stop(); }

    // The first rule whose matcher accepts a request answers it in place of the catalogue.
    void answer(Matcher matcher, FakeReply reply) {
        std::lock_guard lock(mutex_);
        rules_.emplace_back(std::move(matcher), std::move(reply));
    }
    // Requests that match wait this long before they are answered (the first hold that matches).
    void hold(Matcher matcher, std::chrono::milliseconds wait) {
        std::lock_guard lock(mutex_);
        holds_.emplace_back(std::move(matcher), wait);
    }
    // Requests that no hold matches wait this long.
    void holdEvery(std::chrono::milliseconds wait) {
        std::lock_guard lock(mutex_);
        everyHold_ = wait;
    }
    // Requests that match wait until `count` requests of their kind (themselves included) are in
    // flight at once, or `timeout` has passed: a way to see that requests really run together
    // that does not depend on the machine's speed.
    void gate(Matcher matcher, int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::lock_guard lock(mutex_);
        gates_.push_back({std::move(matcher), count, timeout});
    }

    // Answers one request of `kind`: counted in flight while held and answered, by a rule or else
    // by `serve`.
    FakeReply handle(const RecordedRequest& request, Kind kind, const std::function<FakeReply()>& serve) {
        const auto start = std::chrono::steady_clock::now();
        std::chrono::milliseconds wait{0};
        std::optional<FakeReply> ruled;
        {
            std::unique_lock lock(mutex_);
            peak_[kind] = std::max(peak_[kind], ++inFlight_[kind]);
            changed_.notify_all();
            for (const auto& gate : gates_) {
                if (gate.matcher(request)) {
                    changed_.wait_for(lock, gate.timeout,
                                      [&] { return stopped_ || peak_[kind] >= gate.count; });
                    break;
                }
            }
            wait = everyHold_;
            for (const auto& [matcher, held] : holds_) {
                if (matcher(request)) {
                    wait = held;
                    break;
                }
            }
            for (const auto& [matcher, reply] : rules_) {
                if (matcher(request)) {
                    ruled = reply;
                    break;
                }
            }
        }
        if (wait.count() > 0) {
            // Held requests end early when the fake goes away, so a cancelled client never waits on it.
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, wait, [&] { return stopped_; });
        }
        FakeReply reply = ruled ? std::move(*ruled) : serve();
        std::lock_guard lock(mutex_);
        --inFlight_[kind];
        spans_.push_back({kind, Span{request, start, std::chrono::steady_clock::now()}});
        return reply;
    }

    std::vector<Span> spans(Kind kind) const {
        std::lock_guard lock(mutex_);
        std::vector<Span> matching;
        for (const auto& [spanKind, span] : spans_) {
            if (spanKind == kind) matching.push_back(span);
        }
        return matching;
    }

    int peakInFlight(Kind kind) const {
        std::lock_guard lock(mutex_);
        const auto found = peak_.find(kind);
        return found == peak_.end() ? 0 : found->second;
    }
    void resetRecords() {
        std::lock_guard lock(mutex_);
        peak_ = inFlight_;
        spans_.clear();
    }
    // Releases every held request at once; later ones are not held.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

private:
    struct Gate {
        Matcher matcher;
        int count;
        std::chrono::milliseconds timeout;
    };

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a request started, or the fake is stopping
    bool stopped_ = false;
    std::vector<std::pair<Matcher, FakeReply>> rules_;
    std::vector<std::pair<Matcher, std::chrono::milliseconds>> holds_;
    std::chrono::milliseconds everyHold_{0};
    std::vector<Gate> gates_;
    std::map<Kind, int> inFlight_;
    std::map<Kind, int> peak_;
    std::vector<std::pair<Kind, Span>> spans_;
};

}  // namespace ondrika::testing
