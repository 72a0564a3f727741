#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/models/endpoints.h"
#include "core/util/json.h"
#include "core/venues/polymarket_client.h"
#include "support/fake_http_server.h"
#include "support/fakes.h"

namespace ondrika::testing {

// One market object as the market-data service writes it: outcome names, prices and token ids
// are JSON text inside strings, and volumes come as strings. Tests add or change keys as needed.
Json fakeMarket(const std::string& id, const std::string& question,
                const std::vector<std::string>& outcomes = {"Yes", "No"},
                const std::vector<std::string>& prices = {"0.5", "0.5"},
                const std::vector<std::string>& tokens = {}, bool closed = false);

// One public trade as the data service writes it.
Json fakeTrade(const std::string& wallet, const std::string& side, const std::string& tokenID, double size,
               double price, double timestamp, const std::string& outcome = "Yes",
               const std::string& conditionID = "0xcond");

// A loopback stand-in for Polymarket's public services, answering every request the core sends:
//  - market data "/events": the events whose "slug" equals the "slug" item (every event without
//    one), each with its markets as set;
//  - market data "/markets": a listing ("limit", "offset"; closed markets left out), one market
//    by "slug", or markets by "clob_token_ids" items, open or closed by "closed";
//    "/markets/keyset": closed markets in pages with "after_cursor" / "next_cursor";
//  - data "/v2/trades" ("limit", "user", "condition", "filterType"=CASH with "filterAmount"),
//    "/v2/positions" ("user", "limit", "status"=REDEEMABLE keeps the redeemable ones, pages
//    through "cursor" / "pagination"."next_cursor"), "/v2/leaderboard" ("limit");
//  - order book "/prices-history" ("market"); a closed market's token answers an empty history
//    below a "fidelity" of 720 minutes, as the venue does.
// Replies come from the catalogue set below. `server()` records every request and can queue
// other replies (errors, broken bodies) in front of the catalogue for any path.
class FakePolymarket {
public:
    FakePolymarket();

    // Market data, data (ending in "/v2") and order book, all at this server.
    Endpoints endpoints() const;
    // A client on these endpoints whose retry pauses return at once.
    PolymarketClient client() const;
    FakeHTTPServer& server() { return server_; }
    const FakeSleeper& sleeper() const { return sleeper_; }

    void setMarkets(std::vector<Json> markets);
    void setEvents(std::vector<Json> events);
    void setTrades(std::vector<Json> trades);
    void setPositions(std::vector<Json> positions);
    // At most this many positions a page, whatever the limit asked (0: the limit alone).
    void setPositionsPageSize(std::size_t size);
    void setLeaderboard(std::vector<Json> rows);
    void setPriceHistory(const std::string& tokenID, Json points);
    // The "/prices-history" answer, for a server that stands in for the order book elsewhere.
    FakeReply priceHistory(const RecordedRequest& request) const;

private:
    bool settledToken(const std::string& tokenID) const;  // call with the mutex held
    Json catalogueListing(const RecordedRequest& request) const;
    Json keysetPage(const RecordedRequest& request) const;
    Json tradesPage(const RecordedRequest& request) const;
    Json positionsPage(const RecordedRequest& request) const;
    Json leaderboardPage(const RecordedRequest& request) const;

    mutable std::mutex mutex_;
    std::vector<Json> markets_;
    std::vector<Json> events_;
    std::vector<Json> trades_;
    std::vector<Json> positions_;
    std::size_t positionsPageSize_ = 0;
    std::vector<Json> leaderboard_;
    std::map<std::string, Json> histories_;
    FakeSleeper sleeper_;
    FakeHTTPServer server_;
};

}  // namespace ondrika::testing
