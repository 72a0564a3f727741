// The client limits that reading pages found outside relies on: a whole-transfer limit, public
// addresses only, and nothing kept between requests.
#include <gtest/gtest.h>

#include <chrono>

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

class HTTPClientLimitsTest : public ::testing::Test {
protected:
    HTTPClient client(HTTPClient::Options options = {}) const {
        options.sleeper = sleeper;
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

TEST_F(HTTPClientLimitsTest, AReplyThatKeepsTricklingStopsAtTheWholeTransferLimit) {
    FakeReply trickling = FakeReply::text(std::string(200, 'x'));  // a byte every 20 ms: 4 s in all
    trickling.pacing = 20ms;
    trickling.contentType = "application/octet-stream";  // left uncompressed, so it really trickles
    server.setReply("/trickle", trickling);
    HTTPClient::Options options;
    options.totalTimeout = 0.3s;
    HTTPRequest request = get("/trickle");
    request.idleTimeout = 2s;
    for (const bool readingPath : {false, true}) {
        SCOPED_TRACE(readingPath ? "data" : "send");
        const auto error = thrown<TransportError>([&] {
            if (readingPath) client(options).data(request.url);
            else client(options).send(request);
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, TransportError::Kind::timedOut);
    }
}

TEST_F(HTTPClientLimitsTest, PublicAddressesOnlyRefusesThisComputerUnlessItsOriginIsAllowed) {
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
        HTTPRequest request = get(c.path);
        request.crossOriginRedirects = true;  // as pages found outside are read
        if (!c.refused) {
            EXPECT_EQ(client(c.options).send(request).body, "page");
        } else {
            const auto error = thrown<TransportError>([&] { client(c.options).send(request); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, TransportError::Kind::refusedAddress);
            EXPECT_FALSE(error->isTransient());
        }
        EXPECT_EQ(server.requestCount(), c.requestsAtServer);
    }
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST_F(HTTPClientLimitsTest, ARefusedAddressIsNotRetriedByTheReadingPath) {
    HTTPClient::Options strict;
    strict.publicAddressesOnly = true;
    const auto error = thrown<TransportError>([&] { client(strict).data(server.baseURL() + "/x"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, TransportError::Kind::refusedAddress);
    EXPECT_TRUE(sleeper.pauses().empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HTTPClientLimitsTest, AConnectionOpenedBeforeIsNeverReusedPastTheCheck) {
    // A kept-alive connection to the allowed origin must not carry a request that the rule refuses
    // (and one opened by an unchecked client must not carry a checked request).
    server.setReply("/page", FakeReply::text("page"));
    client().data(server.baseURL() + "/page");
    HTTPClient::Options allowing;
    allowing.publicAddressesOnly = true;
    allowing.allowedLocalOrigins = {server.baseURL()};
    const HTTPClient checked = client(allowing);
    server.resetRecords();
    EXPECT_EQ(checked.send(get("/page")).body, "page");
    EXPECT_EQ(checked.send(get("/page")).body, "page");
    EXPECT_EQ(server.connectionCount(), 2u);
}

TEST_F(HTTPClientLimitsTest, CookiesAreNeitherKeptNorSent) {
    FakeReply setting = FakeReply::redirect("/next");
    setting.headers["Set-Cookie"] = "session=abc; Path=/";
    server.setReply("/first", setting);
    server.setReply("/next", FakeReply::text("ok"));
    HTTPRequest first = get("/first");
    first.freshConnection = true;
    HTTPRequest next = get("/next");
    next.freshConnection = true;
    EXPECT_EQ(client().send(first).body, "ok");
    EXPECT_EQ(client().send(next).body, "ok");
    EXPECT_EQ(client().data(server.baseURL() + "/first"), "ok");
    for (const auto& request : server.requests()) {
        SCOPED_TRACE(request.path);
        EXPECT_EQ(request.headers.count("cookie"), 0u);
    }
    EXPECT_EQ(server.requestCount(), 5u);
}

}  // namespace
}  // namespace ondrika
