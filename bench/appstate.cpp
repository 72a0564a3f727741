// The application's state at start and at its two largest assignments, on the GUI thread.
//
// Start: building the state over a data folder that holds a full analysis history (200 reports)
// and a full prediction log (5,000 rows); the goal is under 300 ms. Its baseline reads the same two
// documents straight from the store, which is the part of the start the state cannot avoid.
// Assignments: setting `reports` and `predictionLog` publishes and writes the whole document before
// it returns; the baseline encodes and saves the same document through the store alone. A save
// that takes longer than a frame (16 ms) blocks the window and is worth a decision.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "core/storage/local_store.h"
#include "document_samples.h"
#include "median_time.h"
#include "run_then_print.h"

namespace {

using namespace ondrika;

constexpr double startGoalMilliseconds = 300;
constexpr double frameMilliseconds = 16;

// A keyring with nothing in it: the benchmark measures the documents, not the desktop's keyring.
class EmptySecrets final : public SecretStore {
public:
    std::optional<std::string> get(const std::string&) const override { return std::nullopt; }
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

    const double assignReports = bench::medianMilliseconds([&] { appState.setReports(reports); });
    const double saveReports = bench::medianMilliseconds([&] {
        Json history = Json::array();
        for (const AnalysisReport& report : reports) history.push_back(toJson(report));
        store.save(StoreKey::reports, history);
    });
    const double assignLog = bench::medianMilliseconds([&] { appState.setPredictionLog(log); });
    const double saveLog = bench::medianMilliseconds([&] { PredictionLog::save(store, log); });
    std::printf("appstate: assigning reports (200) %.1f ms; baseline, encode and save alone %.1f ms (%.2fx); "
                "a frame is %.0f ms (%s)\n",
                assignReports, saveReports, assignReports / saveReports, frameMilliseconds,
                assignReports <= frameMilliseconds ? "within" : "OVER: a decision");
    std::printf("appstate: assigning predictionLog (5,000) %.1f ms; baseline, encode and save alone %.1f ms (%.2fx); "
                "a frame is %.0f ms (%s)\n",
                assignLog, saveLog, assignLog / saveLog, frameMilliseconds,
                assignLog <= frameMilliseconds ? "within" : "OVER: a decision");
}

}  // namespace

int main(int argc, char** argv) { return ondrika::bench::runThenPrint(argc, argv, printAgainstTheGoal); }
