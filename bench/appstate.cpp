// The application's state at start and at its two largest assignments, on the GUI thread.
//
// Start: building the state over a data folder that holds a full analysis history (200 reports)
// and a full prediction log (5,000 rows); the goal is under 300 ms. Its baseline reads the same two
// documents straight from the store, which is the part of the start the state cannot avoid.
// Assignments: setting `reports` and `predictionLog` publishes the value and hands a copy to the
// save queue, whose thread encodes and writes it. Timed is what the GUI thread spends in the
// setter, each assignment a changed value (an unchanged one writes nothing); the goal is a frame
// (16 ms), judged on the slowest assignment. The reference is what the setter used to spend there
// (the same document encoded and saved through the store alone); the time until the last value
// is on disk is printed beside it.
// A request's matching: `find` over 900 loaded markets (its rankings, the nearest levels and the
// deadline choice) runs on the GUI thread and must stay within a frame; its baseline is one plain
// ranking of the same list, working out every question on the call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "core/matching/market_matcher.h"
#include "core/storage/local_store.h"
#include "document_samples.h"
#include "median_time.h"
#include "question_words.h"
#include "run_then_print.h"

namespace {

using namespace ondrika;

constexpr double startGoalMilliseconds = 300;
constexpr double frameMilliseconds = 16;

// A keyring with nothing in it: the benchmark measures the documents, not the desktop's keyring.
class EmptySecrets final : public SecretStore {
public:
    std::optional<std::string> get(const std::string&) const override { return std::nullopt; }
    bool exists(const std::string&) const override { return false; }
    void set(const std::string&, const std::optional<std::string>&) override {}
};

struct Folder {
    std::filesystem::path path;
    std::vector<AnalysisReport> reports;
    std::vector<LoggedPrediction> log;

    Folder() {
        char name[] = "/tmp/ondrika-bench-appstate-XXXXXX";
        path = ::mkdtemp(name);
        for (int i = 0; i < 200; ++i) reports.push_back(bench::sampleReport(i));
        for (int i = 0; i < 5000; ++i) log.push_back(bench::sampleRow(i));
        LocalStore store(path);
        Json history = Json::array();
        for (const AnalysisReport& report : reports) history.push_back(toJson(report));
        store.save(StoreKey::reports, history);
        PredictionLog::save(store, log);
    }
    ~Folder() { std::filesystem::remove_all(path); }

    AppState::Options options() const {
        AppState::Options options;
        options.dataFolder = path;
        options.endpoints = Endpoints{};
        options.secrets = std::make_shared<EmptySecrets>();
        return options;
    }
};

const Folder& folder() {
    static const Folder shared;
    return shared;
}

std::vector<AnalysisReport> readReports(const LocalStore& store) {
    return *store.load(StoreKey::reports, [](JsonView json) { return json::list(json, analysisReportFromJson); }).value;
}

void startState(benchmark::State& state) {
    const AppState::Options options = folder().options();  // the folder is written before the timing
    for (auto _ : state) {
        AppState appState(options);
        benchmark::DoNotOptimize(appState.predictionLog().size());
    }
}
BENCHMARK(startState)->Unit(benchmark::kMillisecond);

void readTheTwoDocuments(benchmark::State& state) {
    const LocalStore store(folder().path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readReports(store).size());
        benchmark::DoNotOptimize(PredictionLog::load(store).size());
    }
}
BENCHMARK(readTheTwoDocuments)->Unit(benchmark::kMillisecond);

// Price levels, deadlines and games as the busiest lists hold them, several levels to an event.
std::vector<Market> loadedMarkets() {
    using namespace bench::words;
    std::vector<Market> markets;
    for (std::size_t i = 0; i < 900; ++i) {
        Market market;
        market.venueID = std::to_string(i);
        const auto* asset = assets[i % assets.size()];
        const auto* month = months[(i / assets.size()) % months.size()];
        const int level = static_cast<int>(50 + 10 * ((i / 3) % 20));
        if (i % 3 == 2) {
            market.question = std::string(teams[i % teams.size()]) + " vs. " + teams[(i / 5 + 1 + i) % teams.size()] +
                              ": who wins in " + month + "?";
        } else {
            market.question = std::string("Will ") + asset + " hit $" + std::to_string(level) + "k by " + month + " 30?";
            market.eventTitle = std::string(asset) + " price in " + month;
        }
        market.outcomes = {{"Yes", 0.4, "yes-" + market.venueID}, {"No", 0.6, "no-" + market.venueID}};
        markets.push_back(std::move(market));
    }
    return markets;
}

// What users type: a listed level, a level no market has, a question with several deadlines.
constexpr std::array typed = {"will bitcoin hit 120k by june 30", "will solana hit 155k by march 30",
                              "will ethereum hit 90k", "lakers celtics who wins"};

