#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

#include <fmt/printf.h>

#include "core/discovery/opportunities.h"
#include "core/matching/market_matcher.h"
#include "core/util/clock.h"
#include "core/util/regex.h"
#include "core/util/tolerance.h"

namespace ondrika::Opportunities {

namespace {

// Words that say nothing about which thing a question is about.
const std::set<std::string>& genericWords() {
    static const std::set<std::string> words = {
        "price", "above", "less", "close", "end", "will", "win", "market", "rate", "increase",
        "decrease", "reach", "dip", "hit", "january", "february", "march", "april", "may", "june",
        "july", "august", "september", "october", "november", "december", "et", "am", "pm", "usd",
        "following", "after", "meeting", "upper", "bound", "be", "than", "on", "at"};
    return words;
}

std::set<std::string> specificWords(std::string_view text) {
    std::set<std::string> words = MarketMatcher::tokens(text);
    for (const auto& word : genericWords()) words.erase(word);
    return words;
}

// The largest threshold of a text once its written dates are blanked out.
std::optional<double> levelOf(std::string_view text) {
    static const Regex day{MarketMatcher::dayPattern};
    const std::string rest = day.replaceAllWithinLimit(text, " ");
    const auto thresholds = MarketMatcher::split(MarketMatcher::numbers(rest)).thresholds;
    if (thresholds.empty()) return std::nullopt;
    return *thresholds.rbegin();
}

bool isTwoWay(const Market& market) { return market.outcomes.size() == 2 && isQuotable(market); }

// The two-way markets of each venue, prepared for ranking on first use and only then: a scan
// prepares every question once, whichever pairs its venue takes part in.
class VenueIndexes {
public:
    explicit VenueIndexes(const std::vector<Market>& catalogue) : catalogue_(catalogue) {}

    bool hasAny(Venue venue) const {
        return std::any_of(catalogue_.begin(), catalogue_.end(),
                           [venue](const Market& m) { return m.venue == venue && isTwoWay(m); });
    }

