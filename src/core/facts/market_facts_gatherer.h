#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/facts/market_facts.h"
#include "core/models/endpoints.h"
#include "core/models/market.h"
#include "core/models/price_point.h"
#include "core/networking/http_client.h"
#include "core/util/borrowed.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

// Gathers the facts of one market: its venue's details, price moves and, for a market about a
// crypto coin's price, the coin's spot context. A small value holding its HTTP client and base
// addresses; it keeps nothing between calls. Every read is optional: a failed read, or a reply
// of another shape, leaves its facts absent. Only Cancelled escapes, when the caller cancels.
class MarketFactsGatherer {
public:
    // A crypto coin that a market's wording names, with the dollar lines written in it.
    struct Coin {
        std::string symbol;            // the exchange symbol: "BTC"
        std::string name;              // the display name: "Bitcoin"
        std::optional<double> strike;  // the largest of `lines`
        std::vector<double> lines;     // every plausible amount of the wording, once each, ascending
        friend bool operator==(const Coin&, const Coin&) = default;
    };

    // What the Polymarket market record tells.
    struct PolymarketInfo {
        std::optional<TimePoint> opened;  // when the market was created
        std::optional<TimePoint> starts;  // the game's start; only for a game market
        bool live = false;
        bool ended = false;
        std::optional<std::string> score;  // never empty
        friend bool operator==(const PolymarketInfo&, const PolymarketInfo&) = default;
    };

    // What the Kalshi event of a market tells.
    struct KalshiEvent {
        struct Entry {
            std::string ticker;
            std::string yes;    // the Yes sub-title; empty when the venue gives none
            std::string title;  // empty when none
            friend bool operator==(const Entry&, const Entry&) = default;
        };
        std::string title;
        bool exclusive = false;  // the event's markets are mutually exclusive
        std::vector<Entry> markets;  // in reply order
        std::optional<TimePoint> openedAt;  // of the market asked about
        friend bool operator==(const KalshiEvent&, const KalshiEvent&) = default;
    };

    // The analysed market (perhaps reworded) and its facts.
    struct Gathered {
        Market market;
        MarketFacts facts;
    };

    HTTPClient http;
    Endpoints endpoints;
    Borrowed<Clock> clock;  // read where the time of the request itself matters, not `now`

    // `clock` must outlive the gatherer and every copy of it (SystemClock::shared() does).
    explicit MarketFactsGatherer(HTTPClient http = HTTPClient(), Endpoints endpoints = Endpoints(),
                                 Borrowed<Clock> clock = SystemClock::shared());

    // The market's facts as of `now`: the spot context for every venue, beside the Polymarket
    // record and week of prices, or the Kalshi event, or the record's own 24-hour move. The venue
    // reads and the spot reads run side by side. Never fails; throws Cancelled when cancelled.
    Gathered gather(const Market& market, TimePoint now, const CancelToken& cancel = {}) const;

    // The first of Bitcoin, Ethereum, Solana, XRP and Dogecoin that the question (with its group
    // label) names, short forms such as BTC included. Its lines are the amounts of at least 0.01
    // that are neither years nor days of a written date ("by June 30"). None when no coin is
    // named, or when no line is left and the wording is not an up-or-down one (such a market gets
    // the coin with no lines).
    static std::optional<Coin> coin(const Market& market);

    // The coin's spot price (Coinbase, or Binance when the rules name Binance, with Coinbase
    // standing in), the question's strike, the yearly volatility of up to 720 hourly closes and,
    // for a Yes/No question with one plausible line, a rough chance of Yes. None for a market
    // about no coin (nothing is sent) or when no price can be read.
    std::optional<SpotPrice> spot(const Market& market, TimePoint now, const CancelToken& cancel = {}) const;

    // The exchanges' reads; none or empty on any failure.
    std::optional<double> binancePrice(const std::string& symbol, const CancelToken& cancel = {}) const;
    std::vector<double> binanceHourly(const std::string& symbol, const CancelToken& cancel = {}) const;  // oldest first
    std::optional<double> coinbasePrice(const std::string& symbol, const CancelToken& cancel = {}) const;
    // Up to three pages of 240 hours back from the clock's time, oldest first; a failed page ends it.
    std::vector<double> coinbaseHourly(const std::string& symbol, const CancelToken& cancel = {}) const;

    // The Polymarket market record, by slug or else by id; none when it cannot be read.
    std::optional<PolymarketInfo> polymarketInfo(const Market& market, const CancelToken& cancel = {}) const;
    static PolymarketInfo parsePolymarket(JsonView object);
    // "2026-03-01 18:30:00+00": date, a blank, time and a numeric zone offset.
    static std::optional<TimePoint> parseSpaced(std::string_view text);
    // The last week of a token's prices, hourly; none without a token, on failure or when empty.
    std::optional<std::vector<PricePoint>> weekPath(const std::optional<std::string>& tokenID,
                                                    const CancelToken& cancel = {}) const;

    // The Kalshi event of a market ticker (the ticker up to its last "-"); none without a "-",
    // for a ticker that cannot be a path, or when the event cannot be read.
    std::optional<KalshiEvent> kalshiEvent(const std::string& ticker, const CancelToken& cancel = {}) const;
    // The market worded after its event: the event's title, and a question (and for a two-team
    // game its outcomes) that say which line or side this market is.
    static Market applyKalshi(const KalshiEvent& event, const Market& market);
};

}  // namespace ondrika
