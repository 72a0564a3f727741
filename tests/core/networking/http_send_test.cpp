#include <gtest/gtest.h>

#include <future>

#include "core/networking/http_client.h"
#include "support/fake_http_server.h"
#include "support/fakes.h"
#include "support/raw_socket_server.h"
#include "support/request_hold.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::FakeSleeper;
using testing::RawSocketServer;
using namespace std::chrono_literals;

class HTTPSendTest : public ::testing::Test {
protected:
    HTTPClient client() const {
        HTTPClient::Options options;
        options.sleeper = sleeper;
        return HTTPClient(options);
    }
    HTTPRequest request(const std::string& method, const std::string& path) const {
        HTTPRequest request;
        request.method = method;
        request.url = server.baseURL() + path;
        return request;
    }

    FakeHTTPServer server;
    FakeSleeper sleeper;
};

TEST_F(HTTPSendTest, EveryStatusComesBackWithItsBodyAfterOneRequest) {
    for (const int status : {200, 201, 204, 400, 404, 429, 500, 503}) {
        SCOPED_TRACE(status);
        server.resetRecords();
        server.setReply("/s", FakeReply::json(status == 204 ? "" : R"({"status":)" + std::to_string(status) + "}", status));
        const HTTPResponse response = client().send(request("GET", "/s"));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, status == 204 ? "" : R"({"status":)" + std::to_string(status) + "}");
        EXPECT_EQ(server.requestCount(), 1u);
    }
    EXPECT_TRUE(sleeper.pauses().empty());
}

TEST_F(HTTPSendTest, OnlyTheCallersHeadersAndTheBodyBytesGoOut) {
    server.setReply("/order", FakeReply::json("{}"));
    HTTPRequest post = request("POST", "/order");
    post.headers = {{"Content-Type", "application/json"}, {"POLY_API_KEY", "key"}};
    post.body = std::string(R"({"b":1,"a":"é"})") + std::string(1, '\0') + "tail";
    client().send(post);

    const auto seen = server.requests("/order");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, *post.body);
    std::map<std::string, std::string> expected = {{"content-type", "application/json"},
                                                   {"poly_api_key", "key"},
                                                   {"content-length", std::to_string(post.body->size())},
                                                   {"host", "127.0.0.1:" + std::to_string(server.port())}};
    EXPECT_EQ(seen[0].headers, expected);
}

TEST_F(HTTPSendTest, APostWithoutBodyCarriesNoContentTypeOfItsOwn) {
    server.setReply("/auth/api-key", FakeReply::json("{}"));
    client().send(request("POST", "/auth/api-key"));
    const auto seen = server.requests("/auth/api-key");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[0].headers.count("content-type"), 0u);
    EXPECT_EQ(seen[0].headers.count("accept"), 0u);
    EXPECT_EQ(seen[0].headers.count("user-agent"), 0u);
}

TEST_F(HTTPSendTest, OtherMethodsAreSentByName) {
    server.setReply("/thing", FakeReply::json("{}"));
    for (const char* method : {"GET", "PUT", "DELETE", "PATCH"}) {
        SCOPED_TRACE(method);
        server.resetRecords();
        client().send(request(method, "/thing"));
        const auto seen = server.requests("/thing");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, method);
    }
}

TEST_F(HTTPSendTest, BadMethodsHeadersAndAddressesAreRefusedBeforeSending) {
    EXPECT_THROW(client().send(request("get", "/x")), std::invalid_argument);
    EXPECT_THROW(client().send(request("GET /y HTTP/1.1\r\nX:", "/x")), std::invalid_argument);
    HTTPRequest split = request("GET", "/x");
    split.headers = {{"X-Note", "a\r\nInjected: yes"}};
    EXPECT_THROW(client().send(split), std::invalid_argument);
    HTTPRequest ftp;
    ftp.url = "ftp://127.0.0.1/x";
    EXPECT_THROW(client().send(ftp), HTTPError);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HTTPSendTest, ASilentServerTimesOutAfterTheIdleTimeOnceOnly) {
    const auto silent = server.hold("/slow");
    server.setReply("/slow", FakeReply::json("{}"));
    HTTPRequest post = request("POST", "/slow");
    post.body = "{}";
    // The answer never comes; the idle time is long enough that the request surely goes out
    // before it, on a busy machine too (it also bounds the connection).
    post.idleTimeout = Seconds(2);
    try {
        client().send(post);
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind, TransportError::Kind::timedOut);
    }
    // The POST left before the client gave up; a busy server may read it only after that.
    EXPECT_TRUE(silent->waitForKept(1));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(HTTPSendTest, CancellingStopsTheTransferAtOnce) {
    FakeReply slow = FakeReply::json("{}");
    slow.delay = 10s;
    server.setReply("/slow", slow);
    const CancelToken cancel;
    auto call = std::async(std::launch::async, [&] { return client().send(request("GET", "/slow"), cancel); });
    while (server.requestCount() == 0) std::this_thread::sleep_for(1ms);
    cancel.cancel();
    EXPECT_THROW(call.get(), Cancelled);

    const CancelToken already;
    already.cancel();
    EXPECT_THROW(client().send(request("GET", "/slow"), already), Cancelled);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(HTTPSendLostAnswers, EachLostAnswerIsOneRequestAndItsOwnKind) {
    using Kind = TransportError::Kind;
    struct Case {
        const char* name;
        std::string reply;
        Kind kind;
    };
    const Case cases[] = {
        {"connection dropped in the middle of the body", RawSocketServer::droppedMidBody(), Kind::connectionLost},
        {"closed before any byte", "", Kind::connectionLost},
        {"bytes that are not HTTP", RawSocketServer::notHTTP(), Kind::badServerResponse},
        {"a status line followed by a line that is no header", RawSocketServer::brokenHeaders(),
         Kind::cannotParseResponse},
        {"a status that is no number", "HTTP/1.1 abc OK\r\n\r\n", Kind::badServerResponse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocketServer server(c.reply);
        HTTPRequest post;
        post.method = "POST";
        post.url = server.baseURL() + "/order";
        post.body = R"({"order":1})";
        post.freshConnection = true;
        try {
            HTTPClient().send(post);
            ADD_FAILURE() << "no error";
        } catch (const TransportError& error) {
            EXPECT_EQ(error.kind, c.kind) << error.what();
            EXPECT_EQ(error.isTransient(), c.kind == Kind::connectionLost);
        }
        EXPECT_EQ(server.connectionCount(), 1u);
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_NE(server.requests()[0].find(R"({"order":1})"), std::string::npos);
    }
}

TEST(HTTPSendLostAnswers, TheRetriedReadPathDoesNotRetryAnUnreadableReply) {
    FakeSleeper sleeper;
    HTTPClient::Options options;
    options.sleeper = sleeper;
    RawSocketServer server(RawSocketServer::notHTTP());
    EXPECT_THROW(HTTPClient(options).data(server.baseURL() + "/markets"), TransportError);
    EXPECT_EQ(server.connectionCount(), 1u);
    EXPECT_TRUE(sleeper.pauses().empty());
}

}  // namespace
}  // namespace ondrika
