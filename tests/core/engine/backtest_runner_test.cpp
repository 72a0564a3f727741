/*
 * Runs the backtest against a fake venue server and pins its whole course. The runner collects
 * settled markets page by page up to a budget, reads their price histories in parallel, and then
 * scores the samples, reporting progress along the way. Failed and empty reads are counted apart
 * and decide, with the number of unseen samples, whether the run may judge the calibration. The
 * last tests take a finished run and check how it changes the engine parameters, or leaves them
 * alone.
 */
#include "core/engine/backtest_runner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_polymarket.h"
#include "support/fakes.h"

namespace ondrika {
namespace {

using testing::FakePolymarket;
using testing::FakeReply;

// This lies well after the end of the sample histories, which close around 1,700,000,000, so the
// markets are in the past for the run.
const TimePoint ranAt = fromSecondsSinceEpoch(1'800'000'000);

// 61 points six hours apart over 15 days, ending one hour later for each next market.
Json historyOf(int i) {
    Json points = Json::array();
    const double end = 1'700'000'000.0 + 3600.0 * i;
    // The last point falls on the end and the first one 60 × 21600 seconds, or 15 days, before it.
    // The price climbs from 0.30 to 0.60 in steps of 0.005.
    for (int p = 0; p <= 60; ++p) points.push_back({{"t", end - 21600.0 * (60 - p)}, {"p", 0.3 + 0.005 * p}});
    return points;
}

// Settled markets "m0".."m<count-1>" whose first outcome won on even numbers; each history has
// 61 points six hours apart over 15 days, so every market gives four samples.
void addMarkets(FakePolymarket& venue, int count) {
    std::vector<Json> markets;
    for (int i = 0; i < count; ++i) {
        // A settled market shows its result as prices of 1 and 0, given as text.
        const auto prices = i % 2 == 0 ? std::vector<std::string>{"1", "0"} : std::vector<std::string>{"0", "1"};
        markets.push_back(testing::fakeMarket(std::to_string(i), "Market " + std::to_string(i), {"Yes", "No"}, prices,
                                              {"m" + std::to_string(i), "n" + std::to_string(i)}, true));
        // Only the first outcome's token gets a history, so the runner has to ask for that one to
        // find any points.
        venue.setPriceHistory("m" + std::to_string(i), historyOf(i));
    }
    venue.setMarkets(std::move(markets));
}

struct Report {
    std::string text;
    double fraction;
    friend bool operator==(const Report&, const Report&) = default;
};

// Collects the reports; the runner calls it from its worker threads.
struct Recorder {
    std::mutex mutex;
    std::vector<Report> reports;
    BacktestRunner::Progress progress() {
        // The function holds a pointer to the recorder, so the recorder must outlive the run. The
        // lock is needed because several workers may report at once.
        return [this](const std::string& text, double fraction) {
            std::lock_guard lock(mutex);
            reports.push_back({text, fraction});
        };
    }
};

BacktestRunner runner(const FakePolymarket& venue, std::int64_t budget, const Clock& clock) {
    BacktestRunner runner{venue.client(), budget};
    // The fake clock fixes the time stamped on the result, which makes it comparable.
    runner.clock = clock;
    return runner;
}

void expectReports(const std::vector<Report>& actual, const std::vector<Report>& expected) {
    // This ends only the helper, not the calling test, and keeps the loop from indexing past the
    // shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].text, expected[i].text);
        // The fractions are computed on both sides, so a difference in the last bits is allowed.
        EXPECT_DOUBLE_EQ(actual[i].fraction, expected[i].fraction);
    }
}

TEST(BacktestRunner, ReportsCollectingReadingAndScoring) {
    FakePolymarket venue;
    addMarkets(venue, 30);
    testing::FakeClock clock(ranAt);
    Recorder recorder;
    const BacktestRun run = runner(venue, 6000, clock).run(recorder.progress());
    // Collecting takes the first 0.2 of the bar and reading the other 0.8. Reading reports after
    // each 25 finished markets, so 30 markets give one report, at 0.2 + 25 × 0.8 / 30, about 0.87,
    // and none at 30.
    expectReports(recorder.reports, {{"Collecting resolved markets (0)", 0},
                                     {"Reading price history 25/30", 0.2 + 25 * 0.8 / 30},
                                     {"Scoring", 1.0}});
    EXPECT_EQ(run.result.markets, 30);
    // Four samples from each of the 30 markets.
    EXPECT_EQ(run.result.samples, 120);
    EXPECT_EQ(run.result.ranAt, ranAt);
    EXPECT_EQ(run.failedReads, 0);

    const auto page = venue.server().requests("/markets/keyset");
    ASSERT_EQ(page.size(), 1u) << "no next cursor, no second page";
    EXPECT_EQ(page[0].queryValue("limit"), "100");
    EXPECT_EQ(page[0].queryValue("volume_num_min"), "20000");
    const auto histories = venue.server().requests("/prices-history");
    ASSERT_EQ(histories.size(), 30u);
    // The reads overlap, so the first request may belong to a different market on each run. The
    // parameters checked here are the same for all of them.
    EXPECT_EQ(histories[0].queryValue("interval"), "max");
    EXPECT_EQ(histories[0].queryValue("fidelity"), "720") << "settled histories are empty below 12 hours";
}

TEST(BacktestRunner, EmptyHistoriesOfSettledMarketsNameTheOutage) {
    struct Case {
        const char* name;
        int failing;  // of 30: the first ones answer an error
        int empty;    // the next ones answer no points
        std::int64_t failedReads;
        std::int64_t emptyReads;
        const char* inconclusive;  // null: too few samples, not the reads
    };
    // Failed and empty reads are added up, and more than half of the markets must be affected: 16
    // of 30 is an outage, 15 of 30 is not. The wording depends on whether one kind or both
    // occurred.
    const Case cases[] = {
        {"every history empty", 0, 30, 0, 30,
         "The venue sent empty price histories for 30 of 30 settled markets, so this run cannot judge the "
         "calibration. The calibration in force is kept."},
        {"every read failed", 30, 0, 30, 0,
         "The price histories of 30 of 30 markets could not be read, so this run cannot judge the calibration. "
         "The calibration in force is kept."},
        {"some failed, more empty", 6, 10, 6, 10,
         "The price histories of 16 of 30 markets could not be read (6 failed, 10 came back empty), so this run "
         "cannot judge the calibration. The calibration in force is kept."},
        {"half unread is not an outage", 5, 10, 5, 10, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePolymarket venue;
        addMarkets(venue, 30);
        venue.server().setHandler("/prices-history", [&c](const testing::RecordedRequest& request) {
            // The number after the letter in the token is the market's index, so "m17" gives 17
            // and picks its group: failing first, then empty, then intact.
            const int i = std::stoi(request.queryValue("market").value_or("m0").substr(1));
            if (i < c.failing) return FakeReply::json(R"({"error": "gone"})", 404);
            return FakeReply::json(Json{{"history", i < c.failing + c.empty ? Json::array() : historyOf(i)}}.dump());
        });
        testing::FakeClock clock(ranAt);
        const BacktestRun run = runner(venue, 6000, clock).run();
        EXPECT_EQ(run.failedReads, c.failedReads);
        EXPECT_EQ(run.emptyReads, c.emptyReads);
        // With 6 failed and 10 empty, 14 markets remain and give 56 samples.
        EXPECT_EQ(run.result.samples, (30 - c.failing - c.empty) * 4);
        ASSERT_TRUE(run.inconclusive);
        // With half the reads lost the run is still inconclusive, but for want of samples: 15
        // markets give only 60, far below the 300 unseen ones needed.
        if (c.inconclusive) EXPECT_EQ(*run.inconclusive, c.inconclusive);
        else EXPECT_TRUE(run.inconclusive->starts_with("Only ")) << *run.inconclusive;
    }
}

TEST(BacktestRunner, StopsPagingAtTheBudgetAndCutsTheLastPage) {
    FakePolymarket venue;
    // At 100 markets a page the budget of 250 needs three pages, and the last 50 markets of the
    // third are cut off. The remaining 30 on offer are never asked for.
    addMarkets(venue, 330);
    testing::FakeClock clock(ranAt);
    Recorder recorder;
    const BacktestRun run = runner(venue, 250, clock).run(recorder.progress());
    // Each collecting report comes before its page is read and counts what is already there, so
    // there is none for the cut total.
    std::vector<Report> expected = {{"Collecting resolved markets (0)", 0},
                                    {"Collecting resolved markets (100)", 100 * 0.2 / 250},
                                    {"Collecting resolved markets (200)", 200 * 0.2 / 250}};
    // This gives ten reports, from 0.28 at 25 markets to 1.0 at 250, so the scoring report repeats
    // the final fraction.
    for (int done = 25; done <= 250; done += 25) {
        expected.push_back({"Reading price history " + std::to_string(done) + "/250", 0.2 + done * 0.8 / 250});
    }
    expected.push_back({"Scoring", 1.0});
    expectReports(recorder.reports, expected);
    EXPECT_EQ(run.result.markets, 250);
    EXPECT_EQ(venue.server().requests("/markets/keyset").size(), 3u);
    EXPECT_EQ(venue.server().requests("/prices-history").size(), 250u);
}

TEST(BacktestRunner, NoMarketsScoreNothingAndAreInconclusive) {
    struct Case {
        const char* name;
        int marketsOnOffer;
        std::int64_t budget;
    };
    // A budget of none still reads one page, and its collecting fraction is 0, not 0/0.
    const Case cases[] = {{"none settled", 0, 6000}, {"a budget of none", 30, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePolymarket venue;
        addMarkets(venue, c.marketsOnOffer);
        testing::FakeClock clock(ranAt);
        Recorder recorder;
        const BacktestRun run = runner(venue, c.budget, clock).run(recorder.progress());
        expectReports(recorder.reports, {{"Collecting resolved markets (0)", 0}, {"Scoring", 1.0}});
        // With a budget of none the page does bring 30 markets, but all of them are cut before any
        // history is read.
        EXPECT_EQ(run.result.markets, 0);
        EXPECT_EQ(run.result.samples, 0);
        // A mean over no samples is undefined, and NaN keeps it from passing for a perfect score
        // of 0.
        EXPECT_TRUE(std::isnan(run.result.marketBrier));
        EXPECT_EQ(run.inconclusive,
                  "Only 0 unseen samples, fewer than the 300 needed to judge the calibration. The calibration in "
                  "force is kept.");
        EXPECT_EQ(venue.server().requests("/markets/keyset").size(), 1u);
        EXPECT_EQ(venue.server().requests("/prices-history").size(), 0u);
    }
}

TEST(BacktestRunner, NeverHasMoreThanEightHistoryReadsInFlight) {
    FakePolymarket venue;
    addMarkets(venue, 40);
    // Each read is held until eight are in flight at once (or a second has passed), so the peak
    // shows both that reads overlap and that no ninth one is started.
    std::mutex mutex;
    std::condition_variable changed;
    int inFlight = 0;
    bool opened = false;
    venue.server().setHandler("/prices-history", [&](const testing::RecordedRequest&) {
        std::unique_lock lock(mutex);
        ++inFlight;
        // Once set, this stays set, so the first eight reads are held together and the later ones
        // pass straight through.
        if (inFlight >= 8) opened = true;
        changed.notify_all();
        // Waiting gives up the lock, which lets the other handlers in. The time limit makes a
        // runner with fewer workers fail the peak check below instead of hanging.
        changed.wait_for(lock, std::chrono::seconds(1), [&] { return opened; });
        --inFlight;
        return FakeReply::json(R"({"history": []})");
    });
    testing::FakeClock clock(ranAt);
    const BacktestRun run = runner(venue, 6000, clock).run();
    EXPECT_EQ(venue.server().requests("/prices-history").size(), 40u);
    // Checking for equality catches both a ninth read and reads that never overlap as far as
    // allowed.
    EXPECT_EQ(venue.server().peakConcurrency(), 8);
    EXPECT_EQ(run.result.markets, 40);
}

TEST(BacktestRunner, AFailedHistoryReadOnlyCostsItsMarket) {
    FakePolymarket venue;
    addMarkets(venue, 30);
    venue.server().setHandler("/prices-history", [&](const testing::RecordedRequest& request) {
        if (request.queryValue("market") == "m3") return FakeReply::json(R"({"error": "gone"})", 404);
        // This reply arrives with a success status but without a list of points, so it is counted
        // as empty and not as failed.
        if (request.queryValue("market") == "m4") return FakeReply::json(R"({"history": "broken"})");
        Json points = Json::array();
        for (int p = 0; p <= 60; ++p) points.push_back({{"t", 1'700'000'000.0 + 21600.0 * p}, {"p", 0.4}});
        return FakeReply::json(Json{{"history", points}}.dump());
    });
    testing::FakeClock clock(ranAt);
    const BacktestRun run = runner(venue, 6000, clock).run();
    // Both damaged markets still count as markets. Only their samples are missing, which leaves 28
    // × 4 = 112.
    EXPECT_EQ(run.result.markets, 30);
    EXPECT_EQ(run.result.samples, 28 * 4);
    EXPECT_EQ(run.failedReads, 1) << "a reply in another shape is not a failed read";
    EXPECT_EQ(run.emptyReads, 1) << "but it gave no points";
}

TEST(BacktestRunner, AnOutageMakesTheRunInconclusive) {
    FakePolymarket venue;
    addMarkets(venue, 30);
    venue.server().setReply("/prices-history", FakeReply::json("{}", 404));
    testing::FakeClock clock(ranAt);
    const BacktestRun run = runner(venue, 6000, clock).run();
    EXPECT_EQ(run.failedReads, 30);
    EXPECT_EQ(run.result.samples, 0);
    EXPECT_EQ(run.inconclusive,
              "The price histories of 30 of 30 markets could not be read, so this run cannot judge the calibration. "
              "The calibration in force is kept.");
    // A run without samples has NaN among its scores, and JSON has no way to write NaN as a
    // number. The written form must therefore not contain one.
    EXPECT_TRUE(json::allFinite(Backtest::toJson(run.result))) << "the result can still be stored";
}

TEST(BacktestRunner, AFailedPageEndsTheRunBeforeAnyHistoryRead) {
    FakePolymarket venue;
    addMarkets(venue, 130);
    // An empty page with a cursor does not end the collecting. The runner must ask for the next
    // page, and there it meets the error.
    venue.server().enqueue("/markets/keyset",
                           FakeReply::json(Json{{"markets", Json::array()}, {"next_cursor", "100"}}.dump()));
    venue.server().enqueue("/markets/keyset", FakeReply::json("{}", 404));
    testing::FakeClock clock(ranAt);
    // A lost page ends the whole run with an exception, whereas a lost history costs only its own
    // market.
    EXPECT_THROW(runner(venue, 6000, clock).run(), HTTPError);
    EXPECT_EQ(venue.server().requests("/prices-history").size(), 0u);
}

TEST(BacktestRunner, CancellingStopsTheReadsInFlight) {
    // The first 25 reads are answered; later ones are held until the test ends. The progress
    // report of the 25th finished read cancels the run. What the held handlers wait on is declared
    // before the server, so that it outlives the server's threads, which the server's end joins.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> answered{0};
    std::atomic<int> started{0};
    FakePolymarket venue;
    addMarkets(venue, 100);
    venue.server().setHandler("/prices-history", [&](const testing::RecordedRequest&) {
        // The counter returns its value before the increment, so reads 0 to 24 pass and the 26th
        // is the first one held.
        if (started.fetch_add(1) >= 25) {
            std::unique_lock lock(mutex);
            released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        }
        // Counted after the hold, so a held read does not show up as answered.
        ++answered;
        return FakeReply::json(R"({"history": []})");
    });
    CancelToken cancel;
    Recorder recorder;
    auto progress = recorder.progress();
    testing::FakeClock clock(ranAt);
    EXPECT_THROW(runner(venue, 6000, clock).run(
                     [&](const std::string& text, double fraction) {
                         // The report is recorded before the cancel, which makes it the last one
                         // the final check finds.
                         progress(text, fraction);
                         // Collecting reports must not trigger this, or the run would stop before
                         // any history is read.
                         if (text.starts_with("Reading")) cancel.cancel();
                     },
                     cancel),
                 Cancelled);
    // Taken before the release, because the freed handlers go on counting.
    const int answeredWhenStopped = answered;
    {
        std::lock_guard lock(mutex);
        // Without the release the held handlers would sit out their ten seconds, and the server
        // would have to wait for them when it shuts down. Setting the flag under the lock keeps a
        // handler from missing the wake-up between its check and its wait.
        release = true;
    }
    released.notify_all();
    EXPECT_EQ(answeredWhenStopped, 25) << "the run returned without waiting for the held reads";
    // At most eight reads may be in flight beyond the 25 answered ones.
    EXPECT_LE(started.load(), 25 + 8);
    ASSERT_FALSE(recorder.reports.empty());
    EXPECT_EQ(recorder.reports.back().text, "Reading price history 25/100") << "no scoring after a cancel";
}

TEST(BacktestRunner, CancellingWhileCollectingReadsNoFurtherPage) {
    FakePolymarket venue;
    addMarkets(venue, 330);
    CancelToken cancel;
    testing::FakeClock clock(ranAt);
    const auto cancelAtSecondPage = [&](const std::string& text, double) {
        // This text is reported after the first page and before the second request, so a cancel
        // here leaves exactly one page read.
        if (text == "Collecting resolved markets (100)") cancel.cancel();
    };
    EXPECT_THROW(runner(venue, 6000, clock).run(cancelAtSecondPage, cancel), Cancelled);
    EXPECT_EQ(venue.server().requests("/markets/keyset").size(), 1u);
    EXPECT_EQ(venue.server().requests("/prices-history").size(), 0u);
}

TEST(CalibrationUpdate, AConclusiveRunRewritesOnlyTheCalibration) {
    EngineParams params = EngineParams::shipped();
    params.minEdge = 0.05;
    // The old parameters hold one group and the run below has four, so the count shows whether
    // groups were replaced, cleared or left over.
    params.calibrationGroups = {{1, 1.2, 0.1}};
    BacktestRun run;
    run.result.testSamples = 400;
    run.result.markets = 900;
    run.result.fittedK = 1.3;
    run.result.fittedBias = -0.1;
    run.result.groups = {{1, 1.5, 0}, {3, 1.4, 0}, {7, 1.1, 0}, {1000, 1, 0}};
    struct Case {
        const char* name;
        bool validated;
        bool groupedValidated;
        double k;
        double bias;
        std::size_t groups;
        const char* note;
    };
    // The global fit and the groups pass or fail separately, and either one is enough for a
    // validated calibration. A part that failed is reset, to k 1 and bias 0 or to no groups, and
    // does not keep its earlier values.
    const Case cases[] = {
        {"both pass", true, true, 1.3, -0.1, 4, "Validated Dec 3, 2026 on 400 unseen samples."},
        {"only the global fit", true, false, 1.3, -0.1, 0, "Validated Dec 3, 2026 on 400 unseen samples."},
        {"only the groups", false, true, 1, 0, 4, "Validated Dec 3, 2026 on 400 unseen samples."},
        {"neither", false, false, 1, 0, 0,
         "Did not beat the market on 400 unseen samples (last run Dec 3, 2026). Not applied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run.result.validated = c.validated;
        run.result.groupedValidated = c.groupedValidated;
        const EngineParams updated = Backtest::withCalibration(params, run, "Dec 3, 2026");
        EXPECT_EQ(updated.calibration.validated, c.validated || c.groupedValidated);
        EXPECT_EQ(updated.calibrationK, c.k);
        EXPECT_EQ(updated.calibrationBias, c.bias);
        EXPECT_EQ(updated.calibrationGroups.size(), c.groups);
        EXPECT_EQ(updated.calibration.note, c.note);
        EngineParams rest = updated;
        // Once the four calibration fields are put back, the parameters must equal the old ones. A
        // new field that the update touches by mistake would show up here.
        rest.calibration = params.calibration;
        rest.calibrationK = params.calibrationK;
        rest.calibrationBias = params.calibrationBias;
        rest.calibrationGroups = params.calibrationGroups;
        EXPECT_EQ(rest, params) << "every other field stays";
    }
}

TEST(CalibrationUpdate, AnInconclusiveRunKeepsACalibrationThatHadPassed) {
    EngineParams params = EngineParams::shipped();
    params.calibration = {true, "Validated Nov 1, 2026 on 1200 unseen samples."};
    params.calibrationK = 1.4;
    params.calibrationGroups = {{1, 1.2, 0.1}, {1000, 1, 0}};
    struct Case {
        const char* name;
        std::int64_t markets;
        std::int64_t testSamples;
        std::int64_t failedReads;
        bool inconclusive;
    };
    // Both limits are tested at their edge: 3001 failed reads of 6000 are more than half while
    // 3000 are not, and 300 unseen samples are enough while 299 are not.
    const Case cases[] = {
        {"most reads failed", 6000, 900, 3001, true},
        {"half the reads failed", 6000, 900, 3000, false},
        {"299 unseen samples", 6000, 299, 0, true},
        {"300 unseen samples", 6000, 300, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BacktestRun run;
        run.result.markets = c.markets;
        run.result.testSamples = c.testSamples;
        run.failedReads = c.failedReads;
        // The reason is stored on the run by hand, as no runner is involved. The update reads it
        // from there to decide whether to change anything.
        run.inconclusive = Backtest::inconclusiveReason(run.result, c.failedReads);
        EXPECT_EQ(run.inconclusive.has_value(), c.inconclusive);
        const EngineParams updated = Backtest::withCalibration(params, run, "Dec 3, 2026");
        // An inconclusive run returns the parameters unchanged, note included. A conclusive one
        // writes at least a new note with the later date, so the two can never be equal.
        EXPECT_EQ(updated == params, c.inconclusive);
    }
}

}  // namespace
}  // namespace ondrika
