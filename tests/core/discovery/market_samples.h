/*
 * Builds the sample markets the discovery tests share. One base builder fills a complete
 * two-outcome market, a second forwards to it with the venue fixed, and a third takes a finished
 * market and adds event texts, so the calls nest.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models/market.h"
#include "support/time_at.h"

namespace ondrika::testing {

// A Yes/No market with the quotes the price-mistake rules read. Prices without fee unless a rate
// is given.
inline Market yesNo(Venue venue, std::string venueID, std::string question, double price,
                    std::optional<double> bid = std::nullopt, std::optional<double> ask = std::nullopt) {
    Market market;
    market.venue = venue;
    market.venueID = std::move(venueID);
    market.question = std::move(question);
    // No is the complement of Yes, so 0.38 gives 0.62. The quotes are not derived from the price,
    // which lets a test pair 0.38 with a bid of 0.50.
    market.outcomes = {{"Yes", price, std::nullopt}, {"No", 1 - price, std::nullopt}};
    market.bestBid = bid;
    market.bestAsk = ask;
    // One shared end date keeps ladder rungs comparable until a test changes it.
    market.endDate = at("2026-06-30T23:59:00Z");
    return market;
}

inline Market polymarket(std::string venueID, std::string question, double price,
                         std::optional<double> bid = std::nullopt, std::optional<double> ask = std::nullopt) {
    return yesNo(Venue::polymarket, std::move(venueID), std::move(question), price, bid, ask);
}

inline Market withEvent(Market market, std::string title, std::optional<std::string> label = std::nullopt) {
    market.eventTitle = std::move(title);
    market.groupLabel = std::move(label);
    return market;
}

inline std::vector<std::string> idsOf(const std::vector<Market>& markets) {
    std::vector<std::string> ids;
    for (const auto& market : markets) ids.push_back(market.id());
    return ids;
}

}  // namespace ondrika::testing
