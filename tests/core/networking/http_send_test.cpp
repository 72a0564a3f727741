// The never-retried send, and the client limits that article pages rely on.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/networking/http_client.h"
#include "support/fake_http_server.h"
#include "support/fakes.h"
#include "support/thrown.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::FakeSleeper;
using testing::thrown;
using namespace std::chrono_literals;

class HTTPSendTest : public ::testing::Test {
protected:
    HTTPClient client(HTTPClient::Options options = {}) const {
        options.sleeper = &sleeper;
        return HTTPClient(options);
    }
    HTTPRequest get(const std::string& path) const {
        HTTPRequest request;
        request.url = server.baseURL() + path;
        return request;
    }

    FakeHTTPServer server;
    FakeSleeper sleeper;
};

FakeReply trickling(std::string body, std::chrono::milliseconds pacing) {
    FakeReply reply = FakeReply::text(std::move(body));
    reply.pacing = pacing;
    reply.contentType = "application/octet-stream";  // left uncompressed, so it really trickles
    return reply;
}

TEST_F(HTTPSendTest, AnyStatusComesBackWithItsBodyAndNothingIsRetried) {
    for (const int status : {200, 404, 429, 503}) {
        SCOPED_TRACE(status);
        server.resetRecords();
        server.enqueue("/x", FakeReply::text("body " + std::to_string(status), status));
        const HTTPResponse reply = client().send(get("/x"));
        EXPECT_EQ(reply.status, status);
        EXPECT_EQ(reply.body, "body " + std::to_string(status));
        EXPECT_EQ(server.requestCount(), 1u);
    }
    EXPECT_TRUE(sleeper.pauses().empty());
}

