#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include "support/fake_http_server.h"

namespace ondrika::testing {

// Keeps the requests it matches unanswered until the test releases them: work stays in flight for
// exactly as long as a test needs, however fast or slow the machine is (a fixed delay cannot
// promise that). A held request is recorded by its server before it waits, so the test can see it
// arrive. Everything held is let go when the test releases it or when its server goes away, so a
// client that gave up never keeps a server thread waiting.
class RequestHold {
public:
    using Matcher = std::function<bool(const RecordedRequest&)>;

    // Holds every request `matcher` accepts; without one, every request.
    explicit RequestHold(Matcher matcher = {});

    bool matches(const RecordedRequest& request) const;
    // The server's side: waits until the hold is released (at once when it already is).
    void keep(const RecordedRequest& request);

    // Requests waiting now, and all the hold has kept so far.
    std::size_t waiting() const;
    std::size_t kept() const;
    // Waits until `count` requests have been kept in all; false when `timeout` passes first.
    bool waitForKept(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Lets every waiting request and every later one through.
    void release();
    bool released() const;

private:
    Matcher matcher_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool released_ = false;
    std::size_t waiting_ = 0;
    std::size_t kept_ = 0;
};

}  // namespace ondrika::testing
