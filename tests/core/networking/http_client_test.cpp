#include "core/networking/http_client.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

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

// The idle timeout of the tests that mean a time-out. A reply they mean to come at once must come
// within it from a loopback server, even on a machine kept busy by other programs, where a thread
// may wait tenths of a second for a core; the time-outs they mean come from replies held back.
constexpr Seconds kIdleTimeout{2};

FakeReply slowReply(std::string body) {
    FakeReply reply = FakeReply::text(std::move(body));
    reply.delay = 10s;  // cut short when the server stops
    return reply;
}

// A reply whose body arrives a byte at a time, each `pacing` after the last.
FakeReply tricklingReply(std::string body, std::chrono::milliseconds pacing = 60ms) {
    FakeReply reply = FakeReply::text(std::move(body));
    reply.pacing = pacing;
    reply.contentType = "application/octet-stream";  // text would be compressed and sent in one piece
    return reply;
}

// A reply that outlasts kIdleTimeout while each of its bytes comes well within it.
FakeReply outlastingReply() {
    return tricklingReply("steady", std::chrono::duration_cast<std::chrono::milliseconds>(kIdleTimeout / 5));
}

FakeReply redirectTo(const std::string& location, int status = 302) {
    FakeReply reply = FakeReply::text("", status);
    reply.headers["Location"] = location;
    return reply;
}

// Where server handlers wait until the test lets them go (at most ten seconds). Handlers hold
// it by shared pointer, so it outlives a test body that ends while one is still waiting.
class Gate {
public:
    // Waits until the gate is opened, or until `opensAt` requests have arrived.
    void pass(int opensAt = 0) {
        std::unique_lock lock(mutex_);
        ++arrived_;
        if (opensAt > 0 && arrived_ >= opensAt) open_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, 10s, [&] { return open_; });
        ++passed_;
    }
    bool awaitArrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return arrived_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int passed() const {
        std::lock_guard lock(mutex_);
        return passed_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    int passed_ = 0;
    bool open_ = false;
};

class HTTPClientTest : public ::testing::Test {
protected:
    HTTPClient client(Seconds idleTimeout = Seconds(20)) const {
        HTTPClient::Options options;
        options.idleTimeout = idleTimeout;
        options.sleeper = sleeper;
        return HTTPClient(options);
    }
    std::string url(const std::string& path) const { return server.baseURL() + path; }

    FakeHTTPServer server;
    FakeSleeper sleeper;
};

