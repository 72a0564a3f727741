#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/networking/http_client.h"
#include "core/trading/geoblock.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"
#include "ticket_printers.h"

namespace ondrika {
namespace {

using Geoblock::Status;
using testing::FakeHTTPServer;
using testing::FakeReply;

TEST(Geoblock, ReadsTheLocationReplyIntoAStatus) {
    struct Case {
        const char* name;
        const char* body;
        Status expected;
    };
    const Case cases[] = {
        {"allowed keeps the country, not the region", R"({"blocked":false,"country":"DE","region":"BY"})",
         Status::allowed("DE")},
        {"allowed with nothing else", R"({"blocked":false})", Status::allowed("")},
        {"blocked region of a country", R"({"blocked":true,"ip":"203.0.113.42","country":"CA","region":"ON"})",
         Status::blocked("CA-ON")},
        {"a region repeating the country", R"({"blocked":true,"country":"GB","region":"GB"})", Status::blocked("GB")},
        {"blocked without a region", R"({"blocked":true,"country":"IR","region":""})", Status::blocked("IR")},
        {"blocked without country and region", R"({"blocked":true})", Status::blocked("")},
        {"a country that is not text", R"({"blocked":true,"country":7,"region":"NY"})", Status::blocked("-NY")},
        {"a region that is not text", R"({"blocked":true,"country":"US","region":null})", Status::blocked("US")},
        {"blocked as a word", R"({"blocked":"yes"})", Status::unknown()},
        {"blocked as a number", R"({"blocked":1,"country":"US"})", Status::unknown()},
        {"no blocked member", R"({"country":"US","region":"NY"})", Status::unknown()},
        {"an array", R"([{"blocked":false}])", Status::unknown()},
        {"not JSON", "<html>Access denied</html>", Status::unknown()},
        {"empty", "", Status::unknown()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Geoblock::parse(c.body), c.expected);
    }
}

TEST(Geoblock, TellsCloseOnlyPlacesFromFullyBlockedAndUnlistedOnes) {
    struct Case {
        const char* code;
        bool closeOnly;
    };
    const Case cases[] = {
        {"CA-ON", true},  {"ca-qc", true},  {"CA-NS", false}, {"CA", false},   // listed regions only
        {"US", true},     {"us", true},     {"US-NY", true},  {"US-TX", true}, // any region of a country
        {"GB", true},     {"de-by", true},  {"KR", true},
        {"IR", false},    {"ir", false},    {"KP-01", false},                  // fully blocked countries
        {"UA", false},    {"UA-43", false}, {"UA-30", false}, {"ua-14", false}, // all of Ukraine
        {"", false},      {"-", false},     {"--", false},    {"-us", true},   // empty pieces skipped
        {"CH", false},    {"ZZ-GB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Geoblock::closeOnly(c.code), c.closeOnly);
    }
    EXPECT_EQ(Geoblock::fullyBlocked().size(), 7u);
    EXPECT_EQ(Geoblock::closeOnlyPlaces().size(), 43u);
    for (const std::string& code : Geoblock::closeOnlyPlaces()) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(Geoblock::closeOnly(code));
        EXPECT_FALSE(Geoblock::fullyBlocked().contains(code));
    }
}

TEST(Geoblock, CheckAsksTheWebsiteOnceAndReadsOnlyAnAnswerOf200) {
    Endpoints endpoints;
    endpoints.polymarketWeb = "https://web.example";
    const std::string allowedBody = R"({"blocked":false,"country":"NO","region":"03"})";
    struct Case {
        const char* name;
        int status;
        std::string body;
        Status expected;
    };
    const Case cases[] = {
        {"200", 200, allowedBody, Status::allowed("NO")},
        {"403 with a readable body", 403, allowedBody, Status::unknown()},
        {"500", 500, "", Status::unknown()},
        {"201", 201, allowedBody, Status::unknown()},
        {"200 that is not the reply", 200, "<html></html>", Status::unknown()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        const Status status = Geoblock::check(
            [&](const std::string& url) {
                asked.push_back(url);
                return HTTPResponse{c.status, c.body};
            },
            endpoints);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(asked, std::vector<std::string>{"https://web.example/api/geoblock"});
    }
}

TEST(Geoblock, AFailedFetchIsUnknownButCancellationPassesThrough) {
    EXPECT_EQ(Geoblock::check([](const std::string&) -> HTTPResponse {
                  throw TransportError(TransportError::Kind::timedOut, "The request timed out.");
              }),
              Status::unknown());
    EXPECT_EQ(Geoblock::check([](const std::string&) -> HTTPResponse { throw std::runtime_error("boom"); }),
              Status::unknown());
    EXPECT_THROW(Geoblock::check([](const std::string&) -> HTTPResponse { throw Cancelled(); }), Cancelled);
}

TEST(Geoblock, ChecksOverHTTPWithOneRequestAndNoRetry) {
    FakeHTTPServer server;
    Endpoints endpoints;
    endpoints.polymarketWeb = server.baseURL();
    const Geoblock::Fetch fetch = Geoblock::httpFetch(HTTPClient());

    server.enqueue("/api/geoblock", FakeReply::json(testing::fixtureText("polymarket/geoblock_blocked.json")));
    EXPECT_EQ(Geoblock::check(fetch, endpoints), Status::blocked("US-NY"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/api/geoblock");

    server.resetRecords();
    server.enqueue("/api/geoblock", FakeReply::json("{}", 503));
    EXPECT_EQ(Geoblock::check(fetch, endpoints), Status::unknown());
    EXPECT_EQ(server.requestCount(), 1u);

    // A reply far larger than the answer can be is stopped, not read.
    server.enqueue("/api/geoblock",
                   FakeReply::json(R"({"blocked":false,"country":"DE","pad":")" + std::string(200'000, 'x') + "\"}"));
    EXPECT_EQ(Geoblock::check(fetch, endpoints), Status::unknown());
}

}  // namespace
}  // namespace ondrika
