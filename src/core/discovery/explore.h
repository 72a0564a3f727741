#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/discovery/explore_topic.h"
#include "core/models/market.h"
#include "core/util/clock.h"

namespace ondrika {

// One card of the browse grid: a market alone, or the Yes/No markets of one event on one venue.
struct ExploreItem {
    enum class Kind { single, event };

    Kind kind = Kind::single;
    std::string title;            // the event title; empty for a single market
    std::vector<Market> markets;  // the one market, or the event's markets in display order
    bool ladder = false;          // an event whose markets are rungs of one quantity, in strike order

    static ExploreItem single(Market market) { return {Kind::single, {}, {std::move(market)}}; }
    static ExploreItem event(std::string title, std::vector<Market> markets, bool ladder = false) {
        return {Kind::event, std::move(title), std::move(markets), ladder};
    }

    // A single: the market's id. An event: "event:<title>:<first market's id>".
    std::string id() const;
    // The sum of the markets' dollar volumes.
    double volume24h() const;
    // The earliest end date among the markets.
    std::optional<TimePoint> endDate() const;
    // The largest absolute 24-hour change; 0 when none is known.
    double biggestMove() const;
    // The subject of the first market that has one.
    std::optional<ExploreTopic> subject() const;

    friend bool operator==(const ExploreItem&, const ExploreItem&) = default;
};

// The model behind the browse screen: the catalogue folded into cards, and the small numbers a
// card shows. Pure functions; nothing fails.
namespace Explore {

// 24-hour volume in dollars before a 24-hour change counts.
inline constexpr double minMoverVolume = 1'000;
// Dollar volume, widest spread and least liquidity (outside Kalshi) of a solid mover.
inline constexpr double minRiserVolume = 10'000;
inline constexpr double maxRiserSpread = 0.04;
inline constexpr double minRiserLiquidity = 5'000;

// Single markets first in input order, then the grouped events in first-met order. Of the Kalshi
// markets of one game, only the busiest stays.
std::vector<ExploreItem> items(std::vector<Market> markets);
// An event's markets in display order: a ladder by strike (rises up, then falls down), else by
// first price, highest first.
std::vector<Market> ordered(const std::vector<Market>& markets);
// The strike of each market (by Market::id()) when the markets form a ladder, else none.
std::optional<std::map<std::string, double>> strikes(const std::vector<Market>& markets);
bool isLadder(const std::vector<Market>& markets);
// The `count` rungs a card shows: of a ladder (its markets in ladder order), a window around the
// rung nearest 50 %; else the first ones.
std::vector<Market> shownRungs(const std::vector<Market>& markets, std::int64_t count, bool ladder);
// The items of one topic in display order; decided items hidden unless asked for.
std::vector<ExploreItem> cards(const std::vector<Market>& markets, ExploreTopic topic, bool includeDecided,
                               TimePoint now);
// The same from the markets' items as items() folds them, for a caller that keeps those.
std::vector<ExploreItem> cardsOfItems(const std::vector<ExploreItem>& items, ExploreTopic topic, bool includeDecided,
                                      TimePoint now);

bool hasReliableMove(const Market& market);
bool isSolidMover(const Market& market);
// The highest outcome price is above 97 % or below 3 % (or there are no outcomes).
bool isDecided(const Market& market);
bool isYesNo(const Market& market);
// A Kalshi game market whose two outcomes are the two sides.
bool isKalshiTwoWay(const Market& market);
// The index of the highest price (the lower on ties); 0 with fewer than two outcomes.
std::int64_t leadIndex(const Market& market);
// The 24-hour change of outcome 0, or the negation for outcome 1 of a two-way market.
std::optional<double> change(const Market& market, std::int64_t outcome);
// Whole percentages, halves away from zero; two outcomes always add to 100. A price that is not a
// number shows as 0.
std::vector<std::int64_t> percents(const Market& market);
// One price as a whole percent, rounded as `percents` rounds it.
std::int64_t wholePercent(double price);
// "very likely", "likely", "toss-up", "unlikely", "long shot".
std::string word(double p);
// The price of one contract with the venue's taker fee at the market's own rate.
double allIn(const Market& market, double price, double contracts);
// What one contract of an outcome costs now (at the ask, or 1 − bid for the second side of a
// two-way market), fees included, at most 0.999.
double costAfterFees(const Market& market, std::int64_t outcome, double contracts);
// The question; a Kalshi game shows its event title (two-way) and the day from its ticker.
std::string cardTitle(const Market& market);
std::optional<GameStatus> gamePhase(const Market& market, TimePoint now);
bool isInPlay(const Market& market, TimePoint now);
// A Kalshi game played today in New York, with no start time or state known.
bool isGameDay(const Market& market, TimePoint now);

}  // namespace Explore
}  // namespace ondrika
