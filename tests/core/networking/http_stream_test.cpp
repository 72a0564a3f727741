#include <gtest/gtest.h>

#include <mutex>

#include "core/networking/http_client.h"
#include "support/fake_http_server.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using namespace std::chrono_literals;

// Keeps what a streamed reply brought, in order.
class Collector final : public HTTPStreamReceiver {
public:
    void response(int status, const Headers& headers) override {
        events.push_back("response " + std::to_string(status));
        this->headers = headers;
        if (failOnResponse) throw std::runtime_error("refused at the response");
    }
    void data(std::string_view bytes) override {
        if (events.empty() || events.back() != "data") events.push_back("data");
        body.append(bytes);
        if (failAfter && body.size() >= failAfter) throw std::runtime_error("refused at byte " + std::to_string(body.size()));
        if (onData) onData();
    }
    std::vector<std::string> events;
    Headers headers;
    std::string body;
    bool failOnResponse = false;
    std::size_t failAfter = 0;
    std::function<void()> onData;
};

FakeReply octets(std::string body, int status = 200) {
    FakeReply reply = FakeReply::text(std::move(body), status);
    reply.contentType = "application/octet-stream";
    return reply;
}

class HTTPStreamTest : public ::testing::Test {
protected:
    HTTPRequest request(const std::string& path) const {
        HTTPRequest request;
        request.url = server.baseURL() + path;
        return request;
    }
    FakeHTTPServer server;
};

TEST_F(HTTPStreamTest, TheStatusAndHeadersComeFirstThenTheBytesInOrder) {
    std::string body(3 << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
    FakeReply reply = octets(body, 206);
    reply.headers["Content-Range"] = "bytes 0-3145727/9000000";
    reply.headers["X-Mixed-Case"] = "kept";
    server.setReply("/file", reply);

    Collector collector;
    HTTPRequest asked = request("/file");
    asked.headers["Range"] = "bytes=0-";
    // A client whose body limit is far below the file: a stream is not held, so no limit applies.
    EXPECT_EQ(HTTPClient().withMaxBodyBytes(1024).stream(asked, collector), 206);
    EXPECT_EQ(collector.events, (std::vector<std::string>{"response 206", "data"}));
    EXPECT_TRUE(collector.body == body);
    EXPECT_EQ(collector.headers.at("content-range"), "bytes 0-3145727/9000000");
    EXPECT_EQ(collector.headers.at("x-mixed-case"), "kept");
    EXPECT_EQ(server.requests("/file").at(0).headers.at("range"), "bytes=0-");
}

TEST_F(HTTPStreamTest, RedirectsAreFollowedAndOnlyTheLastReplyIsSeen) {
    FakeReply moved = FakeReply::redirect(server.baseURL() + "/cdn/file");
    moved.body = "this body of the redirect is never handed on";
    moved.headers["X-Hop"] = "first";
    server.setReply("/file", moved);
    server.setReply("/cdn/file", octets("the file"));
    Collector collector;
    EXPECT_EQ(HTTPClient().stream(request("/file"), collector), 200);
    EXPECT_EQ(collector.events, (std::vector<std::string>{"response 200", "data"}));
    EXPECT_EQ(collector.body, "the file");
    EXPECT_FALSE(collector.headers.contains("x-hop"));
    EXPECT_FALSE(collector.headers.contains("location"));
}

TEST_F(HTTPStreamTest, AReplyWithoutABodyIsAnnouncedAtItsEnd) {
    server.setReply("/empty", FakeReply::text("", 416));
    Collector collector;
    EXPECT_EQ(HTTPClient().stream(request("/empty"), collector), 416);
    EXPECT_EQ(collector.events, std::vector<std::string>{"response 416"});
}

TEST_F(HTTPStreamTest, WhatTheReceiverThrowsStopsTheTransferAndReachesTheCaller) {
    server.setReply("/file", octets(std::string(2 << 20, 'x')));
    Collector atResponse;
    atResponse.failOnResponse = true;
    try {
        HTTPClient().stream(request("/file"), atResponse);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "refused at the response");
    }
    EXPECT_TRUE(atResponse.body.empty());

    Collector midway;
    midway.failAfter = 1;
    EXPECT_THROW(HTTPClient().stream(request("/file"), midway), std::runtime_error);
    EXPECT_LT(midway.body.size(), std::size_t{2} << 20);

    server.setReply("/empty", FakeReply::text("", 204));
    Collector empty;
    empty.failOnResponse = true;
    EXPECT_THROW(HTTPClient().stream(request("/empty"), empty), std::runtime_error);
}

TEST_F(HTTPStreamTest, OnlyAStallEndsAStream) {
    // Bytes that trickle in over longer than the client's whole-transfer limit still arrive...
    FakeReply trickle = octets("0123456789");
    trickle.pacing = 30ms;
    server.setReply("/slow", trickle);
    HTTPClient::Options options;
    options.totalTimeout = 0.1s;
    HTTPRequest asked = request("/slow");
    asked.idleTimeout = 1s;
    Collector collector;
    EXPECT_EQ(HTTPClient(options).stream(asked, collector), 200);
    EXPECT_EQ(collector.body, "0123456789");

    // ...while a pause longer than the idle timeout ends it.
    FakeReply stalled = octets("late");
    stalled.delay = 600ms;
    server.setReply("/stalled", stalled);
    HTTPRequest waiting = request("/stalled");
    waiting.idleTimeout = 0.2s;
    Collector nothing;
    try {
        HTTPClient().stream(waiting, nothing);
        ADD_FAILURE() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind, TransportError::Kind::timedOut);
    }
}

TEST_F(HTTPStreamTest, ACancelStopsTheTransferAtOnce) {
    FakeReply trickle = octets(std::string(200, 'x'));
    trickle.pacing = 5ms;
    server.setReply("/slow", trickle);
    CancelToken cancel;
    Collector collector;
    collector.onData = [&] { cancel.cancel(); };
    EXPECT_THROW(HTTPClient().stream(request("/slow"), collector, cancel), Cancelled);
    EXPECT_LT(collector.body.size(), 200u);  // the rest was never waited for
}

}  // namespace
}  // namespace ondrika
