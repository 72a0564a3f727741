#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/models/endpoints.h"
#include "core/util/json.h"
#include "core/venues/polymarket_us_client.h"
#include "support/fake_http_server.h"
#include "support/fakes.h"
#include "support/request_script.h"

namespace ondrika::testing {

// One market as the Polymarket US gateway writes it: prices in quote envelopes and side prices as
// strings, beside the plain numbers the gateway also sends. `bid` or `ask` below 0 leaves that
// quote out. Tests add or change keys as needed.
Json fakeUSMarket(const std::string& slug, double bid, double ask, const std::string& longPrice = "0.5",
                  const std::string& title = "");
// One event with these markets.
Json fakeUSEvent(const std::string& slug, const std::string& title, std::vector<Json> markets);
// One quote reply's "marketData".
Json fakeUSQuote(const std::string& slug, double bid, double ask, const std::string& current = "0.5",
                 const std::string& sharesTraded = "1000");

// A loopback stand-in for the Polymarket US gateway, over FakeHTTPServer:
//   /v1/events                  the events in the order added, cut to "limit"
//   /v1/events/slug/<slug>      {"event": ...} or 404
//   /v1/market/slug/<slug>      {"market": ...}: a market of an event or one added alone; or 404
//   /v1/markets/<slug>/bbo      {"marketData": ...} as set, or 404
// Slugs are read from the request target as sent: one path segment, percent-decoded, so a slug
// that arrived as several segments finds nothing. Chosen requests can be answered otherwise or
// held, and every endpoint counts its peak of requests in flight.
class FakePolymarketUS {
public:
    enum class Endpoint { events, event, market, quote, other };
    using Matcher = RequestScript<Endpoint>::Matcher;

    FakePolymarketUS();
    ~FakePolymarketUS();
    FakePolymarketUS(const FakePolymarketUS&) = delete;
    FakePolymarketUS& operator=(const FakePolymarketUS&) = delete;

    // The gateway root, "http://127.0.0.1:<port>".
    std::string baseURL() const;
    Endpoints endpoints() const;
    // A client of this gateway whose retry pauses return at once.
    PolymarketUSClient client() const;
    FakeHTTPServer& server() { return server_; }
    const FakeSleeper& sleeper() const { return sleeper_; }

    void addEvent(Json event);
    void addMarket(Json market);  // served by slug, outside any event
    void setQuote(const std::string& slug, Json marketData);
    // A fixture of tests/fixtures: {"events": [...], "markets": [...], "quotes": {"<slug>": {...}}},
    // every key optional.
    void loadFixture(const std::string& relativePath);

    void answer(Matcher matcher, FakeReply reply) { script_.answer(std::move(matcher), std::move(reply)); }
    // Answers with this status and a small JSON error body.
    void fail(Matcher matcher, int status = 404);
    void hold(Matcher matcher, std::chrono::milliseconds wait) { script_.hold(std::move(matcher), wait); }
    // Matching requests wait until `count` requests of their endpoint are in flight at once.
    void gate(Matcher matcher, int count) { script_.gate(std::move(matcher), count); }

    static Matcher any();
    static Matcher on(Endpoint endpoint);
    static Matcher quoteOf(const std::string& slug);

    static Endpoint endpointOf(const RecordedRequest& request);
    // The slug segment of a request for one event, market or quote, percent-decoded.
    static std::optional<std::string> slugOf(const RecordedRequest& request);

    std::vector<RecordedRequest> requests(Endpoint endpoint) const;
    int peakInFlight(Endpoint endpoint) const { return script_.peakInFlight(endpoint); }
    std::vector<RequestScript<Endpoint>::Span> spans(Endpoint endpoint) const { return script_.spans(endpoint); }
    void resetRecords() {
        server_.resetRecords();
        script_.resetRecords();
    }

private:
    FakeReply serve(const RecordedRequest& request, Endpoint endpoint) const;

    mutable std::mutex mutex_;
    std::vector<Json> events_;
    std::vector<Json> markets_;
    std::map<std::string, Json> quotes_;
    FakeSleeper sleeper_;
    RequestScript<Endpoint> script_;
    // Last, so it stops (and its handler threads end) before the state they read goes away.
    FakeHTTPServer server_;
};

}  // namespace ondrika::testing
