/*
 * Folds a flat list of markets into browse cards and computes the small figures a card shows.
 * items() thins out Kalshi games, groups Yes/No markets by venue and event title, and asks
 * strikes() whether a group is a ladder before ordering it. cards() runs that folding itself,
 * while cardsOfItems() starts from items already folded; both then filter with showsUnder() and
 * sort with inTopicOrder(). Nothing is kept between calls and the current time comes in as an
 * argument, so calls need no particular order.
 */
#include "core/discovery/explore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/discovery/opportunities.h"
#include "core/matching/market_matcher.h"
#include "core/util/text.h"
#include "core/util/tolerance.h"
#include "core/venues/kalshi_client.h"
#include "core/venues/kalshi_fees.h"

namespace ondrika {

// An event's id depends on which market stands first, so a new display order can change the id
// while the title stays the same.
std::string ExploreItem::id() const {
    if (kind == Kind::single) return markets.empty() ? std::string() : markets.front().id();
    return "event:" + title + ":" + (markets.empty() ? std::string() : markets.front().id());
}

double ExploreItem::volume24h() const {
    double total = 0;
    for (const auto& market : markets) total += market.volume24h;
    return total;
}

std::optional<TimePoint> ExploreItem::endDate() const {
    // Stays empty until a dated market turns up; markets without an end date are skipped and do
    // not count as earliest.
    std::optional<TimePoint> earliest;
    for (const auto& market : markets) {
        if (market.endDate && (!earliest || *market.endDate < *earliest)) earliest = market.endDate;
    }
    return earliest;
}

// Counts each known change whatever its volume, unlike reliableMove(), which is what the movers
// topic sorts by.
double ExploreItem::biggestMove() const {
    double largest = 0;
    for (const auto& market : markets) {
        if (market.priceChange24h) largest = std::max(largest, std::abs(*market.priceChange24h));
    }
    return largest;
}

std::optional<ExploreTopic> ExploreItem::subject() const {
    for (const auto& market : markets) {
        if (auto topic = ExploreTopicInfo::subject(market)) return topic;
    }
    return std::nullopt;
}

namespace Explore {

namespace {

// The maps are keyed by market id, so a size below count means a market got no value or two share
// an id. The set then catches equal values: strikes 100 and 100 for two markets leave one entry
// and are refused.
bool hasDistinctValues(const std::map<std::string, double>& map, std::size_t count) {
    if (map.size() != count) return false;
    std::set<double> values;
    for (const auto& entry : map) values.insert(entry.second);
    return values.size() == count;
}

// A strike label may carry only the scale letters k and m besides its number.
bool labelHasOnlyScaleLetters(std::string_view label) {
    // The callback cannot stop the walk, so one foreign letter clears the flag for good. "$100k"
    // passes and "100 or more" fails. A label without letters or digits passes too; strikes()
    // turns it down later for having no number.
    bool ok = true;
    Text::forEachCodePoint(label, [&](const Text::CodePoint& point) {
        if (Text::isLetter(point.value) && point.value != U'k' && point.value != U'K' && point.value != U'm' &&
            point.value != U'M') {
            ok = false;
        }
    });
    return ok;
}

// The largest absolute 24-hour change among the markets whose change is backed by volume.
std::optional<double> reliableMove(const ExploreItem& item) {
    // Empty means no market had a backed change, which differs from a backed change of 0. The
    // dereference below relies on hasReliableMove() having checked that the change exists.
    std::optional<double> largest;
    for (const auto& market : item.markets) {
        if (hasReliableMove(market)) largest = std::max(largest.value_or(0), std::abs(*market.priceChange24h));
    }
    return largest;
}

// Computes each key once, sorts ascending and compares keys alone, so items with equal keys keep
// their input order.
template <class Key>
void stableSortBy(std::vector<ExploreItem>& items, Key key) {
    std::vector<std::pair<decltype(key(items.front())), ExploreItem>> keyed;
    keyed.reserve(items.size());
    // std::move is only a cast here: the item is emptied when the pair is built, after key(item)
    // has read it.
    for (auto& item : items) keyed.emplace_back(key(item), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.clear();
    for (auto& entry : keyed) items.push_back(std::move(entry.second));
}

}  // namespace

// The search starts at 0, so a market without outcomes ends below 0.03 and counts as decided.
// Otherwise the highest price settles it: 0.98 and 0.02 is decided, 0.90 and 0.10 is not.
bool isDecided(const Market& market) {
    double highest = 0;
    for (const auto& outcome : market.outcomes) highest = std::max(highest, outcome.price);
    return Tolerance::above(highest, 0.97) || Tolerance::below(highest, 0.03);
}

// The order matters: Yes must be outcome 0. A market that lists No first does not match, whatever
// the letter case.
bool isYesNo(const Market& market) {
    return market.outcomes.size() == 2 && Text::lowercase(market.outcomes[0].name) == "yes" &&
           Text::lowercase(market.outcomes[1].name) == "no";
}

// Requiring eventSlug here is what lets items() dereference it without another check.
bool isKalshiTwoWay(const Market& market) {
    return market.venue == Venue::kalshi && market.eventSlug && market.outcomes.size() == 2 && !isYesNo(market);
}

bool hasReliableMove(const Market& market) {
    return market.priceChange24h.has_value() && market.volume24h >= minMoverVolume;
}

// The volume floor is higher than the one in hasReliableMove(), so that call matters here for the
// presence of a change. An unknown spread disqualifies the market, and Kalshi markets skip the
// liquidity floor.
bool isSolidMover(const Market& market) {
    if (!hasReliableMove(market) || market.volume24h < minRiserVolume) return false;
    const auto spread = market.spread();
    if (!spread || !Tolerance::atMost(*spread, maxRiserSpread)) return false;
    return market.venue == Venue::kalshi || market.liquidity >= minRiserLiquidity;
}

std::int64_t leadIndex(const Market& market) {
    if (market.outcomes.size() < 2) return 0;
    std::size_t best = 0;
    // The strict comparison keeps the lower index on ties: 0.4, 0.4, 0.2 gives 0.
    for (std::size_t i = 1; i < market.outcomes.size(); ++i) {
        if (market.outcomes[i].price > market.outcomes[best].price) best = i;
    }
    return static_cast<std::int64_t>(best);
}

// The stored change belongs to outcome 0. With two outcomes the other side mirrors it, so +0.05 on
// the first is -0.05 on the second. With three or more, nothing can be derived for the rest.
std::optional<double> change(const Market& market, std::int64_t outcome) {
    if (!market.priceChange24h) return std::nullopt;
    if (outcome == 0) return *market.priceChange24h;
    if (outcome == 1 && market.outcomes.size() == 2) return -*market.priceChange24h;
    return std::nullopt;
}

// The 1e15 bound keeps the rounded value well inside 64 bits. A price of 0.125 becomes 12.5 and
// rounds to 13.
std::int64_t wholePercent(double price) {
    const double value = price * 100;
    // A damaged price shows as 0 rather than an undefined conversion.
    return std::isfinite(value) && std::abs(value) < 1e15 ? std::llround(value) : 0;
}

std::vector<std::int64_t> percents(const Market& market) {
    std::vector<std::int64_t> result;
    for (const auto& outcome : market.outcomes) result.push_back(wholePercent(outcome.price));
    // Rounding both sides separately could add up to 101: 0.125 and 0.875 give 13 and 88. Taking
    // the second from the first makes it 87.
    if (result.size() == 2) result[1] = 100 - result[0];
    return result;
}

// The bounds are tested from the top down, so each test needs only its lower limit: 0.7 misses
// 0.85, meets 0.6 and reads "likely".
std::string word(double p) {
    if (Tolerance::atLeast(p, 0.85)) return "very likely";
    if (Tolerance::atLeast(p, 0.6)) return "likely";
    if (Tolerance::atLeast(p, 0.4)) return "toss-up";
    if (Tolerance::atLeast(p, 0.15)) return "unlikely";
    return "long shot";
}

double allIn(const Market& market, double price, double contracts) {
    return KalshiFees::allIn(market, price, contracts);
}

// Starts from the listed price and raises it to the current quote, never lowers it. Buying the
// second side means matching a bid on the first: listed at 0.40 with a best bid of 0.55, it costs
// max(0.40, 0.45) = 0.45 before fees. An index out of range starts from 0.
double costAfterFees(const Market& market, std::int64_t outcome, double contracts) {
    const bool inRange = outcome >= 0 && static_cast<std::size_t>(outcome) < market.outcomes.size();
    double price = inRange ? market.outcomes[static_cast<std::size_t>(outcome)].price : 0;
    if (outcome == 0 && market.bestAsk) price = std::max(price, *market.bestAsk);
    if (outcome == 1 && market.outcomes.size() == 2 && market.bestBid) price = std::max(price, 1 - *market.bestBid);
    return std::min(allIn(market, price, contracts), 0.999);
}

std::string cardTitle(const Market& market) {
    if (market.venue == Venue::kalshi && market.eventTitle && market.eventSlug &&
        KalshiClient::isGame(*market.eventSlug)) {
        // A two-way game's question gives way to the event title, while a Yes/No game market keeps
        // its question. Either gets the day appended when the ticker yields one.
        const std::string& base = isKalshiTwoWay(market) ? *market.eventTitle : market.question;
        if (const auto day = KalshiClient::gameDayText(*market.eventSlug)) return base + " · " + *day;
        return base;
    }
    return market.question;
}

// A reported live or ended state outranks the clock. Otherwise a known start time decides, even
// over a reported upcoming state, and a start equal to now is already live. Without a start time
// the reported state is returned, which may be none.
std::optional<GameStatus> gamePhase(const Market& market, TimePoint now) {
    if (market.gameStatus == GameStatus::live || market.gameStatus == GameStatus::ended) return market.gameStatus;
    if (market.gameStartTime) return *market.gameStartTime <= now ? GameStatus::live : GameStatus::upcoming;
    return market.gameStatus;
}

// True exactly when gamePhase() gives live or ended, so a finished game counts as well.
bool isInPlay(const Market& market, TimePoint now) {
    if (market.gameStatus == GameStatus::live || market.gameStatus == GameStatus::ended) return true;
    return market.gameStartTime && *market.gameStartTime <= now;
}

// A reported state or start time rules this out, because gamePhase() can then say more than the
// calendar day in the ticker.
bool isGameDay(const Market& market, TimePoint now) {
    if (market.venue != Venue::kalshi || market.gameStatus || market.gameStartTime || !market.eventSlug) return false;
    if (!KalshiClient::isGame(*market.eventSlug)) return false;
    const auto day = KalshiClient::gameDay(*market.eventSlug);
    return day && *day == KalshiClient::dayKey(now);
}

// All or nothing, in two attempts: levels found by Opportunities first, then numbers in the group
// labels. Labels "100" and "150" make a ladder of two; one label that is missing, wordy or without
// a number ends the attempt for the whole group.
std::optional<std::map<std::string, double>> strikes(const std::vector<Market>& markets) {
    if (markets.size() < 2) return std::nullopt;
    auto levels = Opportunities::levels(markets);
    if (hasDistinctValues(levels, markets.size())) return levels;
    std::map<std::string, double> fromLabels;
    for (const auto& market : markets) {
        if (!market.groupLabel || !labelHasOnlyScaleLetters(*market.groupLabel)) return std::nullopt;
        const auto numbers = MarketMatcher::numbers(*market.groupLabel);
        if (numbers.empty()) return std::nullopt;
        fromLabels[market.id()] = *numbers.begin();
    }
    if (!hasDistinctValues(fromLabels, markets.size())) return std::nullopt;
    return fromLabels;
}

bool isLadder(const std::vector<Market>& markets) { return strikes(markets).has_value(); }

namespace {

// The markets in display order, given their strikes when they form a ladder.
std::vector<Market> inDisplayOrder(std::vector<Market> markets,
                                   const std::optional<std::map<std::string, double>>& strikeOf) {
    if (!strikeOf) {
        std::stable_sort(markets.begin(), markets.end(),
                         [](const Market& a, const Market& b) { return a.leadPrice() > b.leadPrice(); });
        return markets;
    }
    // Rises by strike upward, then falls by strike downward; equal places keep their first order.
    struct Place {
        bool falls;
        double key;
        std::size_t index;
        bool operator<(const Place& other) const {
            // false sorts before true, which puts the rising rungs first. The index settles ties
            // because std::sort is not stable.
            return std::tie(falls, key, index) < std::tie(other.falls, other.key, other.index);
        }
    };
    std::vector<Place> places;
    places.reserve(markets.size());
    for (std::size_t i = 0; i < markets.size(); ++i) {
        const bool falls = Opportunities::direction(markets[i]) == Opportunities::Direction::down;
        // at() throws on an unknown id, so strikeOf must come from strikes() on this same list,
        // which gives a strike for every market or none at all.
        const double strike = strikeOf->at(markets[i].id());
        // Negating a falling strike turns the ascending sort into a descending one. Rising 120 and
        // 100 with falling 80 and 90 get the keys 120, 100, -80, -90 and come out as 100, 120, 90,
        // 80.
        places.push_back({falls, falls ? -strike : strike, i});
    }
    std::sort(places.begin(), places.end());
    std::vector<Market> result;
    result.reserve(markets.size());
    for (const auto& place : places) result.push_back(std::move(markets[place.index]));
    return result;
}

}  // namespace

std::vector<Market> ordered(const std::vector<Market>& markets) { return inDisplayOrder(markets, strikes(markets)); }

std::vector<Market> shownRungs(const std::vector<Market>& markets, std::int64_t count, bool ladder) {
    // Must come before the cast below, which would turn a negative count into a huge size.
    if (count <= 0) return {};
    const std::size_t room = static_cast<std::size_t>(count);
    if (room < markets.size() && ladder) {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < markets.size(); ++i) {
            // Strictly nearer, so of two rungs equally far from 0.5 the earlier one stays.
            if (std::abs(markets[i].leadPrice() - 0.5) < std::abs(markets[nearest].leadPrice() - 0.5)) nearest = i;
        }
        // Centres the window on the nearest rung, then clamps it to the list. With 7 rungs, count
        // 3 and the nearest at index 6, wanted is 5 and last is 4, so rungs 4 to 6 show. With the
        // nearest at index 0, wanted is -1 and the window starts at 0.
        const std::int64_t wanted = static_cast<std::int64_t>(nearest) - count / 2;
        const std::int64_t last = static_cast<std::int64_t>(markets.size() - room);
        const std::size_t start = static_cast<std::size_t>(std::clamp<std::int64_t>(wanted, 0, last));
        return {markets.begin() + static_cast<std::ptrdiff_t>(start),
                markets.begin() + static_cast<std::ptrdiff_t>(start + room)};
    }
    return {markets.begin(), markets.begin() + static_cast<std::ptrdiff_t>(std::min(room, markets.size()))};
}

std::vector<ExploreItem> items(std::vector<Market> markets) {
    // One market per Kalshi game: the busiest, the first on ties.
    std::unordered_map<std::string, std::size_t> busiest;
    // The winners are settled in a pass of their own because the next loop moves markets away, and
    // a busier one may come late in the list.
    for (std::size_t i = 0; i < markets.size(); ++i) {
        if (!isKalshiTwoWay(markets[i])) continue;
        auto [kept, inserted] = busiest.emplace(*markets[i].eventSlug, i);
        if (!inserted && markets[i].volume24h > markets[kept->second].volume24h) kept->second = i;
    }

    std::vector<ExploreItem> result;
    // The hash map has no useful order, so the keys are also listed as they are first met.
    std::vector<std::string> groupOrder;
    std::unordered_map<std::string, std::vector<Market>> groups;
    for (std::size_t i = 0; i < markets.size(); ++i) {
        Market& market = markets[i];
        if (isKalshiTwoWay(market) && busiest.at(*market.eventSlug) != i) continue;
        if (market.eventTitle && market.groupLabel && isYesNo(market)) {
            // The control character keeps the venue and the title from running together in the
            // key.
            std::string key = std::string(VenueInfo::rawValue(market.venue)) + '\x1f' + *market.eventTitle;
            auto [group, inserted] = groups.try_emplace(key);
            // try_emplace() was given an lvalue and copied the key, so it can be moved here.
            if (inserted) groupOrder.push_back(std::move(key));
            group->second.push_back(std::move(market));
            continue;
        }
        result.push_back(ExploreItem::single(std::move(market)));
    }
    for (const auto& key : groupOrder) {
        auto& group = groups.at(key);
        // Has to run before the group is moved into inDisplayOrder() on the next line.
        const auto strikeOf = strikes(group);
        auto ordered = inDisplayOrder(std::move(group), strikeOf);
        // A group of one becomes a plain single card, without an event title of its own.
        if (ordered.size() == 1) {
            result.push_back(ExploreItem::single(std::move(ordered.front())));
        } else {
            // Copied out first, since the vector holding it is moved in the next call.
            std::string title = *ordered.front().eventTitle;
            result.push_back(ExploreItem::event(std::move(title), std::move(ordered), strikeOf.has_value()));
        }
    }
    return result;
}

namespace {

// Whether an item shows under a topic: decided items only when asked for, subjects' own items.
bool showsUnder(const ExploreItem& item, ExploreTopic topic, bool includeDecided) {
    // An event is hidden only when every one of its markets is decided; one open market keeps the
    // whole card. An item without markets counts as decided.
    if (!includeDecided &&
        std::all_of(item.markets.begin(), item.markets.end(), [](const Market& m) { return isDecided(m); }))
        return false;
    // Trending, ending soon and movers take items of any subject. An item with no subject appears
    // under none of the subject topics.
    return !ExploreTopicInfo::isSubject(topic) || item.subject() == topic;
}

// The kept items in the topic's order: movers by their move, ending soon by their end, the rest by
// the day's volume.
std::vector<ExploreItem> inTopicOrder(std::vector<ExploreItem> kept, ExploreTopic topic, TimePoint now) {
    if (kept.empty()) return kept;

    switch (topic) {
        case ExploreTopic::movers: {
            std::vector<std::pair<double, ExploreItem>> movers;
            for (auto& item : kept) {
                const auto move = reliableMove(item);
                // Items without a volume-backed change, or with one under a percentage point, are
                // left out, so this topic can return fewer items than it was given.
                if (move && Tolerance::atLeast(*move, 0.01)) movers.emplace_back(*move, std::move(item));
            }
            std::stable_sort(movers.begin(), movers.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            std::vector<ExploreItem> result;
            for (auto& entry : movers) result.push_back(std::move(entry.second));
            return result;
        }
        case ExploreTopic::endingSoon: {
            std::vector<ExploreItem> ending;
            for (auto& item : kept) {
                const auto end = item.endDate();
                if (!end || *end > now) ending.push_back(std::move(item));
            }
            if (ending.empty()) return ending;
            // Undated items pass the filter above and take the latest possible time as their key,
            // which places them last.
            stableSortBy(ending, [](const ExploreItem& item) { return item.endDate().value_or(TimePoint::max()); });
            return ending;
        }
        default:
            // The helper sorts ascending, so the negated volume puts the busiest first. This
            // branch serves trending and all the subjects.
            stableSortBy(kept, [](const ExploreItem& item) { return -item.volume24h(); });
            return kept;
    }
}

}  // namespace

std::vector<ExploreItem> cards(const std::vector<Market>& markets, ExploreTopic topic, bool includeDecided,
                               TimePoint now) {
    std::vector<ExploreItem> all = items(markets);
    std::vector<ExploreItem> kept;
    for (auto& item : all)
        if (showsUnder(item, topic, includeDecided)) kept.push_back(std::move(item));
    return inTopicOrder(std::move(kept), topic, now);
}

// Copies each kept item, as the caller holds on to its list. The parameter hides the function
// items() inside this body.
std::vector<ExploreItem> cardsOfItems(const std::vector<ExploreItem>& items, ExploreTopic topic, bool includeDecided,
                                      TimePoint now) {
    std::vector<ExploreItem> kept;
    for (const auto& item : items)
        if (showsUnder(item, topic, includeDecided)) kept.push_back(item);
    return inTopicOrder(std::move(kept), topic, now);
}

}  // namespace Explore
}  // namespace ondrika
