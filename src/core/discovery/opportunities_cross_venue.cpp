#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/printf.h>

#include "core/discovery/opportunities.h"
#include "core/matching/market_matcher.h"
#include "core/util/clock.h"
#include "core/util/regex.h"
#include "core/util/text.h"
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

bool sharesAny(const std::set<std::string>& a, const std::set<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& word) { return b.contains(word); });
}

// The word that sets two named sides against each other: "Celtics vs. Lakers", "Celtics beat Lakers".
const Regex& matchUpWord() {
    static const Regex pattern(R"re(\b(vs|versus|v|beats?|defeats?|against)\b|@)re");
    return pattern;
}

// The specific words before and after the first match-up word; none without one, or with no
// side named on either of its ends.
struct MatchUp {
    std::set<std::string> first;
    std::set<std::string> second;
};

std::optional<MatchUp> matchUp(std::string_view question) {
    const std::string text = Text::lowercase(question);
    const auto found = matchUpWord().allWithinLimit(text);
    if (found.empty()) return std::nullopt;
    MatchUp sides{specificWords(std::string_view(text).substr(0, found.front().start)),
                  specificWords(std::string_view(text).substr(found.front().end))};
    if (sides.first.empty() || sides.second.empty()) return std::nullopt;
    return sides;
}

// Opposite directions ask opposite questions; a question without a direction word is left to the
// other tests.
bool sameDirection(const Market& a, const Market& b) {
    const auto da = direction(a);
    const auto db = direction(b);
    return !da || !db || *da == *db;
}

bool isTwoWay(const Market& market) { return market.outcomes.size() == 2 && isQuotable(market); }

// The two-way markets of one venue prepared for ranking, with where each sits in the list.
struct VenueIndex {
    MarketMatcher::Index index;
    std::unordered_map<std::string, std::size_t> positions;  // by Market::id()
};

// The venues' indexes, each built on first use and only then: a scan prepares every question once,
// whichever pairs its venue takes part in.
class VenueIndexes {
public:
    explicit VenueIndexes(const std::vector<Market>& catalogue) : catalogue_(catalogue) {}

    bool hasAny(Venue venue) const {
        return std::any_of(catalogue_.begin(), catalogue_.end(),
                           [venue](const Market& m) { return m.venue == venue && isTwoWay(m); });
    }

    const VenueIndex& of(Venue venue) {
        auto found = built_.find(venue);
        if (found != built_.end()) return found->second;
        std::vector<Market> markets;
        for (const auto& market : catalogue_) {
            if (market.venue == venue && isTwoWay(market)) markets.push_back(market);
        }
        VenueIndex result;
        for (std::size_t i = 0; i < markets.size(); ++i) result.positions.emplace(markets[i].id(), i);
        result.index = MarketMatcher::Index(std::move(markets));
        return built_.emplace(venue, std::move(result)).first->second;
    }

private:
    const std::vector<Market>& catalogue_;
    std::map<Venue, VenueIndex> built_;
};

// Two levels name the same threshold within half a percent; no level on either side agrees too.
bool levelsAgree(std::optional<double> a, std::optional<double> b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    return std::abs(*a - *b) <= std::max(0.005 * std::max(*a, *b), 1e-9);
}

bool endsNear(const Market& a, const Market& b) {
    if (!a.endDate || !b.endDate) return false;
    return std::abs(secondsBetween(*a.endDate, *b.endDate)) < crossVenueEndWindow;
}

// The rule's tests of a best match; the levels come from the indexes, worked out when they were built.
bool sameQuestion(const Market& market, std::optional<double> level, const MarketMatcher::Match& match,
                  std::optional<double> matchLevel) {
    const std::string& a = market.question;
    const std::string& b = match.market.question;
    return Tolerance::atLeast(match.score, minMatchScore) && sameSubject(a, b) && levelsAgree(level, matchLevel) &&
           MarketMatcher::months(a) == MarketMatcher::months(b) && endsNear(market, match.market) &&
           sameDirection(market, match.market) && sameSides(a, b);
}

std::optional<Opportunity> crossPair(const Market& yesMarket, const Market& noMarket) {
    auto mistake = yesNoPair(Opportunity::Kind::crossVenue, yesMarket, noMarket);
    if (!mistake) return std::nullopt;
    const char* yesVenue = VenueInfo::displayName(yesMarket.venue);
    const char* noVenue = VenueInfo::displayName(noMarket.venue);
    mistake->title = std::string("Same question, two prices: ") + yesVenue + " vs " + noVenue;
    mistake->detail = fmt::sprintf(
        "Yes on %s costs %.1f¢ and No on %s costs %.1f¢. If both resolve the same way, the pair pays $1 for %.1f¢.",
        yesVenue, mistake->legs[0].cost * 100, noVenue, mistake->legs[1].cost * 100, mistake->cost * 100);
    mistake->caution =
        "Read both rule sets: venues can resolve on different sources or times, which breaks the guarantee. You "
        "need an account on both. Costs assume 100 shares a leg: Kalshi rounds its fee up to the cent on every "
        "order.";
    return mistake;
}

void addPairs(VenueIndexes& indexes, Venue from, Venue to, std::vector<Opportunity>& result) {
    if (!indexes.hasAny(from) || !indexes.hasAny(to)) return;
    const VenueIndex& targets = indexes.of(to);
    const VenueIndex& askers = indexes.of(from);
    for (std::size_t i = 0; i < askers.index.size(); ++i) {
        const Market& market = askers.index.markets()[i];
        // Without an end date a market never pairs, so it is not worth ranking.
        if (!market.endDate) continue;
        const auto best = MarketMatcher::rank(askers.index, i, targets.index, 1);
        if (best.empty()) continue;
        const Market& other = best.front().market;
        const auto otherLevel = targets.index.threshold(targets.positions.at(other.id()));
        if (!sameQuestion(market, askers.index.threshold(i), best.front(), otherLevel)) continue;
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

bool sameSides(std::string_view a, std::string_view b) {
    const auto ma = matchUp(a);
    const auto mb = matchUp(b);
    if (ma && mb) return sharesAny(ma->first, mb->first) && sharesAny(ma->second, mb->second);
    if (!ma && !mb) return true;
    // One match-up against a plain question: the plain one must not name only the second side.
    const MatchUp& sides = ma ? *ma : *mb;
    const auto words = specificWords(ma ? b : a);
    return !(sharesAny(words, sides.second) && !sharesAny(words, sides.first));
}

bool sameLevel(std::string_view a, std::string_view b) {
    // The largest threshold once written dates are left out, so that day numbers are no levels.
    return levelsAgree(MarketMatcher::threshold(a), MarketMatcher::threshold(b));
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