TEST_F(HTTPSendTest, TheMethodHeadersAndBodyGoOutAsGiven) {
    server.setReply("/orders", FakeReply::json("{}", 201));
    HTTPRequest request = get("/orders");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "text/html"}};
    request.body = R"({"size":"5"})";
    EXPECT_EQ(client().send(request).status, 201);

    const auto seen = server.requests("/orders");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, R"({"size":"5"})");
    EXPECT_EQ(seen[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(seen[0].headers.at("accept"), "text/html");
    EXPECT_EQ(seen[0].headers.at("user-agent"), "Ondrika/1.0 (macOS)");
}

TEST_F(HTTPSendTest, AStalledReplyTimesOutAfterTheRequestsOwnIdleTime) {
    FakeReply slow = FakeReply::text("late");
    slow.delay = 10s;  // cut short when the server stops
    server.setReply("/slow", slow);
    HTTPRequest request = get("/slow");
    request.idleTimeout = 0.2s;
    const auto error = thrown<TransportError>([&] { client().send(request); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, TransportError::Kind::timedOut);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(HTTPSendTest, CancellingWakesTheTransfer) {
    FakeReply slow = FakeReply::text("late");
    slow.delay = 10s;
    server.setReply("/slow", slow);
    CancelToken cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(50ms);
        cancel.cancel();
    });
    EXPECT_THROW(client().send(get("/slow"), cancel), Cancelled);
    canceller.join();
}

TEST_F(HTTPSendTest, AReplyThatKeepsTricklingStopsAtTheWholeTransferLimit) {
    server.setReply("/trickle", trickling(std::string(200, 'x'), 20ms));  // 4 s in all
    HTTPClient::Options options;
    options.idleTimeout = 2s;
    options.totalTimeout = 0.3s;
    const auto error = thrown<TransportError>([&] { client(options).send(get("/trickle")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, TransportError::Kind::timedOut);
}

TEST_F(HTTPSendTest, ABodyPastTheCapIsRefusedAsABadServerResponse) {
    constexpr std::size_t cap = 1000;
    struct Case {
        const char* name;
        FakeReply reply;
        bool refused;
    };
    FakeReply plain = FakeReply::text(std::string(cap, 'a'));
    plain.contentType = "application/octet-stream";  // sent as it is, with its length
    FakeReply over = plain;
    over.body += 'a';
    const Case cases[] = {
        {"exactly the cap", plain, false},
        {"one byte over, length declared", over, true},
        {"compressed on the wire, over once decoded", FakeReply::html(std::string(cap + 1, 'a')), true},
        {"compressed and within the cap", FakeReply::html(std::string(cap, 'a')), false},
        {"sent in pieces without a length", trickling(std::string(cap + 1, 'a'), 0ms), true},
    };
    HTTPClient::Options options;
    options.maxBodyBytes = cap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue("/page", c.reply);
        if (!c.refused) {
            EXPECT_EQ(client(options).send(get("/page")).body.size(), cap);
            continue;
        }
        const auto error = thrown<TransportError>([&] { client(options).send(get("/page")); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, TransportError::Kind::badServerResponse);
        EXPECT_FALSE(error->isTransient());
    }
}

TEST_F(HTTPSendTest, TheCapStopsTheTransferInsteadOfWaitingForTheWholeBody) {
    // 5,000 bytes at 2 ms each would take 10 s; the cap of 8 bytes is passed after a few ms.
    server.setReply("/endless", trickling(std::string(5000, 'x'), 2ms));
    HTTPClient::Options options;
    options.maxBodyBytes = 8;
    const auto started = std::chrono::steady_clock::now();
    const auto error = thrown<TransportError>([&] { client(options).send(get("/endless")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, TransportError::Kind::badServerResponse);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(HTTPSendTest, PublicAddressesOnlyRefusesThisComputerUnlessItsOriginIsAllowed) {
    FakeHTTPServer other;
    other.setReply("/secret", FakeReply::text("local service"));
    server.setReply("/page", FakeReply::text("page"));
    server.setReply("/to-other", FakeReply::redirect(other.baseURL() + "/secret"));
    server.setReply("/to-localhost",
                    FakeReply::redirect("http://localhost:" + std::to_string(other.port()) + "/secret"));

    HTTPClient::Options strict;
    strict.publicAddressesOnly = true;
    HTTPClient::Options allowing = strict;
    allowing.allowedLocalOrigins = {server.baseURL()};
    struct Case {
        const char* name;
        const HTTPClient::Options& options;
        std::string path;
        bool refused;
        std::size_t requestsAtServer;
    };
    const Case cases[] = {
        {"loopback is refused before anything is sent", strict, "/page", true, 0},
        {"the allowed origin is read", allowing, "/page", false, 1},
        {"a redirect to another loopback port is refused", allowing, "/to-other", true, 1},
        {"a redirect to a name that resolves to loopback is refused", allowing, "/to-localhost", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.resetRecords();
        if (!c.refused) {
            EXPECT_EQ(client(c.options).send(get(c.path)).body, "page");
        } else {
            const auto error = thrown<TransportError>([&] { client(c.options).send(get(c.path)); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, TransportError::Kind::refusedAddress);
            EXPECT_FALSE(error->isTransient());
        }
        EXPECT_EQ(server.requestCount(), c.requestsAtServer);
    }
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST_F(HTTPSendTest, ARefusedAddressIsNotRetriedByTheReadingPath) {
    HTTPClient::Options strict;
    strict.publicAddressesOnly = true;
    const auto error = thrown<TransportError>([&] { client(strict).data(server.baseURL() + "/x"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, TransportError::Kind::refusedAddress);
    EXPECT_TRUE(sleeper.pauses().empty());
}

TEST_F(HTTPSendTest, CookiesAreNeitherKeptNorSent) {
    FakeReply setting = FakeReply::redirect("/next");
    setting.headers["Set-Cookie"] = "session=abc; Path=/";
    server.setReply("/first", setting);
    server.setReply("/next", FakeReply::text("ok"));
    HTTPClient::Options options;
    options.ephemeral = true;
    const HTTPClient reader = client(options);
    EXPECT_EQ(reader.send(get("/first")).body, "ok");
    EXPECT_EQ(reader.send(get("/next")).body, "ok");
    for (const auto& request : server.requests()) {
        SCOPED_TRACE(request.path);
        EXPECT_EQ(request.headers.count("cookie"), 0u);
    }
    EXPECT_EQ(server.requestCount(), 3u);
}

}  // namespace
}  // namespace ondrika
