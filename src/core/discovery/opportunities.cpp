/*
 * Finds sets of shares in one event that cost less than they are bound to pay. Both searches price
 * their legs through buyCost, which gives a fee-included cost or nothing, so an unusable quote
 * ends the attempt instead of skewing a sum. ladders sorts threshold markets by level and hands
 * pairs of rungs to yesNoPair, then words the result; outcomeSet prices a whole event on the Yes
 * side first and on the No side after that. Profit limits and duplicates are left to scan, so what
 * comes back here is still unfiltered.
 */
#include "core/discovery/opportunities.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "core/discovery/explore.h"
#include "core/util/clock.h"
#include "core/util/tolerance.h"

namespace ondrika::Opportunities {

namespace {

// Both ends pass here; buyCost later turns down a price of exactly 0 or 1.
bool isProbability(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

// A missing end date counts as the far future: two such dates are together, one alone is not.
bool endTogether(const Market& a, const Market& b, double window) {
    if (!a.endDate && !b.endDate) return true;
    if (!a.endDate || !b.endDate) return false;
    // The limit itself is outside: two dates exactly `window` seconds apart do not count as
    // together.
    return std::abs(secondsBetween(*a.endDate, *b.endDate)) < window;
}

// The easier rung's Yes and the harder rung's No, when they cost less than the dollar they pay.
std::optional<Opportunity> ladderPair(const Market& easier, const Market& harder) {
    // With rungs "above 100" and "above 110", a final value of 105 pays both legs, 95 pays only
    // the No and 115 only the Yes, so at least one dollar comes back whatever happens.
    auto mistake = yesNoPair(Opportunity::Kind::ladder, easier, harder);
    if (!mistake) return std::nullopt;
    mistake->title = easier.eventTitle.value_or(easier.question) + ": levels priced out of order";
    // The wording reads the legs by position: yesNoPair puts the easier market's Yes at 0 and the
    // harder market's No at 1.
    mistake->detail = fmt::sprintf(
        "“%s” costs %.1f¢ and “No” on “%s” costs %.1f¢. One of the two always pays $1, and in between "
        "both do, so the pair pays at least $1 for %.1f¢.",
        easier.groupLabel.value_or(easier.question), mistake->legs[0].cost * 100,
        harder.groupLabel.value_or(harder.question), mistake->legs[1].cost * 100, mistake->cost * 100);
    mistake->caution = "Check both resolve on the same source and deadline, and that there's enough size at these prices.";
    return mistake;
}

}  // namespace

bool isQuotable(const Market& market) {
    if (market.outcomes.empty()) return false;
    for (const auto& outcome : market.outcomes) {
        if (!isProbability(outcome.price)) return false;
    }
    // A missing bid or ask is no obstacle here; buyCost decides whether the side it prices needs
    // one.
    if (market.bestBid && !isProbability(*market.bestBid)) return false;
    if (market.bestAsk && !isProbability(*market.bestAsk)) return false;
    return true;
}

std::optional<double> buyCost(const Market& market, std::int64_t side, double contracts) {
    if (!isQuotable(market)) return std::nullopt;
    double price = 0;
    if (side != 0) {
        if (market.outcomes.size() != 2 || !market.bestBid) return std::nullopt;
        // Buying No means taking the other side of the best Yes bid: a bid of 0.40 gives a No
        // price of 0.60. A bid of 0 gives 1, which the range check below refuses.
        price = 1 - *market.bestBid;
    } else if (market.bestAsk) {
        price = *market.bestAsk;
    } else {
        // A two-way market without an ask has no offer to buy Yes at, so its listed price is not
        // used in place of one.
        if (market.outcomes.size() == 2) return std::nullopt;
        price = market.outcomes.front().price;
    }
    if (!(price > 0 && price < 1)) return std::nullopt;
    // Fees can lift a price near the dollar above it, and the cap holds the cost at 1. A leg
    // costing 1 can't form a pair, since the other leg always costs more than 0.
    const double cost = std::min(Explore::allIn(market, price, contracts), 1.0);
    // A fee rate read from a damaged document must not turn into a price.
    if (!(std::isfinite(cost) && cost > 0)) return std::nullopt;
    return cost;
}

std::optional<Opportunity> yesNoPair(Opportunity::Kind kind, const Market& yesMarket, const Market& noMarket) {
    const auto yes = buyCost(yesMarket, 0);
    const auto no = buyCost(noMarket, 1);
    if (!yes || !no) return std::nullopt;
    const double total = *yes + *no;
    // For example 0.55 + 0.43 = 0.98 passes, while 0.55 + 0.45 = 1.00 is refused. The half cent of
    // margin keeps out pairs that merely break even.
    if (!Tolerance::below(total, maxCostPerDollar)) return std::nullopt;
    Opportunity pair;
    pair.kind = kind;
    pair.legs = {{yesMarket, 0, *yes}, {noMarket, 1, *no}};
    pair.cost = total;
    pair.minPayout = 1;
    return pair;
}

std::vector<Opportunity> ladders(const std::vector<Market>& markets) {
    const auto levelOf = levels(markets);
    std::vector<Opportunity> result;
    for (const Direction way : {Direction::up, Direction::down}) {
        // The pointers lead into `markets`, which must stay unchanged while the rungs are in use.
        std::vector<std::pair<double, const Market*>> rungs;
        for (const auto& market : markets) {
            // Two outcomes are required because either rung may have to be bought as No, which
            // buyCost prices only on a two-way market.
            if (market.outcomes.size() != 2 || direction(market) != way) continue;
            const auto level = levelOf.find(market.id());
            if (level != levelOf.end()) rungs.emplace_back(level->second, &market);
        }
        // Rungs of equal level keep their order in the input, so the result order is repeatable.
        std::stable_sort(rungs.begin(), rungs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < rungs.size(); ++i) {
            // Every later rung is tried, not just the neighbour, as distant levels can be
            // mispriced too. End dates don't follow the level order, so a mismatch skips one pair
            // and the search goes on.
            for (std::size_t j = i + 1; j < rungs.size(); ++j) {
                const Market& low = *rungs[i].second;
                const Market& high = *rungs[j].second;
                if (!endTogether(low, high, ladderEndWindow)) continue;
                // Reaching the lower level is the likelier rise; falling to the higher level the
                // likelier fall.
                const bool up = way == Direction::up;
                // For levels 100 and 110, an up ladder buys Yes on 100 and No on 110; a down
                // ladder buys Yes on 110 and No on 100.
                if (auto mistake = ladderPair(up ? low : high, up ? high : low)) result.push_back(std::move(*mistake));
            }
        }
    }
    return result;
}

std::optional<Opportunity> outcomeSet(const std::vector<Market>& markets, std::size_t dropped) {
    const std::size_t n = markets.size();
    if (n < 3) return std::nullopt;
    // Both baskets rest on this: if two outcomes could win together, the No side would pay less
    // than n - 1 dollars.
    if (!std::all_of(markets.begin(), markets.end(), [](const Market& m) { return m.exclusive == true; })) {
        return std::nullopt;
    }
    const std::string name = markets.front().eventTitle.value_or("This event");
    // Both lists run parallel to `markets`; an empty entry marks a side that can't be bought.
    std::vector<std::optional<double>> yes;
    std::vector<std::optional<double>> no;
    for (const auto& market : markets) {
        yes.push_back(buyCost(market, 0));
        no.push_back(buyCost(market, 1));
    }
    const auto all = [](const std::vector<std::optional<double>>& costs) {
        return std::all_of(costs.begin(), costs.end(), [](const auto& cost) { return cost.has_value(); });
    };
    // This and `legs` dereference each entry, so they may run only after `all` has accepted the
    // same list.
    const auto sum = [](const std::vector<std::optional<double>>& costs) {
        double total = 0;
        for (const auto& cost : costs) total += *cost;
        return total;
    };
    const auto legs = [&](const std::vector<std::optional<double>>& costs, std::int64_t side) {
        std::vector<Opportunity::Leg> result;
        for (std::size_t k = 0; k < n; ++k) result.push_back({markets[k], side, *costs[k]});
        return result;
    };

    // Exactly one Yes pays only when these markets are every outcome of the event.
    const bool exhaustive =
        std::all_of(markets.begin(), markets.end(), [](const Market& m) { return m.exhaustive == true; });
    // An outcome outside the list could be the winner and leave each Yes share worthless, so a
    // dropped market rules this side out.
    if (exhaustive && dropped == 0 && all(yes)) {
        const double sumYes = sum(yes);
        // Three outcomes at 0.30, 0.32 and 0.34 cost 0.96, which is under 0.995, and the title
        // then says 96¢.
        if (Tolerance::below(sumYes, maxCostPerDollar)) {
            Opportunity mistake;
            mistake.kind = Opportunity::Kind::outcomeSet;
            mistake.title = name + ": outcomes add up to " + fmt::format("{:.0f}", std::round(sumYes * 100)) + "¢";
            mistake.detail = fmt::sprintf(
                "Exactly one of these %d outcomes will happen, so one Yes share of each pays $1. Buying all of "
                "them costs %.1f¢ with fees.",
                static_cast<int>(n), sumYes * 100);
            mistake.legs = legs(yes, 0);
            mistake.cost = sumYes;
            mistake.minPayout = 1;
            mistake.caution = "Every leg must fill: buy all of them or none. Check the depth on the cheapest ones.";
            return mistake;
        }
    }

    // The No side needs no complete list: if none of these outcomes wins, all n shares pay, one
    // more than counted on.
    if (!all(no)) return std::nullopt;
    const double sumNo = sum(no);
    const double pays = static_cast<double>(n - 1);
    // The limit grows with the payout: four markets pay at least $3, so the set must cost less
    // than 2.985; four No shares at 0.74 come to 2.96 and pass.
    if (!Tolerance::below(sumNo, pays * maxCostPerDollar)) return std::nullopt;
    Opportunity mistake;
    mistake.kind = Opportunity::Kind::outcomeSet;
    mistake.title = name + ": the No side adds up to less than it pays";
    mistake.detail = fmt::sprintf(
        "At most one of these %d outcomes can win, so a No share of each pays at least $%.0f. Buying all of them "
        "costs $%.2f with fees.",
        static_cast<int>(n), pays, sumNo);
    mistake.legs = legs(no, 1);
    mistake.cost = sumNo;
    mistake.minPayout = pays;
    mistake.caution = "Every leg must fill: buy all of them or none.";
    return mistake;
}

}  // namespace ondrika::Opportunities
