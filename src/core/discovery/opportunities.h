#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/discovery/opportunity.h"
#include "core/models/market.h"

// The price-mistake scanner: pure functions over markets already loaded. Nothing here reaches the
// network, keeps state or throws; a market without a usable quote is simply passed over.
namespace ondrika::Opportunities {

// Smallest locked-in profit per set, in dollars, that the scan keeps.
inline constexpr double minProfit = 0.005;
// Return on cost above which a mistake is taken for stale or thin data and dropped.
inline constexpr double maxPlausibleReturn = 0.25;
// Shares per leg assumed when a leg's fee is worked out (Kalshi rounds its fee per order).
inline constexpr double orderSize = 100;
// A set is a mistake only when it costs less than this per dollar it is sure to pay.
inline constexpr double maxCostPerDollar = 0.995;
// The two rungs of a ladder pair end less than this many seconds apart (48 hours).
inline constexpr double ladderEndWindow = 172'800;
// The two markets of a cross-venue pair end less than this many seconds apart (3 days).
inline constexpr double crossVenueEndWindow = 259'200;
// The matcher score from which a market on another venue counts as the same question.
inline constexpr double minMatchScore = 0.75;

// Whether a threshold market asks about a rise to its level or a fall to it.
enum class Direction { up, down };

// The number that sets each market of one event apart from its siblings, keyed by Market::id():
// the market's thresholds (no years, no written days) less those every market of the event
// shares, when exactly one remains.
std::map<std::string, double> levels(const std::vector<Market>& markets);
// From the question and group label: down words win over up words; none without either.
std::optional<Direction> direction(const Market& market);

// One event's markets as its lookup read them. `dropped` counts the open markets of the event the
// lookup could not read: with any missing, the markets are not known to be all the outcomes.
struct Event {
    std::vector<Market> markets;
    std::size_t dropped = 0;
};

// Whether a market's prices can be traded on: it has outcomes, and every outcome price and quote
// is a finite number from 0 to 1.
bool isQuotable(const Market& market);
// Dollars per share of one side, fee included for `contracts` shares, at most 1. Side 0 buys at
// the ask (or, on a market of other than two outcomes without an ask, at the first price); side 1
// of a two-way market buys No at 1 − bid. None without such a quote strictly inside 0...1.
std::optional<double> buyCost(const Market& market, std::int64_t side, double contracts = orderSize);

// One market's Yes and another's No, when together they cost less than the dollar one of them
// surely pays: the `kind`, the two legs in that order, their cost and the dollar; the caller words
// it. None when either side has no quote.
std::optional<Opportunity> yesNoPair(Opportunity::Kind kind, const Market& yesMarket, const Market& noMarket);

// Threshold markets of one event priced out of order: the easier Yes plus the harder No for less
// than a dollar. Up ladders first, then down ladders, each in pair order.
std::vector<Opportunity> ladders(const std::vector<Market>& markets);
// The markets of one exclusive event bought all on one side for less than they surely pay. The
// Yes side is tried only when the event is exhaustive and no open market of it was dropped.
std::optional<Opportunity> outcomeSet(const std::vector<Market>& markets, std::size_t dropped = 0);

// The same question priced on two venues: Yes on one and No on the other for less than a dollar.
// Questions pointing opposite ways (above and below) or with other sides are never the same.
// Kalshi against Polymarket, Polymarket US against Polymarket, Polymarket US against Kalshi.
std::vector<Opportunity> crossVenue(const std::vector<Market>& catalogue);
// The markets of `from` against their best matches among the two-way markets of `to`.
std::vector<Opportunity> crossVenue(const std::vector<Market>& catalogue, Venue from, Venue to);
// Whether two questions share at least 60 % of their specific words (generic ones left out).
bool sameSubject(std::string_view a, std::string_view b);
// Whether two questions set the same named sides against each other in the same order: two
// match-ups ("A vs B", "A beat B") share a word on each side; a plain question against a match-up
// must not name its second side without its first. Questions without a match-up agree.
bool sameSides(std::string_view a, std::string_view b);
// Whether two questions name the same level (within 0.5 %), day numbers of dates not counting.
bool sameLevel(std::string_view a, std::string_view b);

// Every price mistake: ladders and outcome sets of each event, then cross-venue pairs; too small
// or too good to be true ones dropped, one per id, best return first.
std::vector<Opportunity> scan(const std::vector<Event>& events, const std::vector<Market>& catalogue);

}  // namespace ondrika::Opportunities
