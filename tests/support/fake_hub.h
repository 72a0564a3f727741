#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/fake_http_server.h"

namespace ondrika::testing {

// The reply of a server that hands out file bytes as they are (never compressed).
FakeReply octets(std::string bytes, int status);

// A model hub that serves one file at one path, with open-ended ranges ("bytes=N-") answered by
// 206 and a Content-Range, and a range past the end by 416, unless told to ignore ranges. Set the
// knobs while no transfer runs.
class FakeHub {
public:
    static constexpr const char* tinyPath = "/ggml-org/tiny/resolve/main/tiny.gguf";

    explicit FakeHub(FakeHTTPServer& server, std::string path = tinyPath);
    FakeHub(const FakeHub&) = delete;
    FakeHub& operator=(const FakeHub&) = delete;

    // The file's address on this hub.
    std::string url() const;
    // The requests for the file, in order.
    std::vector<RecordedRequest> requests() const;

    const std::string* file = nullptr;
    bool ignoreRanges = false;
    std::int64_t startShift = 0;  // a hub that says its part starts elsewhere
    // A hub whose replies end early: each sends at most this many bytes of what was asked, and
    // then ends cleanly, as a transfer cut off by the network or a restart leaves it.
    std::optional<std::int64_t> endAfter;
    // More than 0: the bytes go out one at a time, this far apart, so that a transfer is still
    // under way when a test acts on it.
    std::chrono::milliseconds pacing{0};

private:
    FakeReply answer(const RecordedRequest& request) const;

    FakeHTTPServer& server_;
    std::string path_;
};

}  // namespace ondrika::testing
