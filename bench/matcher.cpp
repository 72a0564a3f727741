// Ranking a typed question against the loaded markets, as the composer does on every keystroke.
// The goal: 10,000 markets ranked within one 16 ms frame on one core. The baseline ranks the same
// markets as a plain list, working out every question on the call.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/matching/market_matcher.h"
#include "median_time.h"
#include "question_words.h"
#include "run_then_print.h"

namespace {

using namespace ondrika;

// Market titles shaped like the venue's: levels, dates, teams, people and years, with repeats
// of common words so that a query shares words with many of them.
std::vector<Market> generatedMarkets(std::size_t count) {
    using namespace bench::words;
    std::vector<Market> markets;
    markets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* asset = assets[i % assets.size()];
        const auto* month = months[(i / 7) % months.size()];
        const auto* team = teams[i % teams.size()];
        const auto* other = teams[(i / teams.size() + 1 + i) % teams.size()];
        const auto* person = people[(i / 3) % people.size()];
        const int level = static_cast<int>(20 + (i * 37) % 180);
        const int day = static_cast<int>(1 + i % 28);
        const int year = static_cast<int>(2025 + i % 4);
        std::string question;
        switch (i % 8) {
            case 0: question = std::string("Will ") + asset + " hit $" + std::to_string(level) + "k by " + month + " " + std::to_string(day) + "?"; break;
            case 1: question = std::string(asset) + " above $" + std::to_string(level * 10) + " on " + month + " " + std::to_string(day) + ", " + std::to_string(year) + "?"; break;
            case 2: question = std::string(team) + " vs. " + other + ": O/U " + std::to_string(level) + ".5 Total Points"; break;
            case 3: question = std::string("Will the ") + team + " win the " + std::to_string(year) + " championship?"; break;
            case 4: question = std::string("Will ") + person + " win the " + std::to_string(year) + " election?"; break;
            case 5: question = std::string("Fed decreases interest rates by ") + std::to_string(25 * (1 + i % 3)) + " bps after " + month + " " + std::to_string(year) + " meeting?"; break;
            case 6: question = std::string("Highest temperature in city ") + std::to_string(i) + " on " + month + " " + std::to_string(day) + "?"; break;
            default: question = std::string("Will ") + person + " say \"" + asset + "\" during the " + month + " press conference?"; break;
        }
        Market market;
        market.venueID = std::to_string(i);
        market.question = std::move(question);
        market.outcomes = {{"Yes", 0.5, std::to_string(i) + "1"}, {"No", 0.5, std::to_string(i) + "2"}};
        markets.push_back(std::move(market));
    }
    return markets;
}

const char* const typedQuestion = "will btc hit 100k by the end of march";

// The composer's path: the market list prepared once, ranked per keystroke.
void rankPrepared(benchmark::State& state) {
    const MarketMatcher::Index index(generatedMarkets(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto matches = MarketMatcher::rank(typedQuestion, index, 5, true);
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(rankPrepared)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Preparing the list, paid once per market refresh.
void prepareIndex(benchmark::State& state) {
    const auto markets = generatedMarkets(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        MarketMatcher::Index index(markets);
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(prepareIndex)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A one-off ranking over a plain list, which works out every question on the call.
void rankPlainList(benchmark::State& state) {
    const auto markets = generatedMarkets(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto matches = MarketMatcher::rank(typedQuestion, markets, 5, true);
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(rankPlainList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

constexpr double goalMilliseconds = 16;

// One keystroke over 10,000 prepared markets against the goal, beside the plain list's ranking.
void printAgainstTheGoal() {
    const auto markets = generatedMarkets(10'000);
    const MarketMatcher::Index index(markets);
    const double prepared = bench::medianMilliseconds(
        [&] { benchmark::DoNotOptimize(MarketMatcher::rank(typedQuestion, index, 5, true)); });
    const double plain = bench::medianMilliseconds(
        [&] { benchmark::DoNotOptimize(MarketMatcher::rank(typedQuestion, markets, 5, true)); });
    std::printf("matcher: one keystroke over 10,000 prepared markets %.3f ms (median); goal within %.0f ms on one "
                "core (%s)\n",
                prepared, goalMilliseconds, prepared <= goalMilliseconds ? "met" : "NOT met");
    std::printf("matcher: baseline, the same markets as a plain list: %.3f ms; prepared is %.1fx faster\n", plain,
                plain / prepared);
}

}  // namespace

int main(int argc, char** argv) { return ondrika::bench::runThenPrint(argc, argv, printAgainstTheGoal); }
