#include "core/analysis/limit_idea.h"

#include <algorithm>
#include <cmath>

#include "core/analysis/verdict.h"
#include "core/util/json_table.h"
#include "core/util/tolerance.h"

namespace ondrika {

std::optional<LimitIdea> LimitIdea::make(const Market& market, std::int64_t side) {
    if (market.outcomes.size() != 2 || market.venue == Venue::other || !market.bestBid || !market.bestAsk) {
        return std::nullopt;
    }
    const double bid = *market.bestBid;
    const double ask = *market.bestAsk;
    if (!(bid < ask)) return std::nullopt;
    // A plain double comparison: 0.45 - 0.43 passes, 0.57 - 0.55 (0.0199999...) does not.
    if (ask - bid < 0.02) return std::nullopt;
    const double sideBid = side == 0 ? bid : 1 - ask;  // the second outcome's best bid is 1 - ask
    const double price = std::min(std::round((sideBid + 0.01) * 100) / 100, 0.99);
    const double makerRate = market.venue == Venue::kalshi ? market.takerFeeRate.value_or(0) / 4 : 0;
    const double cost = price + (1 - price) * price * makerRate;
    const double saving = Verdict::cost(market, side == 0 ? 0 : 1) - cost;
    if (Tolerance::below(saving, 0.01)) return std::nullopt;
    return LimitIdea{side, price, cost, saving};
}

namespace {

const auto kLimitIdeaFields =
    json::fields(json::field("side", &LimitIdea::side), json::field("price", &LimitIdea::price),
                 json::field("cost", &LimitIdea::cost), json::field("saving", &LimitIdea::saving));

}  // namespace

Json toJson(const LimitIdea& idea) { return json::write(idea, kLimitIdeaFields); }
LimitIdea limitIdeaFromJson(JsonView json) { return json::read<LimitIdea>(json, kLimitIdeaFields); }

}  // namespace ondrika
