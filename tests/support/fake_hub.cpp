#include "support/fake_hub.h"

namespace ondrika::testing {

FakeReply octets(std::string bytes, int status) {
    FakeReply reply = FakeReply::text(std::move(bytes), status);
    reply.contentType = "application/octet-stream";
    return reply;
}

FakeHub::FakeHub(FakeHTTPServer& server, std::string path) : server_(server), path_(std::move(path)) {
    server_.setHandler(path_, [this](const RecordedRequest& request) { return answer(request); });
}

std::string FakeHub::url() const { return server_.baseURL() + path_; }

std::vector<RecordedRequest> FakeHub::requests() const { return server_.requests(path_); }

FakeReply FakeHub::answer(const RecordedRequest& request) const {
    if (!file) return FakeReply::text("Entry not found", 404);
    const std::string& bytes = *file;
    const auto size = static_cast<std::int64_t>(bytes.size());
    const auto range = request.headers.find("range");
    const bool ranged = range != request.headers.end() && !ignoreRanges;
    const std::int64_t from = ranged ? std::stoll(range->second.substr(6)) : 0;
    if (ranged && from >= size) {
        FakeReply refused = FakeReply::text("", 416);
        refused.headers["Content-Range"] = "bytes */" + std::to_string(size);
        return refused;
    }
    std::string body = bytes.substr(static_cast<std::size_t>(from));
    if (endAfter && static_cast<std::int64_t>(body.size()) > *endAfter) body.resize(static_cast<std::size_t>(*endAfter));
    const auto sent = static_cast<std::int64_t>(body.size());
    FakeReply reply = octets(std::move(body), ranged ? 206 : 200);
    reply.pacing = pacing;
    if (ranged) {
        reply.headers["Content-Range"] = "bytes " + std::to_string(from + startShift) + "-" +
                                         std::to_string(from + sent - 1) + "/" + std::to_string(size);
    }
    return reply;
}

}  // namespace ondrika::testing