TEST(HTTPClientQuery, ItemsAreSortedEncodedAndFollowTheAddressOwnItems) {
    struct Case {
        const char* name;
        const char* address;
        QueryItems query;
        const char* expected;
    };
    const Case cases[] = {
        {"all absent leaves the address unchanged", "http://h/p?a=1", {{"x", std::nullopt}}, "http://h/p?a=1"},
        {"all absent keeps a bare question mark", "http://h/p?", {{"x", std::nullopt}}, "http://h/p?"},
        {"no items at all", "http://h/p", {}, "http://h/p"},
        {"absent items are dropped, the rest sorted by name",
         "http://h/markets",
         {{"limit", "100"}, {"closed", "true"}, {"tag", std::nullopt}},
         "http://h/markets?closed=true&limit=100"},
        {"items follow the address's own", "http://h/p?a=1", {{"b", "2"}}, "http://h/p?a=1&b=2"},
        {"sorted by name", "http://h/p", {{"z", "1"}, {"a", "2"}}, "http://h/p?a=2&z=1"},
        {"a name in both the address and the query is sent twice", "http://h/p?a=1", {{"a", "2"}},
         "http://h/p?a=1&a=2"},
        {"an empty value is sent with its equals sign", "http://h/p", {{"name", ""}}, "http://h/p?name="},
        {"repeated names keep their order", "http://h/p",
         {{"id", "3"}, {"b", "x"}, {"id", "1"}, {"id", "2"}}, "http://h/p?b=x&id=3&id=1&id=2"},
        {"reserved characters are encoded", "http://h/p", {{"q", "a&b=c/d e+f?#"}},
         "http://h/p?q=a%26b%3Dc%2Fd%20e%2Bf%3F%23"},
        {"names are encoded too", "http://h/p", {{"a b&", "1"}}, "http://h/p?a%20b%26=1"},
        {"UTF-8 is encoded byte by byte", "http://h/p", {{"q", "café ✓"}}, "http://h/p?q=caf%C3%A9%20%E2%9C%93"},
        {"a bare question mark takes the items", "http://h/p?", {{"b", "2"}}, "http://h/p?b=2"},
        {"the fragment stays after the query", "http://h/p#top", {{"a", "1"}}, "http://h/p?a=1#top"},
        {"an upper-case scheme is accepted", "HTTP://h/p", {{"a", "1"}}, "HTTP://h/p?a=1"},
        {"a trailing ampersand takes no second one", "http://h/p?a=1&", {{"b", "2"}}, "http://h/p?a=1&b=2"},
        {"the address's own escapes are kept as given", "http://h/p?x=%2f", {{"y", "/"}}, "http://h/p?x=%2f&y=%2F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HTTPClient::buildURL(c.address, c.query), c.expected);
    }
}

TEST_F(HTTPClientTest, TheServerReceivesTheItemsInOrderAndDecodable) {
    server.setReply("/p", FakeReply::json("[]"));
    client().data(url("/p?a=1"), {{"u", "café"}, {"a", "2"}, {"q", "a&b=c/d e"}, {"gone", std::nullopt}});

    const auto requests = server.requests("/p");
    ASSERT_EQ(requests.size(), 1u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "1"}, {"a", "2"}, {"q", "a&b=c/d e"}, {"u", "café"}};
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query, expected);
}

