#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/endpoints.h"
#include "core/models/market.h"
#include "core/networking/http_client.h"
#include "core/util/borrowed.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/venues/kalshi_records.h"

namespace ondrika {

// The client of the Kalshi public API. A small immutable value: every operation is a read.
class KalshiClient {
public:
    // The listing's result; the cursor is always absent (no query is paged).
    struct Listing {
        std::vector<Market> markets;
        std::optional<std::string> cursor;
    };

    // `clock` must outlive the client and every copy of it (SystemClock::shared() does).
    explicit KalshiClient(HTTPClient http = HTTPClient(), const Endpoints& endpoints = Endpoints(),
                          Borrowed<Clock> clock = SystemClock::shared());

    HTTPClient http;
    // The API root, ".../trade-api/v2"; every request is this plus a path.
    std::string base;
    Borrowed<Clock> clock;

    // The venue's requests go out in consecutive batches of this many.
    static constexpr std::size_t batchSize = 8;

    // Series requested first, in this order, before one general page of open markets.
    static const std::vector<std::string>& featuredSeries();

    // At most `limit` open markets, at most `perSeries` of one series, by 24-hour dollar volume,
    // with series, event, sibling and game-time details applied. `cursor` goes into the general
    // request only. Throws the last error only when every market request failed.
    Listing markets(int limit, const std::optional<std::string>& cursor, int perSeries,
                    const CancelToken& cancel = {}) const;

    // The one market with this ticker or, when there is none (or the ticker cannot be a path
    // segment), the open markets of the event with this ticker; mapped without series, event or
    // siblings. Nothing for a market past its close. Throws only when the event request fails.
    std::vector<Market> markets(const std::string& ticker, const CancelToken& cancel = {}) const;

    // Series by requested ticker; failed or refused tickers are missing. Never throws but Cancelled.
    std::map<std::string, KalshiSeries> seriesInfo(const std::set<std::string>& tickers,
                                                   const CancelToken& cancel = {}) const;

    // The open events of these series (one reply of at most 200 each), by event ticker.
    // Never throws but Cancelled.
    std::map<std::string, KalshiEventInfo> events(const std::set<std::string>& series,
                                                  const CancelToken& cancel = {}) const;

    // The same markets, in the same order, with start time and state set on game markets from
    // their milestones (at most 60 asked) or, without one, from the ticker's date and the book.
    // Never throws but Cancelled.
    std::vector<Market> withGameTimes(std::vector<Market> markets, TimePoint now,
                                      const CancelToken& cancel = {}) const;

    // Game days: event tickers read "SERIES-25DEC14..." with the day in New York.
    // True when the series piece ends in GAME, MATCH or FIGHT.
    static bool isGame(std::string_view eventTicker);
    // year × 10000 + month × 100 + day of the date written in the ticker; any day 1-31 passes.
    static std::optional<int> gameDay(std::string_view eventTicker);
    // That date as "14 Dec".
    static std::optional<std::string> gameDayText(std::string_view eventTicker);
    // The day key of an instant in New York.
    static int dayKey(TimePoint time);

    // A ticker as one path segment, or none when it is not plain [A-Za-z0-9._-] (or is "." or
    // ".."): a ticker read from a pasted link must never change the path or query of a request.
    static std::optional<std::string> pathSegment(std::string_view ticker);

    // The series key of a market: the first non-empty piece of its event ticker.
    static std::optional<std::string> seriesKey(const KalshiMarketDTO& market);

private:
    // One market request per query, in consecutive batches of eight.
    std::vector<KalshiMarketDTO> collectPages(const std::vector<QueryItems>& queries,
                                              const CancelToken& cancel) const;
};

}  // namespace ondrika
