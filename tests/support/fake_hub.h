#pragma once

#include <cstdint>
#include <string>

#include "support/fake_http_server.h"

namespace ondrika::testing {

inline FakeReply octets(std::string bytes, int status) {
    FakeReply reply = FakeReply::text(std::move(bytes), status);
    reply.contentType = "application/octet-stream";
    return reply;
}

// A model hub that serves one file at one path, with open-ended ranges ("bytes=N-") answered by
// 206 and a Content-Range, and a range past the end by 416, unless told to ignore ranges.
class FakeHub {
public:
    explicit FakeHub(FakeHTTPServer& server) {
        server.setHandler("/ggml-org/tiny/resolve/main/tiny.gguf", [this](const RecordedRequest& request) {
            const std::string& bytes = *file;
            const auto size = static_cast<std::int64_t>(bytes.size());
            const auto range = request.headers.find("range");
            if (range == request.headers.end() || ignoreRanges) return octets(bytes, 200);
            const std::int64_t from = std::stoll(range->second.substr(6));
            if (from >= size) {
                FakeReply refused = FakeReply::text("", 416);
                refused.headers["Content-Range"] = "bytes */" + std::to_string(size);
                return refused;
            }
            FakeReply part = octets(bytes.substr(static_cast<std::size_t>(from)), 206);
            part.headers["Content-Range"] = "bytes " + std::to_string(from + startShift) + "-" +
                                            std::to_string(size - 1) + "/" + std::to_string(size);
            return part;
        });
    }
    const std::string* file = nullptr;
    bool ignoreRanges = false;
    std::int64_t startShift = 0;  // a hub that says its part starts elsewhere
};

}  // namespace ondrika::testing
