/*
 * Runs the engine's track-record check on made-up settled markets and tests when its fitted
 * calibration may replace the one in force. settleMarkets and the fake replies set up the venue
 * before runBacktest is awaited, and the state is given parameters that differ from the shipped
 * ones, so that a change shows. A conclusive run stores its result and rewrites the calibration,
 * falling back to the identity where the fit gains nothing. An inconclusive or failed run sets
 * lastError and leaves the result, the parameters and their documents as they were.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/support/event_loop_wait.h"
#include "scoring_world.h"
#include "support/fake_polymarket.h"

namespace ondrika {
namespace {

using testing::FakeReply;
using testing::StateWorld;

// How one settled market went: its outcome and its price 15, 10 and 5, and 2 days before the end,
// one sample each (a price at 0.99 or 0.01 gives none).
struct Settled {
    bool yes = false;
    double early = 0.5;
    double middle = 0.5;
    double late = 0.5;
};

// `count` settled markets, the i-th going as `market(i)`, their histories ending an hour apart.
template <class Market>
void settleMarkets(testing::FakePolymarket& venue, int count, Market market) {
    std::vector<Json> markets;
    for (int i = 0; i < count; ++i) {
        const Settled settled = market(i);
        // The token links a market to its history: it is the market's first token, for Yes, and
        // the key under which the prices are stored. Prices are given for the Yes side only.
        const std::string token = "y" + std::to_string(i);
        markets.push_back(testing::fakeMarket(
            std::to_string(i), "Settled " + std::to_string(i), {"Yes", "No"},
            settled.yes ? std::vector<std::string>{"1", "0"} : std::vector<std::string>{"0", "1"},
            {token, "n" + std::to_string(i)}, true));
        // Each market gets an end of its own, so the samples have a clear order in time. 800
        // markets spread over a little more than 33 days.
        const double end = 1'790'000'000.0 + 3600.0 * i;
        const double day = 86400;
        Json points = Json::array();
        // The points run from oldest to newest. The middle price serves both 10 and 5 days before
        // the end, and the late price is repeated at the end itself.
        for (const auto& [daysBefore, price] : {std::pair{15.0, settled.early}, {10.0, settled.middle}, {5.0, settled.middle},
                                                 {2.0, settled.late}, {0.0, settled.late}}) {
            points.push_back({{"t", end - daysBefore * day}, {"p", price}});
        }
        venue.setPriceHistory(token, points);
    }
    venue.setMarkets(std::move(markets));
}

// Yes won on even numbers, priced a little that way all along: stretching the prices forecasts
// better, for all horizons at once and for each.
Settled leaningRightButTimidly(int i) {
    // Alternating by index mixes wins and losses evenly over time, so the earlier and the later
    // markets have the same share of each.
    return i % 2 == 0 ? Settled{true, 0.6, 0.6, 0.6} : Settled{false, 0.4, 0.4, 0.4};
}
// Even prices on even outcomes: nothing to fit.
Settled evenOdds(int i) { return {i % 2 == 0, 0.5, 0.5, 0.5}; }
// At 50 cents throughout, Yes wins four times in five two days before the end and once in five
// fifteen days before: one shift for all horizons gains nothing, one per horizon does.
Settled skewedByHorizon(int i) {
    // Of each eight markets, 0 to 4 are at 0.5 two days before the end and four of them won; 0 and
    // 4 to 7 are at 0.5 fifteen days before and one of them won. Together that is five wins in ten
    // samples, just what 0.5 forecasts, so one shift for all has nothing to correct. The middle
    // price of 0.99 gives no samples.
    switch (i % 8) {
    case 0: return {true, 0.5, 0.99, 0.5};
    case 1: case 2: case 3: return {true, 0.99, 0.99, 0.5};
    case 4: return {false, 0.5, 0.99, 0.5};
    default: return {false, 0.5, 0.99, 0.01};
    }
}

// Parameters with every field off its shipped value, to see which ones a run rewrites.
EngineParams tunedParams() {
    // Starts from the shipped values and overrides them, so both a reset to the defaults and a new
    // fit would differ from what is set here.
    EngineParams params = EngineParams::shipped();
    params.calibrationK = 1.4;
    params.calibrationBias = 0.05;
    params.calibration = {true, "Validated Nov 1, 2026 on 1200 unseen samples."};
    params.calibrationGroups = {{1, 1.2, 0.1}, {1000, 1, 0}};
    params.aiLean = {true, "Proven by hand."};
    params.whaleFlow = {false, "Still on trial."};
    params.minEdge = 0.05;
    params.whaleMaxNudge = 0.02;
    return params;
}

// Every field but the calibration's four.
EngineParams withoutCalibration(EngineParams params) {
    // The four fields get the same values on both sides of a comparison, so any difference that
    // remains lies outside the calibration.
    params.calibrationK = 0;
    params.calibrationBias = 0;
    params.calibration = {};
    params.calibrationGroups = {};
    return params;
}

// A missing document reads as empty text, so a comparison before and after a run also catches a
// file that was created when none should be.
std::string documentText(const std::filesystem::path& path) {
    return std::filesystem::exists(path) ? testing::readFile(path) : std::string();
}

// The single calibration and the one per horizon are judged separately, and each is either applied
// or reset to neutral on its own verdict.
TEST(EngineCheck, AValidatedRunAppliesTheFitAndARunThatBeatsNothingFallsBackToTheIdentity) {
    struct Case {
        const char* name;
        int markets;
        Settled (*market)(int);
        bool validated;
        bool groupedValidated;
    };
    // 260 markets with four samples each give 1,040. The skewed markets give only ten samples for
    // every eight, so 800 of them are used to reach 1,000.
    const Case cases[] = {
        {"both calibrations beat the market", 260, leaningRightButTimidly, true, true},
        {"only the per-horizon calibration beats it", 800, skewedByHorizon, false, true},
        {"neither beats the market", 260, evenOdds, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateWorld w;
        settleMarkets(w.world.polymarket(), c.markets, c.market);
        AppState& state = w.make();
        state.setEngineParams(tunedParams());

        QCoro::waitFor(state.runBacktest());

        ASSERT_TRUE(state.backtest().has_value());
        const Backtest::Result& result = *state.backtest();
        EXPECT_EQ(result.markets, c.markets);
        // Makes sure the run had enough unseen samples to reach a verdict; with fewer it would
        // leave the parameters alone and the checks below would test something else.
        EXPECT_GE(result.testSamples, Backtest::minTestSamples);
        EXPECT_EQ(result.validated, c.validated);
        EXPECT_EQ(result.groupedValidated, c.groupedValidated);
        EXPECT_EQ(result.ranAt, w.clock.now());
        const EngineParams& params = state.engineParams();
        EXPECT_EQ(withoutCalibration(params), withoutCalibration(tunedParams())) << "only the calibration changes";
        // One success of the two is enough to mark the calibration as validated, even when the
        // single fit was rejected.
        EXPECT_EQ(params.calibration.validated, c.validated || c.groupedValidated);
        const std::string samples = std::to_string(result.testSamples);
        if (c.validated) {
            // The markets leaned the right way but too little, so the fit has to stretch the
            // prices, which means a factor above 1.
            EXPECT_GT(result.fittedK, 1);
            EXPECT_EQ(params.calibrationK, result.fittedK);
            EXPECT_EQ(params.calibrationBias, result.fittedBias);
        } else {
            // A rejected fit does not bring back the earlier 1.4 and 0.05: the factor becomes 1
            // and the bias 0, which leaves prices as they are. This also holds when only the
            // horizon groups were accepted.
            EXPECT_EQ(params.calibrationK, 1);
            EXPECT_EQ(params.calibrationBias, 0);
        }
        if (c.groupedValidated) {
            EXPECT_EQ(params.calibrationGroups, result.groups);
        } else {
            EXPECT_TRUE(params.calibrationGroups.empty());
        }
        EXPECT_EQ(params.calibration.note,
                  c.validated || c.groupedValidated
                      ? "Validated Dec 15, 2026 on " + samples + " unseen samples."
                      : "Did not beat the market on " + samples + " unseen samples (last run Dec 15, 2026). Not applied.");
        EXPECT_FALSE(state.backtestProgress().has_value());
        EXPECT_FALSE(state.lastError().has_value());
        // The result is written in all three cases, as a run that fails to beat the market is
        // still conclusive.
        EXPECT_NE(documentText(w.data / "engine-backtest.json"), "");
    }
}

// Two causes of an inconclusive run are each tried with and without an earlier result, since
// keeping the old state also means inventing no result where there was none.
TEST(EngineCheck, AnInconclusiveRunSaysWhyAndKeepsTheLastConclusiveResultAndTheParameters) {
    struct Case {
        const char* name;
        bool historiesFail;
        bool earlierResult;
        const char* sentence;
    };
    // Ten markets with four samples each give 40, of which 12 are unseen. At the same share the
    // 260 markets of the test above give 312, just over the limit of 300.
    const char* fewSamples =
        "Only 12 unseen samples, fewer than the 300 needed to judge the calibration. The calibration in force is "
        "kept.";
    const char* unread =
        "The price histories of 10 of 10 markets could not be read, so this run cannot judge the calibration. The "
        "calibration in force is kept.";
    const Case cases[] = {
        {"too few unseen samples, a conclusive run before", false, true, fewSamples},
        {"too few unseen samples, no run before", false, false, fewSamples},
        {"most history reads failed, a conclusive run before", true, true, unread},
        {"most history reads failed, no run before", true, false, unread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateWorld w;
        settleMarkets(w.world.polymarket(), 10, leaningRightButTimidly);
        // Only the histories fail here. The list of markets is still read, so the run gets far
        // enough to count the unread ones instead of stopping with a failure.
        if (c.historiesFail) w.world.clob().server().setReply("/prices-history", FakeReply::text("no", 500));
        AppState& state = w.make();
        Backtest::Result earlier;
        earlier.markets = 5000;
        earlier.samples = 20000;
        earlier.testSamples = 4000;
        earlier.improvement = 0.002;
        earlier.marketBrier = 0.2;
        earlier.ranAt = testing::at("2026-11-01T00:00:00Z");
        if (c.earlierResult) state.setBacktest(earlier);
        state.setEngineParams(tunedParams());
        // Both documents are read after the setters and before the run, so any later difference
        // comes from the run.
        const std::string paramsDocument = documentText(w.data / "engine-params.json");
        const std::string resultDocument = documentText(w.data / "engine-backtest.json");

        QCoro::waitFor(state.runBacktest());

        EXPECT_EQ(state.lastError(), c.sentence);
        if (c.earlierResult) {
            ASSERT_TRUE(state.backtest().has_value());
            EXPECT_EQ(Backtest::toJson(*state.backtest()), Backtest::toJson(earlier)) << "the conclusive run stays";
        } else {
            EXPECT_FALSE(state.backtest().has_value()) << "an inconclusive run is no result to show";
        }
        EXPECT_EQ(documentText(w.data / "engine-backtest.json"), resultDocument);
        EXPECT_EQ(state.engineParams(), tunedParams());
        EXPECT_EQ(documentText(w.data / "engine-params.json"), paramsDocument);
        EXPECT_FALSE(state.backtestProgress().has_value());
    }
}

// Here the list of markets itself cannot be read, so the run ends with an error and not with a
// verdict.
TEST(EngineCheck, AFailedRunKeepsTheOldResultOnDiskAndOnScreen) {
    StateWorld w;
    w.world.polymarket().server().setReply("/markets/keyset", FakeReply::text("Service Unavailable", 503));
    AppState& state = w.make();
    Backtest::Result old;
    old.markets = 5000;
    old.testSamples = 4000;
    old.ranAt = testing::at("2026-11-01T00:00:00Z");
    state.setBacktest(old);
    state.setEngineParams(tunedParams());
    const std::string oldDocument = documentText(w.data / "engine-backtest.json");

    QCoro::waitFor(state.runBacktest());

    ASSERT_TRUE(state.lastError().has_value());
    // Searching backwards from position 0 can only match at the start, so this tests how the
    // sentence begins.
    EXPECT_EQ(state.lastError()->rfind("Track-record check failed: ", 0), 0u) << *state.lastError();
    EXPECT_GT(state.lastError()->size(), std::string("Track-record check failed: ").size()) << "with the reason";
    ASSERT_TRUE(state.backtest().has_value());
    // NaN is not equal to itself, so comparing the two results directly could fail although
    // nothing had changed. Their JSON forms can be compared.
    EXPECT_EQ(Backtest::toJson(*state.backtest()), Backtest::toJson(old)) << "(its unscored Brier figures are NaN)";
    EXPECT_EQ(documentText(w.data / "engine-backtest.json"), oldDocument);
    EXPECT_EQ(state.engineParams(), tunedParams());
    EXPECT_FALSE(state.backtestProgress().has_value());
}

// Follows the progress through the change signal and checks it at three moments: right after the
// start, while one read is held back, and after the end.
TEST(EngineCheck, ProgressRunsFromStartingToTheEndAndStopsThere) {
    StateWorld w;
    settleMarkets(w.world.polymarket(), 260, leaningRightButTimidly);
    AppState& state = w.make();
    std::vector<std::optional<std::pair<std::string, double>>> seen;
    // Stores the value at each signal, so the whole sequence can be checked afterwards; an absent
    // value means that no run is going on.
    QObject::connect(&state, &AppState::backtestProgressChanged, [&] { seen.push_back(state.backtestProgress()); });

    // The last market's history is kept back, so the run is still reading when the test looks:
    // the reports of the other reads reach the screen before the run can end.
    const auto lastRead = w.world.hold(testing::FakeWorld::Service::clob, [](const testing::RecordedRequest& asked) {
        // Indexes start at 0, so y259 belongs to the last of the 260 markets, and its history is
        // the one request held.
        return asked.path == "/prices-history" && asked.queryValue("market") == "y259";
    });
    // The task starts running when it is called, before anyone waits for it, so the first report
    // is already there on the next line.
    QCoro::Task<> run = state.runBacktest();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (std::pair<std::string, double>{"Starting", 0.0}));
    // Waits until the request has really arrived and is held, so that the run cannot finish before
    // the progress is examined.
    ASSERT_TRUE(lastRead->waitForKept(1));
    ASSERT_TRUE(testing::runUntil(
        [&] { return state.backtestProgress() && state.backtestProgress()->first == "Reading price history 250/260"; },
        std::chrono::seconds(30)))
        << "every report up to the held read is shown while the run goes on";
    lastRead->release();
    QCoro::waitFor(run);
    // Reports still queued when the run ended land now, and must change nothing.
    const std::size_t atEnd = seen.size();
    // Gives any report still in the queue its chance to arrive; one that did would make the list
    // longer than the size just noted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen.size(), atEnd);

    // Three is the least a full run can show: the start, at least one report of reading, and the
    // absent value that ends it.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_FALSE(seen.back().has_value());
    EXPECT_FALSE(state.backtestProgress().has_value());
    double last = 0;
    // Stops before the last entry, which is the absent one and has no fraction to compare.
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(seen[i].has_value()) << "nothing absent before the end";
        // The fraction may stay the same between two reports, but it must not go back.
        EXPECT_GE(seen[i]->second, last);
        last = seen[i]->second;
    }
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& progress) {
        // The first test skips the absent entry at the end, which has no text to look at.
        return progress && progress->first.rfind("Reading price history", 0) == 0;
    }));
}

}  // namespace
}  // namespace ondrika
