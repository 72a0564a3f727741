#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/util/json.h"
#include "core/venues/kalshi_client.h"
#include "support/fake_http_server.h"
#include "support/fakes.h"
#include "support/request_script.h"

namespace ondrika::testing {

// One open market of an event as the API writes it, its dollar prices as text. Tests add or
// change keys as needed.
Json fakeKalshiMarket(const std::string& ticker, const std::string& eventTicker, double volume24h,
                      const std::string& bid = "0.4000", const std::string& ask = "0.4400");

// A loopback stand-in for the Kalshi public API, over FakeHTTPServer. It serves a small
// catalogue of market, series, event and milestone objects under "/trade-api/v2":
//   /markets             filtered by series_ticker, event_ticker, tickers and status, paged
//                        with limit (default 100) and a cursor ("" on the last page; one it
//                        did not issue gets 400)
//   /markets/<ticker>    {"market": ...} or 404
//   /series/<ticker>     {"series": ...} or 404
//   /events              open events filtered by series_ticker, with limit
//   /events/<ticker>     {"event": ..., "markets": [...]} or 404
//   /milestones          the milestones set for related_event_ticker ([] when none)
//   /historical/markets  the markets settled before the venue's cutoff, which /markets no
//                        longer holds, filtered by tickers and paged like /markets
// Objects are served as given, so a fixture may hold a malformed one. Chosen requests can be
// answered otherwise (a failure, a broken body), and every endpoint counts its own peak of
// requests in flight and records when each request started and ended.
class FakeKalshi {
public:
    enum class Endpoint { marketPages, market, series, events, event, milestones, historicalMarkets, other };
    using Matcher = RequestScript<Endpoint>::Matcher;
    // One request as the fake handled it: when its handler started and finished.
    using Span = RequestScript<Endpoint>::Span;

    FakeKalshi();
    ~FakeKalshi();
    FakeKalshi(const FakeKalshi&) = delete;
    FakeKalshi& operator=(const FakeKalshi&) = delete;

    // "http://127.0.0.1:<port>/trade-api/v2", the client's API root.
    std::string baseURL() const;
    // A client of this API whose retry pauses return at once.
    KalshiClient client() const;
    FakeHTTPServer& server() { return server_; }

    // The catalogue. Markets belong to the series named by the first piece of "event_ticker";
    // an event to the series of its "series_ticker", else of its "event_ticker".
    void addMarket(Json market);
    void addSeries(Json series);
    void addEvent(Json event);
    void setMilestones(const std::string& relatedEventTicker, Json milestones);
    // A market settled before the venue's historical cutoff: served only by /historical/markets.
    void addHistoricalMarket(Json market);
    // A fixture of tests/fixtures: {"markets": [...], "series": [...], "events": [...],
    // "milestones": {"<event ticker>": [...]}}, every key optional.
    void loadFixture(const std::string& relativePath);

    // The first rule whose matcher accepts a request answers it in place of the catalogue.
    void answer(Matcher matcher, FakeReply reply);
    // Shorthand: answer with this status and a small JSON error body.
    void fail(Matcher matcher, int status = 404);
    // Every request waits this long before it is answered, so that requests overlap.
    void setLatency(std::chrono::milliseconds latency);
    // Requests that match wait `latency` instead.
    void setLatency(Matcher matcher, std::chrono::milliseconds latency);

    // Matchers.
    static Matcher any();
    static Matcher on(Endpoint endpoint);
    static Matcher seriesPage(const std::string& seriesTicker);  // /markets?series_ticker=
    static Matcher generalPage();                                // /markets without a series
    static Matcher milestonesOf(const std::string& eventTicker);
    static Matcher seriesDetails(const std::string& seriesTicker);
    static Matcher eventsOf(const std::string& seriesTicker);

    static Endpoint endpointOf(const RecordedRequest& request);

    std::vector<RecordedRequest> requests(Endpoint endpoint) const;
    std::vector<Span> spans(Endpoint endpoint) const { return script_.spans(endpoint); }
    int peakInFlight(Endpoint endpoint) const { return script_.peakInFlight(endpoint); }
    void resetRecords();

private:
    FakeReply handle(const RecordedRequest& request);
    FakeReply serveCatalogue(const RecordedRequest& request, Endpoint endpoint, const std::string& rest);

    mutable std::mutex mutex_;  // guards the catalogue
    std::vector<Json> markets_;
    std::vector<Json> series_;
    std::vector<Json> events_;
    std::map<std::string, Json> milestones_;
    std::vector<Json> historical_;
    RequestScript<Endpoint> script_;
    FakeSleeper sleeper_;
    // Last, so it stops (and its handler threads end) before the state they read goes away.
    FakeHTTPServer server_;
};

}  // namespace ondrika::testing
