#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/endpoints.h"
#include "core/models/market.h"
#include "core/models/trades.h"
#include "core/networking/http_client.h"
#include "core/util/borrowed.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"

namespace ondrika {

// The read-only client of Polymarket's public market-data and data services. A small value:
// copy it freely and call it from any thread. Every request goes through `http`; every failure
// of the HTTP client or of reading a reply (a DecodeError naming the field) reaches the caller
// unchanged, and nothing is retried or cached here.
class PolymarketClient {
public:
    // The sort key of the market list; the raw value is sent as "order".
    enum class MarketOrder { volume24h, liquidity, endDate };
    // The leaderboard's window; the raw value is sent as "time_period".
    enum class LeaderboardPeriod { day, week, month, all };
    static constexpr LeaderboardPeriod allPeriods[] = {LeaderboardPeriod::day, LeaderboardPeriod::week,
                                                       LeaderboardPeriod::month, LeaderboardPeriod::all};

    static const char* rawValue(MarketOrder order);  // "volume24hr", "liquidityNum", "endDate"
    static std::optional<MarketOrder> marketOrder(std::string_view raw);
    static const char* rawValue(LeaderboardPeriod period);  // "day", "week", "month", "all"
    static std::optional<LeaderboardPeriod> leaderboardPeriod(std::string_view raw);

    HTTPClient http;
    Endpoints endpoints;
    Borrowed<Clock> clock = SystemClock::shared();  // the time a market's game status is read at

    PolymarketClient() = default;
    // `clock` must outlive the client and every copy of it (SystemClock::shared() does).
    explicit PolymarketClient(HTTPClient http, Endpoints endpoints = {}, Borrowed<Clock> clock = SystemClock::shared())
        : http(std::move(http)), endpoints(std::move(endpoints)), clock(clock) {}

    const std::string& gammaBase() const { return endpoints.polymarketGamma; }  // market data
    const std::string& dataBase() const { return endpoints.polymarketData; }    // trades etc., ends in "/v2"
    const std::string& clobBase() const { return endpoints.polymarketClob; }    // order book, price history

    // Open markets in the venue's order, read in pages of 100, one after another, until `limit`
    // markets are kept or the venue sends fewer records than were asked for. Records that cannot
    // be mapped are dropped and counted; they never end the listing.
    struct Listing {
        std::vector<Market> markets;
        std::size_t dropped = 0;
    };
    Listing listing(int limit, int offset, MarketOrder order, const CancelToken& cancel = {}) const;
    // The listing's markets; with a search text, ranked against it instead (at most 20, best
    // first; the text is never sent).
    std::vector<Market> markets(int limit, int offset, MarketOrder order,
                                const std::optional<std::string>& search = std::nullopt,
                                const CancelToken& cancel = {}) const;

    // The market with this slug, whatever its state; none when the venue does not know it.
    std::optional<Market> market(const std::string& slug, const CancelToken& cancel = {}) const;
    // The market a page with this slug shows: `open` only while the venue lists it as trading
    // (not closed, and active); `closed` when the venue knows the market but no longer trades it.
    struct PageMarket {
        std::optional<Market> open;
        bool closed = false;
    };
    PageMarket pageMarket(const std::string& slug, const CancelToken& cancel = {}) const;

    // The open markets of the event with this slug (the first the venue lists), in the event's
    // order, with the event's title, slug and completeness filled in where a market lacks them;
    // empty when the venue knows no such event.
    std::vector<Market> eventMarkets(const std::string& slug, const CancelToken& cancel = {}) const;
    // The same markets, with how many open markets of the event could not be read: with any
    // missing, the markets are not known to be all the event's outcomes.
    struct EventMarkets {
        std::vector<Market> markets;
        std::size_t dropped = 0;
    };
    EventMarkets eventLookup(const std::string& slug, const CancelToken& cancel = {}) const;

    // The public trade feed, newest first as the venue sends it. `limit` is clamped into 1...500;
    // `minNotional` (dollars, truncated to whole dollars) filters by cash value at the venue and
    // must be finite and within the 64-bit integer range, else Error is thrown and nothing is sent.
    std::vector<PublicTrade> trades(int limit, std::optional<double> minNotional = std::nullopt,
                                    const std::optional<std::string>& wallet = std::nullopt,
                                    const std::optional<std::string>& conditionID = std::nullopt,
                                    const CancelToken& cancel = {}) const;

    // A wallet's open positions, in the venue's order.
    std::vector<WalletPosition> positions(const std::string& wallet, int limit, const CancelToken& cancel = {}) const;

    // The profit leaderboard of one window.
    std::vector<LeaderboardEntry> leaderboard(LeaderboardPeriod period, int limit, const CancelToken& cancel = {}) const;

    // The market-data address of the (open or closed) markets that hold these outcome tokens, at
    // most 100: "closed", "limit", then one "clob_token_ids" item per id in the order given, each
    // id percent-encoded. Written out whole, since the HTTP client would sort the items by name.
    std::string marketsOfTokensURL(bool closed, const std::vector<std::string>& tokenIDs) const;
};

}  // namespace ondrika
