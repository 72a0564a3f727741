#pragma once

// The buy and sell panels over a state on the fake world: the trading fixture's state, markets
// whose tokens the fake exchange knows.
#include <ostream>

#include "app/state/trading_fixture.h"
#include "core/util/json.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace ondrika::testing {

class PanelsWorld : public TradingState {
protected:
    // Two tokens the exchange's book answers for.
    static inline const std::string yesToken = "1001";
    static inline const std::string noToken = "1002";

    static Market twoWay(std::optional<double> bestBid = 0.42, std::optional<double> bestAsk = 0.45) {
        Market market;
        market.venue = Venue::polymarket;
        market.venueID = "m1";
        market.slug = "will-it-rain";
        market.question = "Will it rain in London tomorrow?";
        market.outcomes = {{"Yes", 0.44, yesToken}, {"No", 0.56, noToken}};
        market.bestBid = bestBid;
        market.bestAsk = bestAsk;
        market.takerFeeRate = 0.02;
        return market;
    }

    // A book with one ask and one bid (either may be left out) at a tick of 0.01.
    static Json book(std::optional<double> ask, std::optional<double> bid, double minSize = 5) {
        Json asks = Json::array(), bids = Json::array();
        if (ask) asks.push_back({{"price", std::to_string(*ask)}, {"size", "1000"}});
        if (bid) bids.push_back({{"price", std::to_string(*bid)}, {"size", "1000"}});
        return {{"asks", asks}, {"bids", bids}, {"min_order_size", std::to_string(minSize)}, {"tick_size", "0.01"},
                {"neg_risk", false}};
    }
};

}  // namespace ondrika::testing