    const MarketMatcher::Index& of(Venue venue) {
        auto found = built_.find(venue);
        if (found != built_.end()) return found->second;
        std::vector<Market> markets;
        for (const auto& market : catalogue_) {
            if (market.venue == venue && isTwoWay(market)) markets.push_back(market);
        }
        return built_.emplace(venue, MarketMatcher::Index(std::move(markets))).first->second;
    }

private:
    const std::vector<Market>& catalogue_;
    std::map<Venue, MarketMatcher::Index> built_;
};

bool endsNear(const Market& a, const Market& b) {
    if (!a.endDate || !b.endDate) return false;
    return std::abs(secondsBetween(*a.endDate, *b.endDate)) < crossVenueEndWindow;
}

bool sameQuestion(const Market& market, const MarketMatcher::Match& match) {
    const std::string& a = market.question;
    const std::string& b = match.market.question;
    return Tolerance::atLeast(match.score, minMatchScore) && sameSubject(a, b) && sameLevel(a, b) &&
           MarketMatcher::months(a) == MarketMatcher::months(b) && endsNear(market, match.market);
}

std::optional<Opportunity> crossPair(const Market& yesMarket, const Market& noMarket) {
    const auto yes = buyCost(yesMarket, 0);
    const auto no = buyCost(noMarket, 1);
    if (!yes || !no) return std::nullopt;
    const double total = *yes + *no;
    if (!Tolerance::below(total, maxCostPerDollar)) return std::nullopt;
    const char* yesVenue = VenueInfo::displayName(yesMarket.venue);
    const char* noVenue = VenueInfo::displayName(noMarket.venue);
    Opportunity mistake;
    mistake.kind = Opportunity::Kind::crossVenue;
    mistake.title = std::string("Same question, two prices: ") + yesVenue + " vs " + noVenue;
    mistake.detail = fmt::sprintf(
        "Yes on %s costs %.1f¢ and No on %s costs %.1f¢. If both resolve the same way, the pair pays $1 for %.1f¢.",
        yesVenue, *yes * 100, noVenue, *no * 100, total * 100);
    mistake.legs = {{yesMarket, 0, *yes}, {noMarket, 1, *no}};
    mistake.cost = total;
    mistake.minPayout = 1;
    mistake.caution =
        "Read both rule sets: venues can resolve on different sources or times, which breaks the guarantee. You "
        "need an account on both. Costs assume 100 shares a leg: Kalshi rounds its fee up to the cent on every "
        "order.";
    return mistake;
}

void addPairs(VenueIndexes& indexes, Venue from, Venue to, std::vector<Opportunity>& result) {
    if (!indexes.hasAny(from) || !indexes.hasAny(to)) return;
    const MarketMatcher::Index& targets = indexes.of(to);
    const MarketMatcher::Index& askers = indexes.of(from);
    for (std::size_t i = 0; i < askers.size(); ++i) {
        const Market& market = askers.markets()[i];
        // Without an end date a market never pairs, so it is not worth ranking.
        if (!market.endDate) continue;
        const auto best = MarketMatcher::rank(askers, i, targets, 1);
        if (best.empty() || !sameQuestion(market, best.front())) continue;
        const Market& other = best.front().market;
        if (auto mistake = crossPair(other, market)) result.push_back(std::move(*mistake));
        if (auto mistake = crossPair(market, other)) result.push_back(std::move(*mistake));
    }
}

constexpr std::array<std::pair<Venue, Venue>, 3> venuePairs = {{
    {Venue::kalshi, Venue::polymarket},
    {Venue::polymarketUS, Venue::polymarket},
    {Venue::polymarketUS, Venue::kalshi},
}};

}  // namespace

bool sameSubject(std::string_view a, std::string_view b) {
    const auto ta = specificWords(a);
    const auto tb = specificWords(b);
    if (ta.empty() || tb.empty()) return false;
    std::size_t shared = 0;
    for (const auto& word : ta) shared += tb.count(word);
    return Tolerance::atLeast(static_cast<double>(shared) / static_cast<double>(std::min(ta.size(), tb.size())), 0.6);
}

bool sameLevel(std::string_view a, std::string_view b) {
    const auto la = levelOf(a);
    const auto lb = levelOf(b);
    if (!la && !lb) return true;
    if (!la || !lb) return false;
    return std::abs(*la - *lb) <= std::max(0.005 * std::max(*la, *lb), 1e-9);
}

std::vector<Opportunity> crossVenue(const std::vector<Market>& catalogue, Venue from, Venue to) {
    VenueIndexes indexes(catalogue);
    std::vector<Opportunity> result;
    addPairs(indexes, from, to, result);
    return result;
}

std::vector<Opportunity> crossVenue(const std::vector<Market>& catalogue) {
    VenueIndexes indexes(catalogue);
    std::vector<Opportunity> result;
    for (const auto& [from, to] : venuePairs) addPairs(indexes, from, to, result);
    return result;
}

std::vector<Opportunity> scan(const std::vector<Event>& events, const std::vector<Market>& catalogue) {
    std::vector<Opportunity> found;
    for (const auto& event : events) {
        if (event.markets.size() < 2) continue;
        for (auto& mistake : ladders(event.markets)) found.push_back(std::move(mistake));
        if (auto mistake = outcomeSet(event.markets, event.dropped)) found.push_back(std::move(*mistake));
    }
    for (auto& mistake : crossVenue(catalogue)) found.push_back(std::move(mistake));

    std::vector<Opportunity> kept;
    std::unordered_set<std::string> ids;
    for (auto& mistake : found) {
        if (!Tolerance::atLeast(mistake.profit(), minProfit)) continue;
        if (mistake.cost > 0 && Tolerance::above(mistake.profit() / mistake.cost, maxPlausibleReturn)) continue;
        if (!ids.insert(mistake.id()).second) continue;
        kept.push_back(std::move(mistake));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Opportunity& a, const Opportunity& b) { return a.returnOnCost() > b.returnOnCost(); });
    return kept;
}

}  // namespace ondrika::Opportunities
