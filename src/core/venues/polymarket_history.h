#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/price_point.h"
#include "core/util/cancel.h"
#include "core/venues/polymarket_client.h"

// Polymarket's price histories and settled markets: the reads behind the calibration back-test
// and the day and month charts of an analysis. Every read is one GET through the client's `http`
// and fails with its error.
namespace ondrika::PolymarketHistory {

// A settled two-outcome market; its first outcome is taken as yes, whatever its label.
struct ResolvedMarket {
    std::string question;
    std::string yesTokenID;
    bool yesWon = false;
    friend bool operator==(const ResolvedMarket&, const ResolvedMarket&) = default;
};

struct ResolvedPage {
    std::vector<ResolvedMarket> markets;
    std::optional<std::string> next;  // cursor of the following page; none at the end
};

// One page of closed markets with at least `minVolume` dollars traded, newest end date first.
// `minVolume` must be finite and within the 64-bit integer range (it is sent as a whole number);
// otherwise Error is thrown and nothing is sent.
ResolvedPage resolvedMarkets(const PolymarketClient& client, const std::optional<std::string>& cursor, int limit,
                             double minVolume, const CancelToken& cancel = {});

// The usable markets of a JSON array of market objects: two outcomes, two tokens, prices exactly
// "0" and "1", a question. Anything else gives an empty list; never throws.
std::vector<ResolvedMarket> parseResolved(std::string_view body);

// A token's whole history at `fidelityMinutes` between points.
std::vector<PricePoint> priceHistory(const PolymarketClient& client, const std::string& tokenID,
                                     int fidelityMinutes, const CancelToken& cancel = {});
// The last day, one point every 10 minutes.
std::vector<PricePoint> dayHistory(const PolymarketClient& client, const std::string& tokenID,
                                   const CancelToken& cancel = {});
// The last month, one point every 4 hours.
std::vector<PricePoint> recentHistory(const PolymarketClient& client, const std::string& tokenID,
                                      const CancelToken& cancel = {});

// The chart of an analysed market, its span chosen by the market's age at `now`: under a day,
// the last day every 5 minutes; under a week, the last week every 15; older or of unknown age,
// the last month hourly.
std::vector<PricePoint> chartHistory(const PolymarketClient& client, const std::string& tokenID,
                                     std::optional<TimePoint> openedAt, TimePoint now, const CancelToken& cancel = {});

// The points of a reply {"history": [{"t": seconds, "p": price}]} in reply order, unsorted.
// Points whose "t" or "p" is not a JSON number are skipped; any other shape gives no points.
std::vector<PricePoint> parseHistory(std::string_view body);

}  // namespace ondrika::PolymarketHistory
