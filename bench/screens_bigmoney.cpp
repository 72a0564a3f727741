// The big-money screen's GUI-thread work for one load over a full feed window (500 trades): taking
// in the window, the outcome prices of the 30 rows shown and the leaderboard, which builds the
// tiles (the biggest-trade search covers all 500) and the 30 rows with their relative times. The
// goal is under a frame (16 ms). Its baseline is the part no screen can avoid: copying the window
// off the worker's result and finding the biggest trade in it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "app/presenters/bigmoney/big_money.h"
#include "median_time.h"
#include "run_then_print.h"
#include "support/fakes.h"

namespace {

using namespace ondrika;

// Fills one screen model with made-up trades, outcome prices and leaders, then times how long it
// takes to absorb them. A single shared Screen owns the application state, the model and the input
// data, and the load and the baseline both work on it. Each is measured twice: by Google Benchmark
// for its own table, then by the median timer for the line that compares load, goal and baseline.
// The data is built once, so repeated loads hand the model the same input again.
constexpr double frameMilliseconds = 16;

struct Screen {
    std::filesystem::path folder;
    // Declared before the model, which is given its raw pointer, so that the model is destroyed
    // first.
    std::unique_ptr<AppState> state;
    BigMoney money;
    WhaleTracker::FeedWindow window;
    BigMoney::OutcomesNow outcomes;
    std::vector<LeaderboardEntry> leaders;

    Screen() {
        // A writable array, because mkdtemp replaces the six X's in place with the name it picks.
        char name[] = "/tmp/ondrika-bench-bigmoney-XXXXXX";
        folder = ::mkdtemp(name);
        AppState::Options options;
        options.dataFolder = folder;
        options.endpoints = Endpoints{};
        options.secrets = std::make_shared<testing::InMemoryKeychain>();
        state = std::make_unique<AppState>(std::move(options));
        std::vector<TrackedWallet> followed;
        for (int i = 0; i < 12; ++i) {
            TrackedWallet wallet;
            // Starting at 10 keeps the suffix at two digits, so the address is always 0x plus 40
            // characters. The fillers a, b and c keep followed wallets, traders and leaders from
            // ever sharing an address.
            wallet.address = "0x" + std::string(38, 'a') + std::to_string(10 + i);
            wallet.label = "wallet " + std::to_string(i);
            followed.push_back(wallet);
        }
        state->setWallets(followed);
        money.setState(state.get());

        const TimePoint now = state->clock().now();
        for (int i = 0; i < 500; ++i) {
            PublicTrade trade;
            // 80 wallets share the 500 trades. As 80 is not a multiple of 3, one wallet comes both
            // with and without a name: trade 0 has none, trade 80 from the same wallet has one.
            trade.wallet = "0x" + std::string(38, 'b') + std::to_string(10 + i % 80);
            trade.traderName = i % 3 ? std::optional<std::string>("trader" + std::to_string(i % 80)) : std::nullopt;
            trade.side = i % 4 ? TradeSide::buy : TradeSide::sell;
            trade.tokenID = "token-" + std::to_string(i);
            trade.outcome = i % 2 ? "Yes" : "No";
            trade.marketTitle = "Will the index close above " + std::to_string(4000 + i) + " on Friday?";
            trade.size = 20000 + 37 * i;
            trade.price = 0.2 + (i % 60) / 100.0;
            // Newest first, 90 seconds apart, so the last trade is about 12 and a half hours old.
            trade.timestamp = now - std::chrono::seconds(90 * i);
            trade.transactionHash = "0x" + std::to_string(i);
            window.trades.push_back(trade);
            // Token ids are unique, so this gives one entry for each of the first 30 trades; the
            // flag is set for trades 0, 10 and 20.
            if (i < 30) outcomes[trade.tokenID] = {trade.price + 0.05, i % 10 == 0};
        }
        window.fetched = 500;
        // Right only while the trades run newest first, with the oldest at the back.
        window.since = window.trades.back().timestamp;
        for (int i = 0; i < 25; ++i) {
            leaders.push_back({i + 1, "0x" + std::string(38, 'c') + std::to_string(10 + i), i % 2 ? "leader" : "",
                               100000.0 - 1000 * i, 900000});
        }
    }
    ~Screen() { std::filesystem::remove_all(folder); }

    void load() {
        money.takeFeed(window);
        money.takeOutcomes(outcomes);
        money.takeLeaders(leaders);
    }
    void baseline() {
        const WhaleTracker::FeedWindow copied = window;
        // Without DoNotOptimize the compiler could drop the search, as nothing else uses its
        // result.
        benchmark::DoNotOptimize(BigMoney::biggestTrade(copied.trades));
    }
};

Screen& screen() {
    // Built on the first call and kept until the program exits, when its destructor removes the
    // temporary folder.
    static Screen shared;
    return shared;
}

void loadOnTheGuiThread(benchmark::State& state) {
    for (auto _ : state) screen().load();
}
BENCHMARK(loadOnTheGuiThread)->Unit(benchmark::kMillisecond);

void copyAndFindTheBiggest(benchmark::State& state) {
    for (auto _ : state) screen().baseline();
}
BENCHMARK(copyAndFindTheBiggest)->Unit(benchmark::kMillisecond);

void printAgainstTheGoal() {
    const double load = bench::medianMilliseconds([] { screen().load(); });
    const double plain = bench::medianMilliseconds([] { screen().baseline(); });
    std::printf("screens: big money, one load over 500 trades (tiles, 30 rows, 10 leaders) %.2f ms of GUI-thread work "
                "(median); goal under %.0f ms (%s)\n",
                load, frameMilliseconds, load < frameMilliseconds ? "met" : "NOT met");
    std::printf("screens: baseline, copying the window and finding its biggest trade %.3f ms; the screen takes %.1fx\n",
                plain, load / plain);
}

}  // namespace

int main(int argc, char** argv) { return ondrika::bench::runThenPrint(argc, argv, printAgainstTheGoal); }
