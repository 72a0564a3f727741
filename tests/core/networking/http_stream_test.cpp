#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/networking/http_client.h"
#include "support/fake_http_server.h"
#include "support/spin.h"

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
    // The default idle timeout: no pause between the bytes comes near it, on a busy machine too.
    Collector collector;
    EXPECT_EQ(HTTPClient(options).stream(request("/slow"), collector), 200);
    EXPECT_EQ(collector.body, "0123456789");

    // ...while a pause longer than the idle timeout ends it: the answer never comes, so however
    // late the client looks, its time-out is all it can see.
    server.hold("/stalled");
    server.setReply("/stalled", octets("late"));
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
    trickle.pacing = 50ms;  // 10 s of bytes, cut short when the server stops
    server.setReply("/slow", trickle);
    CancelToken cancel;
    Collector collector;
    collector.onData = [&] { cancel.cancel(); };
    EXPECT_THROW(HTTPClient().stream(request("/slow"), collector, cancel), Cancelled);
    EXPECT_LT(collector.body.size(), 200u);  // the rest was never waited for
}

TEST_F(HTTPStreamTest, AReceiverThatFallsBehindStillGetsEveryByteInOrder) {
    // Far more than the transfer runs ahead of its receiver: the transfer waits and goes on.
    std::string body(16 << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 13 % 253);
    server.setReply("/file", octets(body));
    Collector collector;
    int calls = 0;
    collector.onData = [&] {
        if (++calls % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    EXPECT_EQ(HTTPClient().stream(request("/file"), collector), 200);
    EXPECT_EQ(collector.body.size(), body.size());
    EXPECT_TRUE(collector.body == body);
}

TEST_F(HTTPStreamTest, ASlowReceiverHoldsUpNoOtherTransfer) {
    FakeReply trickle = octets(std::string(200, 'x'));  // 4 s of bytes, cut short below
    trickle.pacing = 20ms;
    server.setReply("/file", trickle);
    server.setReply("/quote", FakeReply::json("{\"price\":\"0.52\"}"));

    // The stream's receiver stays in its first call until twenty small reads on two other threads
    // have all come back. Were it called on the transfer thread, no read could finish meanwhile,
    // and only its time limit would let it go.
    std::promise<void> readsDone;
    const std::shared_future<void> done = readsDone.get_future().share();
    std::atomic<bool> receiving{false};
    bool letGoByTheReads = false;
    Collector receiver;
    receiver.onData = [&] {
        if (receiving.exchange(true)) return;
        letGoByTheReads = done.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    };
    const CancelToken cancel;
    auto stream = std::async(std::launch::async, [&] {
        try {
            HTTPClient().stream(request("/file"), receiver, cancel);
        } catch (const Cancelled&) {
        }
    });
    EXPECT_TRUE(testing::spinUntil([&] { return receiving.load(); }));
    std::vector<std::future<void>> readers;
    for (int thread = 0; thread < 2; ++thread) {
        readers.push_back(std::async(std::launch::async, [&] {
            for (int read = 0; read < 10; ++read) HTTPClient().data(server.baseURL() + "/quote");
        }));
    }
    for (auto& reader : readers) reader.get();
    readsDone.set_value();
    cancel.cancel();
    stream.get();
    EXPECT_TRUE(letGoByTheReads) << "the reads waited for the receiver";
}

}  // namespace
}  // namespace ondrika