TEST_F(HTTPClientTest, UnusableAddressesThrowInvalidURLAndSendNothing) {
    const std::string port = std::to_string(server.port());
    const std::string addresses[] = {
        "",
        "not a url",
        "http://",
        "http://exa mple.com/",
        "127.0.0.1:" + port + "/p",
        "file:///etc/passwd",
        "ftp://127.0.0.1:" + port + "/p",
        "gopher://127.0.0.1:" + port + "/",
        "mailto:someone@example.com",
        "http:///127.0.0.1:" + port + "/p",
        "http://127.0.0.1:" + port + "/caf\xC3\xA9",
        "http://127.0.0.1:" + port + "/a|b",
    };
    const QueryItems queries[] = {{}, {{"absent", std::nullopt}}, {{"a", "1"}}};
    for (const auto& address : addresses) {
        for (const auto& query : queries) {
            SCOPED_TRACE(address + " with " + std::to_string(query.size()) + " items");
            const auto error = thrown<HTTPError>([&] { client().data(address, query); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), HTTPError::Kind::invalidURL);
            EXPECT_EQ(error->body(), address);
            EXPECT_EQ(std::string(error->what()), "Invalid URL: " + address);
        }
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(sleeper.pauses().empty());
}

TEST_F(HTTPClientTest, StatusAndTimeoutRetriesShareOneCounter) {
    struct Case {
        const char* name;
        std::vector<FakeReply> replies;
        std::size_t requests;
        std::vector<double> pauses;
        std::optional<std::string> body;                      // returned
        std::optional<std::pair<int, std::string>> badStatus;  // or thrown
        std::optional<TransportError::Kind> transport;         // or thrown
        Seconds idleTimeout = Seconds(20);                     // kIdleTimeout where a time-out is meant
    };
    const Case cases[] = {
        {"404 throws after one request", {FakeReply::text("missing", 404)}, 1, {}, {}, {{404, "missing"}}, {}},
        {"304 is a bad status and not retried", {FakeReply::text("", 304)}, 1, {}, {}, {{304, ""}}, {}},
        {"204 returns its empty body", {FakeReply::text("", 204)}, 1, {}, "", {}, {}},
        {"503 three times sends three requests and throws with the last body",
         {FakeReply::text("one", 503), FakeReply::text("two", 503), FakeReply::text("three", 503)},
         3, {0.6, 1.8}, {}, {{503, "three"}}, {}},
        {"429 then 200 returns the second body after one pause",
         {FakeReply::text("slow down", 429), FakeReply::json("ok")}, 2, {0.6}, "ok", {}, {}},
        {"500, a time-out, then 200 returns the third body",
         {FakeReply::text("oops", 500), slowReply("late"), FakeReply::json("third")}, 3, {0.6, 1.8}, "third", {}, {},
         kIdleTimeout},
        {"a reply that keeps arriving outlasts the idle timeout", {outlastingReply()}, 1, {}, "steady", {}, {},
         kIdleTimeout},
        {"a time-out on the third request is thrown",
         {FakeReply::text("a", 500), FakeReply::text("b", 599), slowReply("late")}, 3, {0.6, 1.8}, {}, {},
         TransportError::Kind::timedOut, kIdleTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHTTPServer fresh;
        FakeSleeper pauses;
        for (const auto& reply : c.replies) fresh.enqueue("/r", reply);
        HTTPClient::Options options;
        options.idleTimeout = c.idleTimeout;
        options.sleeper = pauses;
        const HTTPClient client(options);
        const std::string address = fresh.baseURL() + "/r";

        if (c.body) {
            EXPECT_EQ(client.data(address), *c.body);
        } else if (c.badStatus) {
            const auto error = thrown<HTTPError>([&] { client.data(address); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), HTTPError::Kind::badStatus);
            EXPECT_EQ(error->status(), c.badStatus->first);
            EXPECT_EQ(error->body(), c.badStatus->second);
        } else {
            const auto error = thrown<TransportError>([&] { client.data(address); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, *c.transport);
        }
        EXPECT_EQ(fresh.requestCount(), c.requests);
        EXPECT_EQ(pauses.pauses(), c.pauses);
    }
}

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
public:
    RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind a loopback port");
        }
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(socket_); }
    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

TEST_F(HTTPClientTest, TransportFailuresAreRetriedOnlyWhenTransient) {
    RefusingPort refusing;
    server.setReply("/ftp", redirectTo("ftp://127.0.0.1:" + std::to_string(server.port()) + "/x"));
    server.setReply("/loop", redirectTo("/loop"));
    struct Case {
        const char* name;
        std::string address;
        std::size_t serverRequests;
        std::vector<double> pauses;
        TransportError::Kind kind;
    };
    const Case cases[] = {
        {"a refused connection is tried three times", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/",
         0, {0.6, 1.8}, TransportError::Kind::cannotConnectToHost},
        {"a redirect to another scheme is refused at once", url("/ftp"), 1, {}, TransportError::Kind::other},
        {"a redirect loop ends after ten redirects, not retried", url("/loop"), 11, {},
         TransportError::Kind::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSleeper pauses;
        HTTPClient::Options options;
        options.sleeper = pauses;
        server.resetRecords();
        const auto error = thrown<TransportError>([&] { HTTPClient(options).data(c.address); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind);
        EXPECT_EQ(error->isTransient(), c.kind != TransportError::Kind::other);
        EXPECT_EQ(server.requestCount(), c.serverRequests);
        EXPECT_EQ(pauses.pauses(), c.pauses);
    }
}

TEST_F(HTTPClientTest, CancellingDuringATransferThrowsWithoutWaitingForTheReply) {
    const auto gate = std::make_shared<Gate>();
    server.setHandler("/slow", [gate](const testing::RecordedRequest&) {
        gate->pass();
        return FakeReply::json("too late");
    });
    const CancelToken cancel;
    auto call = std::async(std::launch::async, [&] { return client().data(url("/slow"), {}, {}, cancel); });
    ASSERT_TRUE(gate->awaitArrivals(1));
    cancel.cancel();

    EXPECT_THROW(call.get(), Cancelled);
    EXPECT_EQ(gate->passed(), 0) << "the call waited for the reply";
    gate->open();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(sleeper.pauses().empty());
}

TEST_F(HTTPClientTest, CancellingDuringAPauseThrowsWithoutAnotherRequest) {
    server.enqueue("/r", FakeReply::text("busy", 503));
    server.enqueue("/r", FakeReply::json("ok"));
    const CancelToken cancel;
    sleeper.onSleep = [&] { cancel.cancel(); };

    EXPECT_THROW(client().data(url("/r"), {}, {}, cancel), Cancelled);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(sleeper.pauses(), std::vector<double>{0.6});
}

TEST_F(HTTPClientTest, AnAlreadyCancelledCallSendsNothing) {
    server.setReply("/r", FakeReply::json("ok"));
    const CancelToken cancel;
    cancel.cancel();
    EXPECT_THROW(client().data(url("/r"), {}, {}, cancel), Cancelled);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HTTPClientTest, FixedHeadersGoWithEveryRequestAndCallersMayReplaceThem) {
    struct Case {
        const char* name;
        std::string userAgent;
        Headers headers;
        std::map<std::string, std::string> expected;  // lower-cased name -> value
    };
    const Case cases[] = {
        {"the fixed pair", "Ondrika/1.0 (macOS)", {},
         {{"accept", "application/json"}, {"user-agent", "Ondrika/1.0 (macOS)"}}},
        {"a caller's Accept replaces the fixed one", "Ondrika/1.0 (macOS)", {{"Accept", "application/rss+xml"}},
         {{"accept", "application/rss+xml"}, {"user-agent", "Ondrika/1.0 (macOS)"}}},
        {"names match in any case", "Ondrika/1.0 (macOS)", {{"user-agent", "Other/2"}, {"ACCEPT", "*/*"}},
         {{"accept", "*/*"}, {"user-agent", "Other/2"}}},
        {"other headers are added", "Ondrika/1.0 (macOS)", {{"X-Key", "k1"}},
         {{"accept", "application/json"}, {"user-agent", "Ondrika/1.0 (macOS)"}, {"x-key", "k1"}}},
        {"the user agent comes from the options", "Probe/3", {},
         {{"accept", "application/json"}, {"user-agent", "Probe/3"}}},
    };
    server.setReply("/h", FakeReply::json("{}"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.resetRecords();
        HTTPClient::Options options;
        options.userAgent = c.userAgent;
        HTTPClient(options).data(url("/h"), {}, c.headers);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        for (const auto& [name, value] : c.expected) {
            ASSERT_EQ(requests[0].headers.count(name), 1u) << name;
            EXPECT_EQ(requests[0].headers.at(name), value) << name;
        }
    }
}

TEST_F(HTTPClientTest, AHeaderWithALineBreakIsRefusedBeforeSending) {
    server.setReply("/h", FakeReply::json("{}"));
    const Headers unsafe[] = {{{"X-Key", "k\r\nX-Injected: 1"}}, {{"X-Key\n", "k"}}, {{"X: Y", "k"}}, {{"", "k"}}};
    for (const auto& headers : unsafe) {
        EXPECT_THROW(client().data(url("/h"), {}, headers), std::invalid_argument);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HTTPErrorText, DescriptionShowsTheFirst200CharactersOfTheBody) {
    std::string combining;  // "e" + U+0301: one user-perceived character in three bytes
    for (int i = 0; i < 300; ++i) combining += "e\xCC\x81";
    std::string prefix200;
    for (int i = 0; i < 200; ++i) prefix200 += "e\xCC\x81";
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string description;
    };
    const Case cases[] = {
        {"a 1,000-character body", 500, std::string(1000, 'x'), "HTTP 500: " + std::string(200, 'x')},
        {"a short body whole", 404, "not here", "HTTP 404: not here"},
        {"an empty body", 502, "", "HTTP 502: "},
        {"characters, not bytes or code points", 500, combining, "HTTP 500: " + prefix200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HTTPError error = HTTPError::badStatus(c.status, c.body);
        EXPECT_EQ(std::string(error.what()), c.description);
        EXPECT_EQ(error.body(), c.body);
        EXPECT_EQ(error.status(), c.status);
    }
}

TEST_F(HTTPClientTest, BadStatusBodiesAreReadAsUTF8WithReplacementCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"valid text is kept", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a stray byte", "ok\xFFgo", "ok\xEF\xBF\xBDgo"},
        {"a cut-off sequence at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD"},
        {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue("/bad", FakeReply::text(c.bytes, 400));
        const auto error = thrown<HTTPError>([&] { client().data(url("/bad")); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->body(), c.text);
        EXPECT_EQ(std::string(error->what()), "HTTP 400: " + c.text);
    }
}

TEST_F(HTTPClientTest, RedirectsAreFollowedToTheFinalReply) {
    server.setReply("/old", redirectTo("/middle", 301));
    server.setReply("/middle", redirectTo(url("/new"), 307));
    server.setReply("/new", FakeReply::json("{\"moved\":true}"));

    EXPECT_EQ(client().data(url("/old")), "{\"moved\":true}");
    EXPECT_EQ(server.requests("/new").size(), 1u);
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(HTTPClientTest, ARedirectElsewhereIsFollowedOnlyByAReadThatAsksForIt) {
    FakeHTTPServer other;
    other.setReply("/page", FakeReply::text("elsewhere"));
    const std::string otherHost = other.baseURL().substr(std::string("http://").size());
    server.setReply("/away", redirectTo(other.baseURL() + "/page", 302));
    struct Case {
        const char* name;
        std::string method;
        std::optional<std::string> body;
        bool crossOrigin;
        bool followed;
    };
    const Case cases[] = {
        {"a read by default", "GET", std::nullopt, false, false},
        {"a read that asks for other origins", "GET", std::nullopt, true, true},
        {"a HEAD that asks for other origins", "HEAD", std::nullopt, true, true},
        {"a post, even when it asks", "POST", "{\"order\":1}", true, false},
        {"a delete, even when it asks", "DELETE", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.resetRecords();
        other.resetRecords();
        HTTPRequest request;
        request.method = c.method;
        request.url = url("/away");
        request.body = c.body;
        request.crossOriginRedirects = c.crossOrigin;
        if (c.followed) {
            EXPECT_EQ(client().send(request).status, 200);
            EXPECT_EQ(other.requestCount(), 1u);
        } else {
            const auto error = thrown<TransportError>([&] { client().send(request); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, TransportError::Kind::other);
            EXPECT_EQ(std::string(error->what()),
                      "The reply was a redirect (HTTP 302) to " + otherHost + ", which this request does not follow");
            EXPECT_EQ(other.requestCount(), 0u);
        }
        EXPECT_EQ(server.requestCount(), 1u);
    }

    // The reading path does not try again either.
    server.resetRecords();
    FakeSleeper pauses;
    HTTPClient::Options options;
    options.sleeper = pauses;
    EXPECT_THROW(HTTPClient(options).data(url("/away")), TransportError);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(pauses.pauses().empty());
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST_F(HTTPClientTest, JsonReadsTheBodyOrThrowsDecodeError) {
    server.setReply("/ok", FakeReply::json("{\"a\":[1,2]}"));
    server.setReply("/html", FakeReply::text("<html>"));
    EXPECT_EQ(client().json(url("/ok")).root().toJson(), Json::parse("{\"a\":[1,2]}"));
    EXPECT_THROW(client().json(url("/html")), DecodeError);
    const auto ids = client().decode(url("/ok"), {}, [](JsonView value) { return json::require(value, "a").size(); });
    EXPECT_EQ(ids, 2u);
}

TEST_F(HTTPClientTest, ParallelCallsAreInFlightTogether) {
    constexpr int kCalls = 8;
    // Each reply waits until every call has arrived, so calls that were run one after another
    // would show a peak of one.
    const auto gate = std::make_shared<Gate>();
    server.setHandler("/gate", [gate](const testing::RecordedRequest& request) {
        gate->pass(kCalls);
        return FakeReply::json(request.queryValue("n").value_or(""));
    });
    const HTTPClient shared = client();
    std::vector<std::future<std::string>> calls;
    for (int i = 0; i < kCalls; ++i) {
        calls.push_back(std::async(std::launch::async, [&, i] {
            return shared.data(url("/gate"), {{"n", std::to_string(i)}});
        }));
    }
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(calls[i].get(), std::to_string(i));
    EXPECT_EQ(server.peakConcurrency(), kCalls);
}

TEST_F(HTTPClientTest, SixteenCallsAtOnceReuseTheirConnectionsRoundAfterRound) {
    constexpr int kCalls = 16;
    constexpr int kRounds = 4;
    // Every round's replies wait until all sixteen calls of the round have arrived, so each
    // round needs sixteen connections at once; later rounds find them idle and reuse them.
    std::vector<std::shared_ptr<Gate>> gates;
    for (int round = 0; round < kRounds; ++round) gates.push_back(std::make_shared<Gate>());
    server.setHandler("/round", [gates](const testing::RecordedRequest& request) {
        gates.at(std::stoul(request.queryValue("round").value_or("0")))->pass(kCalls);
        return FakeReply::json(request.queryValue("round").value_or("") + "/" + request.queryValue("n").value_or(""));
    });
    const HTTPClient shared = client();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::future<std::string>> calls;
        for (int i = 0; i < kCalls; ++i) {
            calls.push_back(std::async(std::launch::async, [&, round, i] {
                return shared.data(url("/round"), {{"round", std::to_string(round)}, {"n", std::to_string(i)}});
            }));
        }
        for (int i = 0; i < kCalls; ++i) {
            EXPECT_EQ(calls[i].get(), std::to_string(round) + "/" + std::to_string(i));
        }
    }
    EXPECT_EQ(server.requestCount(), std::size_t(kCalls * kRounds));
    EXPECT_EQ(server.peakConcurrency(), kCalls);
    EXPECT_EQ(server.connectionCount(), std::size_t(kCalls)) << "later rounds opened connections of their own";
}

TEST_F(HTTPClientTest, ConnectionsAreReusedOnlyWhereTheServerKeepsThemAlive) {
    FakeHTTPServer closing(FakeHTTPServer::KeepAlive::off);
    server.setReply("/r", FakeReply::json("1"));
    closing.setReply("/r", FakeReply::json("1"));
    for (int i = 0; i < 3; ++i) {
        client().data(url("/r"));
        client().data(closing.baseURL() + "/r");
    }
    EXPECT_EQ(server.connectionCount(), 1u);
    EXPECT_EQ(closing.connectionCount(), 3u);
}

TEST_F(HTTPClientTest, CancellingOneCallLeavesTheOthersRunning) {
    const auto gate = std::make_shared<Gate>();
    server.setHandler("/held", [gate](const testing::RecordedRequest& request) {
        gate->pass();
        return FakeReply::json(request.queryValue("n").value_or(""));
    });
    const CancelToken cancelled;
    const HTTPClient shared = client();
    auto first = std::async(std::launch::async, [&] { return shared.data(url("/held"), {{"n", "1"}}); });
    auto dropped = std::async(std::launch::async, [&] { return shared.data(url("/held"), {{"n", "2"}}, {}, cancelled); });
    auto third = std::async(std::launch::async, [&] { return shared.data(url("/held"), {{"n", "3"}}); });
    ASSERT_TRUE(gate->awaitArrivals(3));
    cancelled.cancel();
    EXPECT_THROW(dropped.get(), Cancelled);
    gate->open();
    EXPECT_EQ(first.get(), "1");
    EXPECT_EQ(third.get(), "3");
}

TEST_F(HTTPClientTest, EachCallKeepsItsOwnIdleTimerWhileOthersRun) {
    server.setReply("/silent", slowReply("late"));
    server.setReply("/steady", outlastingReply());
    const HTTPClient impatient = client(kIdleTimeout);
    auto silent = std::async(std::launch::async, [&] {
        return thrown<TransportError>([&] { impatient.data(url("/silent")); });
    });
    auto steady = std::async(std::launch::async, [&] { return impatient.data(url("/steady")); });

    const auto error = silent.get();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, TransportError::Kind::timedOut);
    EXPECT_EQ(steady.get(), "steady");
    EXPECT_EQ(server.requests("/silent").size(), 3u);
    EXPECT_EQ(server.requests("/steady").size(), 1u);
}

TEST_F(HTTPClientTest, AReplyLargerThanTheLimitStopsTheCallWithoutARetry) {
    const std::string hundred(100, 'x');
    const auto binary = [](std::string body, int status = 200) {
        FakeReply reply = FakeReply::text(std::move(body), status);
        reply.contentType = "application/octet-stream";  // sent as it is, its length announced
        return reply;
    };
    struct Case {
        const char* name;
        FakeReply reply;
        std::size_t limit;
        bool tooLarge;
    };
    const Case cases[] = {
        {"a body of exactly the limit is read", binary(hundred), 100, false},
        {"one byte more is refused from its announced length", binary(hundred + "y"), 100, true},
        {"a compressed body counts as it is read, not as it came", FakeReply::text(hundred + "y"), 100, true},
        {"a body of unknown length is cut where it passes the limit", tricklingReply("0123456789"), 4, true},
        {"an error reply is held to the limit too", binary(hundred + "y", 500), 100, true},
        {"an empty body fits any limit", binary(""), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHTTPServer fresh;
        FakeSleeper pauses;
        fresh.setReply("/big", c.reply);
        HTTPClient::Options options;
        options.sleeper = pauses;
        options.maxBodyBytes = c.limit;
        const HTTPClient limited(options);
        if (c.tooLarge) {
            const auto error = thrown<TransportError>([&] { limited.data(fresh.baseURL() + "/big"); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, TransportError::Kind::replyTooLarge);
            EXPECT_FALSE(error->isTransient());
            EXPECT_EQ(std::string(error->what()), "The server's reply is larger than the limit of " +
                                                      std::to_string(c.limit) + " bytes");
        } else {
            EXPECT_EQ(limited.data(fresh.baseURL() + "/big"), c.reply.body);
        }
        EXPECT_EQ(fresh.requestCount(), 1u);
        EXPECT_TRUE(pauses.pauses().empty());
    }
}

TEST_F(HTTPClientTest, TheBodyLimitIs64MegabytesUnlessOneCallAsksForAnother) {
    EXPECT_EQ(HTTPClient().options().maxBodyBytes, 64u * 1024 * 1024);
    const std::string megabyte(1024 * 1024, 'm');
    server.setReply("/mb", FakeReply::text(megabyte + "+"));
    const HTTPClient base = client();
    EXPECT_EQ(base.data(url("/mb")).size(), megabyte.size() + 1);

    const HTTPClient strict = base.withMaxBodyBytes(megabyte.size());
    EXPECT_EQ(strict.options().maxBodyBytes, megabyte.size());
    EXPECT_EQ(strict.options().idleTimeout, base.options().idleTimeout) << "only the limit changes";
    const auto error = thrown<TransportError>([&] { strict.data(url("/mb")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(std::string(error->what()), "The server's reply is larger than the limit of 1 MB");
}

}  // namespace
}  // namespace ondrika
