// The price-mistake scan over the loaded catalogue, as the price-mistakes panel and the background
// watch run it. The goal: 1,000 Kalshi markets against 1,000 Polymarket markets within 100 ms on
// one core.
//
// Beside it runs the naive all-pairs scan: every market ranked against each market of the other
// venue as a one-market list, which works out both questions for every pair. It is timed on a
// slice of the Kalshi markets and scaled to the whole list, since the whole would take minutes;
// on the slice both must find the same mistakes.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/discovery/opportunities.h"
#include "core/matching/market_matcher.h"
#include "core/util/dates.h"
#include "median_time.h"
#include "question_words.h"

namespace {

using namespace ondrika;
using bench::medianMilliseconds;

constexpr std::size_t kMarkets = 1000;
constexpr std::size_t kSlice = 40;
constexpr double kGoalMilliseconds = 100;
constexpr std::size_t kPlantEvery = 10;

volatile std::size_t sink = 0;

// Questions shaped like the venues': levels, dates, teams, people and years, sharing common words.
std::string question(std::size_t i, std::size_t salt) {
    using namespace bench::words;
    const std::size_t k = i * 7 + salt;
    const std::string asset = assets[k % assets.size()];
    const std::string month = months[(k / 7) % months.size()];
    const std::string team = teams[k % teams.size()];
    const std::string other = teams[(k / teams.size() + 1 + k) % teams.size()];
    const std::string person = people[(k / 3) % people.size()];
    // Every question carries its own number, so no two are the same text unless planted.
    const std::string level = std::to_string(100 + k);
    const std::string day = std::to_string(1 + k % 28);
    const std::string year = std::to_string(2026 + k % 3);
    switch (k % 6) {
        case 0: return "Will " + asset + " hit $" + level + "k by " + month + " " + day + "?";
        case 1: return asset + " above $" + level + "0 on " + month + " " + day + ", " + year + "?";
        case 2: return team + " vs. " + other + ": O/U " + level + ".5 total points on " + month + " " + day + "?";
        case 3: return "Will " + person + " win district " + level + " in the " + year + " " + team + " city election?";
        case 4: return "Fed funds upper bound above " + level + " bps after the " + month + " " + year + " meeting?";
        default: return "Will " + person + " say \"" + asset + "\" " + level + " times during the " + month + " press conference?";
    }
}

Market market(Venue venue, std::size_t i, std::string text, double bid, double ask) {
    Market result;
    result.venue = venue;
    result.venueID = (venue == Venue::kalshi ? "KX-" : "") + std::to_string(i);
    result.question = std::move(text);
    result.outcomes = {{"Yes", (bid + ask) / 2, std::nullopt}, {"No", 1 - (bid + ask) / 2, std::nullopt}};
    result.bestBid = bid;
    result.bestAsk = ask;
    result.endDate = *DateParsing::parse("2026-06-30T23:59:00Z");
    if (venue == Venue::kalshi) result.takerFeeRate = 0.07;
    return result;
}

// Kalshi and Polymarket lists of `count` each; every tenth Kalshi market has a Polymarket twin
// whose No is cheap enough that the pair costs under a dollar.
std::vector<Market> catalogue(std::size_t count) {
    std::vector<Market> markets;
    for (std::size_t i = 0; i < count; ++i) {
        markets.push_back(market(Venue::kalshi, i, question(i, 0), 0.44, 0.45));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const bool twin = i % kPlantEvery == 0;
        const std::string text = twin ? question(i, 0) : question(i, 3);
        markets.push_back(market(Venue::polymarket, i, text, twin ? 0.50 : 0.40, twin ? 0.52 : 0.42));
    }
    return markets;
}

// The scan with one ranking per pair of markets, both questions worked out each time.
std::size_t naiveScan(const std::vector<Market>& kalshi, const std::vector<Market>& polymarket) {
    std::size_t found = 0;
    for (const auto& asking : kalshi) {
        std::optional<MarketMatcher::Match> best;
        for (const auto& target : polymarket) {
            const auto matches = MarketMatcher::rank(asking.question, std::vector<Market>{target}, 1, true);
            if (!matches.empty() && (!best || matches.front().score > best->score)) best = matches.front();
        }
        if (!best || best->score < Opportunities::minMatchScore) continue;
        const std::string& a = asking.question;
        const std::string& b = best->market.question;
        const auto da = Opportunities::direction(asking);
        const auto db = Opportunities::direction(best->market);
        if (!Opportunities::sameSubject(a, b) || !Opportunities::sameLevel(a, b) ||
            MarketMatcher::months(a) != MarketMatcher::months(b) || (da && db && *da != *db) ||
            !Opportunities::sameSides(a, b)) {
            continue;
        }
        const Market& other = best->market;
        for (const auto& [yes, no] : {std::pair{&other, &asking}, std::pair{&asking, &other}}) {
            const auto yesCost = Opportunities::buyCost(*yes, 0);
            const auto noCost = Opportunities::buyCost(*no, 1);
            if (yesCost && noCost && *yesCost + *noCost < Opportunities::maxCostPerDollar) ++found;
        }
    }
    return found;
}

}  // namespace

int main() {
    const auto markets = catalogue(kMarkets);
    std::size_t found = 0;
    const double fast = medianMilliseconds([&] {
        found = Opportunities::crossVenue(markets).size();
        sink = sink + found;
    });

    const std::vector<Market> kalshi(markets.begin(), markets.begin() + kSlice);
    const std::vector<Market> polymarket(markets.begin() + kMarkets, markets.end());
    std::vector<Market> sliceCatalogue = kalshi;
    sliceCatalogue.insert(sliceCatalogue.end(), polymarket.begin(), polymarket.end());
    const std::size_t fastOnSlice = Opportunities::crossVenue(sliceCatalogue).size();
    const auto start = std::chrono::steady_clock::now();
    const std::size_t naiveOnSlice = naiveScan(kalshi, polymarket);
    const double naiveSlice = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double naive = naiveSlice * double(kMarkets) / double(kSlice);

    std::printf("scan: %zu x %zu markets, %zu planted pairs, %zu mistakes found\n", kMarkets, kMarkets,
                kMarkets / kPlantEvery, found);
    std::printf("scan: prepared once  %10.1f ms (median; goal under %.0f ms on one core) %s\n", fast,
                kGoalMilliseconds, fast < kGoalMilliseconds ? "ok" : "MISSED");
    std::printf("scan: naive pairs    %10.1f ms (%.1f ms for %zu of the %zu, scaled)  ratio %.0fx\n", naive,
                naiveSlice, kSlice, kMarkets, naive / fast);
    std::printf("scan: on the slice both find %zu and %zu mistakes %s\n", fastOnSlice, naiveOnSlice,
                fastOnSlice == naiveOnSlice ? "(same)" : "(DIFFER)");
    return found >= kMarkets / kPlantEvery && fastOnSlice == naiveOnSlice ? 0 : 1;
}
