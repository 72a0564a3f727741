#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/discovery/explore.h"
#include "core/models/market.h"
#include "core/util/clock.h"

// What the browse grid's cards and the headline tiles above it show, worked out from the markets:
// every text, figure and colour role, so the screen only draws them. Pure; `locale` is an ICU
// locale id ("en_US") for the one date a card writes out.
namespace ondrika::ExploreCards {

// The colour roles a card hands the screen: "accent", "lavender", "mint", "yellow", "lilac", or
// "pastel0" ... "pastel5" for the six pastels cards take in turn.
std::string pastel(std::size_t index);

// "$1.2M traded today", "$40K today", "3K contracts today"; none without markets or when the
// first market is on Polymarket US (its volume is not told).
std::optional<std::string> tradedToday(const std::vector<Market>& markets, bool shortForm);
// "ends in 5 min", "ends in 3 h", "ends tomorrow", "ends in 12 days", "ends Mar 2027", "end date
// passed, awaiting result"; none without an end date.
std::optional<std::string> endsText(std::optional<TimePoint> end, TimePoint now, std::string_view locale);
// When the item's earliest-ending market starts, ends or awaits its result; none while a game is
// on, for a Kalshi game played today, or when nothing is known.
std::optional<std::string> whenText(const std::vector<Market>& markets, TimePoint now, std::string_view locale);

// Until when the meta line of these markets' card reads the same: every count it writes ("ends in
// 5 min", "starts in 3 h", "ends in 12 days") drops on a whole minute before the moment it counts
// to, and a Kalshi game's day turns on a whole minute of the clock. Later than `now` unless a count
// drops at `now` itself.
TimePoint metaStandsUntil(const std::vector<Market>& markets, TimePoint now);

// Whether the markets may ever show a game tag: any of them has a game's status or start time, or
// is a game on Kalshi (the tag follows the clock, so a card without one never needs it).
bool mayShowGameTag(const std::vector<Market>& markets);

// One headline tile: busiest today, biggest riser or ending soonest.
struct HeroTile {
    std::string label;  // "Busiest today", "Biggest riser", "Ending soonest"
    std::string value;  // "62% Yes", "+12 pts", "3 h"
    std::string title;  // the market's short card title
    std::string tone;   // "mint", "yellow", "lilac"
    Market market;
    friend bool operator==(const HeroTile&, const HeroTile&) = default;
};
// The tiles whose market exists, in their fixed order, chosen among the pool's undecided markets;
// the earlier market of the pool wins every tie.
std::vector<HeroTile> heroTiles(const std::vector<Market>& pool, TimePoint now, std::string_view locale);

// A bar's height in points, out of 150, for a first-outcome price: never under 16 once grown, and
// 12 at least while it grows in (it starts at 8 % of its height).
double barHeight(double price, bool grown);

struct Rung {
    Market market;
    std::string label;    // the group label, else the short question
    std::string percent;  // "45%"
    double height = 0;    // grown
    double startHeight = 0;
    std::string tone;
    friend bool operator==(const Rung&, const Rung&) = default;
};

// The card of an event: at most five bars, the meta line and the change of its leading market.
struct BarsCard {
    std::string title;
    std::vector<Market> markets;
    std::vector<Rung> rungs;
    std::string meta;  // "Kalshi · 8 outcomes · ends in 3 days"
    std::string changeLabel;
    std::optional<double> change;  // shown with changeLabel only when present
    friend bool operator==(const BarsCard&, const BarsCard&) = default;
};
BarsCard barsCard(const ExploreItem& event, TimePoint now, std::string_view locale);
// The meta line of an event's card, the one text of it that follows the clock.
std::string barsMeta(const std::vector<Market>& markets, TimePoint now, std::string_view locale);

struct RingSegment {
    double start = 0;  // fractions of the circle, clockwise from the top
    double end = 0;
    std::string tone;
    friend bool operator==(const RingSegment&, const RingSegment&) = default;
};
struct RingOutcome {
    std::string name;
    std::string percent;  // "38%"
    std::string tone;
    friend bool operator==(const RingOutcome&, const RingOutcome&) = default;
};

// The card of a single market. A market without outcomes draws no ring and "—" in its centre.
struct RingCard {
    std::string title;
    Market market;
    std::vector<RingSegment> segments;
    double leadValue = 0;     // the lead's whole percent / 100
    std::string leadFigure;   // "62%", or "—" without outcomes
    std::string leadName;     // "Yes", "No" or the leading outcome's name; empty without outcomes
    std::vector<RingOutcome> outcomes;  // the first four
    std::string costLine;     // "Yes: 63.1¢ a share after fees"; empty without outcomes
    std::string meta;         // "Polymarket · $1.2M today · ends in 3 days"
    std::optional<double> change;  // the lead's 24-hour change, when the market trades enough
    friend bool operator==(const RingCard&, const RingCard&) = default;
};
RingCard ringCard(const Market& market, TimePoint now, std::string_view locale);
// The meta line of a single market's card, the one text of it that follows the clock.
std::string ringMeta(const Market& market, TimePoint now, std::string_view locale);

// A fraction as the whole percent a ring card shows for it: 0.62 -> "62%", 0.085 -> "9%", so
// that a tile, a bar and a ring read one price alike.
std::string percentText(double fraction);

// The line under the grid while almost-decided markets are left out, "3 almost-decided markets
// hidden (...)".
std::string hiddenText(std::int64_t count);

}  // namespace ondrika::ExploreCards
