#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/market.h"

namespace ondrika {

// Gathers the facts of one market: its venue's details, price moves and, for a market about a
// crypto coin's price, the coin's spot context.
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

    // The first of Bitcoin, Ethereum, Solana, XRP and Dogecoin that the question (with its group
    // label) names, short forms such as BTC included. Its lines are the amounts of at least 0.01
    // that are not years. None when no coin is named, or when no line is left and the wording is
    // not an up-or-down one (such a market gets the coin with no lines).
    static std::optional<Coin> coin(const Market& market);
};

}  // namespace ondrika