struct AssignTimes {
    double median = 0;
    double slowest = 0;
    double untilWritten = 0;  // from the first assignment until the save queue has written the last
};

// Times 40 assignments on this thread (with the copy of the value passed in, as its callers make
// one from the member they change), then waits for the last one to be on disk.
AssignTimes timeAssignments(AppState& appState, const std::function<void(bool)>& assign) {
    using Clock = std::chrono::steady_clock;
    appState.flushSaves();
    std::vector<double> times;
    const auto first = Clock::now();
    for (int turn = 0; turn < 40; ++turn) {
        const auto start = Clock::now();
        assign(turn % 2 == 1);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    appState.flushSaves();
    AssignTimes result;
    result.untilWritten = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    result.slowest = *std::max_element(times.begin(), times.end());
    result.median = bench::median(std::move(times));
    return result;
}

void printAssignment(const char* what, const AssignTimes& assign, double saveAlone) {
    std::printf("appstate: assigning %s on the GUI thread %.2f ms median, %.2f ms slowest; goal under %.0f ms, "
                "a frame (%s)\n",
                what, assign.median, assign.slowest, frameMilliseconds,
                assign.slowest < frameMilliseconds ? "met" : "NOT met");
    std::printf("appstate: reference, the same document encoded and saved on the GUI thread as the setter did "
                "before: %.1f ms; the setter now takes %.3fx of it; 40 changed assignments were on disk "
                "%.0f ms after the first\n",
                saveAlone, assign.slowest / saveAlone, assign.untilWritten);
}

void printAgainstTheGoal() {
    AppState appState(folder().options());
    LocalStore store(folder().path);
    const auto& reports = folder().reports;
    const auto& log = folder().log;

    const double start = bench::medianMilliseconds([] { AppState again(folder().options()); });
    const double read = bench::medianMilliseconds([&] {
        benchmark::DoNotOptimize(readReports(store).size());
        benchmark::DoNotOptimize(PredictionLog::load(store).size());
    });
    std::printf("appstate: start over 200 reports and a 5,000-row log %.1f ms (median); goal under %.0f ms (%s)\n",
                start, startGoalMilliseconds, start < startGoalMilliseconds ? "met" : "NOT met");
    std::printf("appstate: baseline, the two documents read from the store alone: %.1f ms; the state adds %.2fx\n",
                read, start / read);

    const double saveReports = bench::medianMilliseconds([&] {
        Json history = Json::array();
        for (const AnalysisReport& report : reports) history.push_back(toJson(report));
        store.save(StoreKey::reports, history);
    });
    const double saveLog = bench::medianMilliseconds([&] { PredictionLog::save(store, log); });
    // Two values that differ in their newest entry, assigned in turn, as each analysis or grading
    // pass assigns a changed one.
    std::vector<AnalysisReport> otherReports = reports;
    otherReports.front() = bench::sampleReport(1000);
    std::vector<LoggedPrediction> otherLog = log;
    otherLog.front() = bench::sampleRow(10000);
    const AssignTimes assignReports = timeAssignments(appState, [&](bool other) {
        appState.setReports(other ? otherReports : reports);
    });
    const AssignTimes assignLog = timeAssignments(appState, [&](bool other) {
        appState.setPredictionLog(other ? otherLog : log);
    });
    printAssignment("reports (200)", assignReports, saveReports);
    printAssignment("predictionLog (5,000)", assignLog, saveLog);

    const std::vector<Market> markets = loadedMarkets();
    appState.setMarkets(markets);
    double slowestFind = 0, slowestRank = 0;
    for (const char* text : typed) {
        // No market here has an event to look up, so the whole match runs before the call returns.
        const double find = bench::medianMilliseconds([&] {
            auto matching = appState.find(text, 0.3);
            benchmark::DoNotOptimize(matching.isReady());
        });
        const double rank = bench::medianMilliseconds(
            [&] { benchmark::DoNotOptimize(MarketMatcher::rank(text, markets, 4, true).size()); });
        slowestFind = std::max(slowestFind, find);
        slowestRank = std::max(slowestRank, rank);
    }
    std::printf("appstate: a request's matching over 900 markets %.2f ms (slowest of %zu texts, median); goal under "
                "%.0f ms (%s)\n",
                slowestFind, typed.size(), frameMilliseconds, slowestFind < frameMilliseconds ? "met" : "NOT met");
    std::printf("appstate: baseline, one plain ranking of the list %.2f ms; the request's matching takes %.2fx\n",
                slowestRank, slowestFind / slowestRank);
}

}  // namespace

int main(int argc, char** argv) { return ondrika::bench::runThenPrint(argc, argv, printAgainstTheGoal); }
