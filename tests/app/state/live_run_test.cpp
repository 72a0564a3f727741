/*
 * Runs whole analyses on the fake world and checks what ends up on screen, in the report history
 * and in the prediction log. Requests are held at the fake servers to catch a run midway, then
 * something else happens and the late replies are let go. A run that was stopped or overtaken by
 * another request leaves no trace, while one merely covered by an opened report still records its
 * result. Draining before the last checks matters, since a late reply could otherwise arrive after
 * them.
 */
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/flow_world.h"
#include "support/locale_pin.h"

namespace ondrika {
namespace {

using testing::FlowWorld;
using testing::listedMarket;
using testing::RecordedRequest;
using Service = testing::FakeWorld::Service;

const char* const ohioSlug = "will-marta-quell-win-the-ohio-senate-race";
const char* const bitcoinSlug = "will-bitcoin-reach-150000-by-december-31-2026";

// ASSERT macros need a void function, so a missing market is reported with EXPECT and an empty one
// is returned in its place.
Market worldMarket(const FlowWorld& flow, const char* slug) {
    const std::optional<Market> market = flow.state->polymarket().market(slug);
    EXPECT_TRUE(market) << slug;
    return market.value_or(Market{});
}

std::int64_t count(const std::vector<AnalysisStage>& stages, AnalysisStage::Kind kind) {
    return std::count_if(stages.begin(), stages.end(), [kind](const AnalysisStage& stage) { return stage.kind == kind; });
}

TEST(LiveRun, ASecondRequestDuringGatheringKeepsTheFirstOffScreenAndUnsaved) {
    FlowWorld flow;
    const Market ohio = worldMarket(flow, ohioSlug);
    const Market bitcoin = worldMarket(flow, bitcoinSlug);
    // The first run's own market reads wait: it is still gathering when the second request comes.
    const auto gathering = flow.hold(Service::polymarket, [](const RecordedRequest& request) {
        // The word occurs in the Ohio slug and not in the Bitcoin one, so the second run passes
        // freely. Both markets are looked up before the hold is placed, which leaves it only the
        // run's own reads.
        return request.target.find("quell") != std::string::npos;
    });
    flow.state->ask(ohio);
    ASSERT_TRUE(FlowWorld::arrived(*gathering));
    flow.state->ask(bitcoin);
    ASSERT_TRUE(flow.settled());
    // The first run resumes only when the second has its report, the moment at which a late write
    // would overwrite it.
    gathering->release();
    FlowWorld::drain();

    const LiveAnalysis& live = *flow.state->live();
    ASSERT_TRUE(live.report);
    EXPECT_EQ(live.report->market.slug, bitcoinSlug);
    EXPECT_EQ(live.market->slug, bitcoinSlug);
    // A stage added by the first run would make these counts 2. Each stage has its time at the
    // same index, so the two lists must stay equally long.
    EXPECT_EQ(count(live.stages, AnalysisStage::Kind::gathering), 1);
    EXPECT_EQ(count(live.stages, AnalysisStage::Kind::pricing), 1);
    EXPECT_EQ(live.stages.size(), live.stageTimes.size());
    ASSERT_EQ(flow.state->reports().size(), 1u);
    EXPECT_EQ(flow.state->reports().front().market.slug, bitcoinSlug);
}

TEST(LiveRun, AStopWhileTheAIIsHeldSaysSoAndTheReleasedReplySavesNothing) {
    FlowWorld flow;
    const auto reading = flow.holdAI();
    flow.state->ask(worldMarket(flow, ohioSlug));
    ASSERT_TRUE(FlowWorld::arrived(*reading));
    flow.state->stopAnalysis();
    // The message is there as soon as stopAnalysis returns; the same check after the drain shows
    // that the late reply does not replace it.
    EXPECT_EQ(flow.state->live()->error, "Stopped. Nothing was saved.");
    reading->release();
    FlowWorld::drain();

    EXPECT_EQ(flow.state->live()->error, "Stopped. Nothing was saved.");
    EXPECT_FALSE(flow.state->live()->report);
    EXPECT_TRUE(flow.state->reports().empty());
    EXPECT_TRUE(flow.state->predictionLog().empty());
    // Absent is stronger than empty: no history document was written at all.
    EXPECT_EQ(flow.state->store().loadJson("analysis-history").state, DocumentState::absent);
}

TEST(LiveRun, TheHistoryKeeps200ReportsAndTheLog5000Rows) {
    FlowWorld flow;
    // 90 days back keeps the old rows off today's date, so the new row is added and does not
    // replace one of them.
    const TimePoint longAgo = flow.harness.clock.now() - std::chrono::hours(24 * 90);
    std::vector<AnalysisReport> history;
    for (int i = 0; i < 200; ++i) {
        history.push_back(makeReport(longAgo, listedMarket("old" + std::to_string(i), "Old question " + std::to_string(i)),
                                     {}, {}, {}, "test"));
    }
    flow.state->setReports(history);
    std::vector<LoggedPrediction> log;
    for (int i = 0; i < 5000; ++i) {
        // The 200 reports are reused in turn, so row 200 comes from history[0] again. The numbered
        // token is what tells the rows apart.
        LoggedPrediction row = LoggedPrediction::fromReport(history[i % 200], 0.5);
        row.leadTokenID = "tok-old-" + std::to_string(i);
        log.push_back(row);
    }
    flow.state->setPredictionLog(log);

    flow.state->ask(worldMarket(flow, ohioSlug));
    ASSERT_TRUE(flow.settled());
    ASSERT_TRUE(flow.state->live()->report);

    const auto& reports = flow.state->reports();
    ASSERT_EQ(reports.size(), 200u);
    // The history runs newest first: the new report goes to the front and history[199] drops off
    // the end.
    EXPECT_EQ(reports.front(), *flow.state->live()->report);
    EXPECT_EQ(reports[1], history[0]);
    EXPECT_EQ(reports.back(), history[198]);
    const auto& rows = flow.state->predictionLog();
    ASSERT_EQ(rows.size(), 5000u);
    // The log runs the other way, oldest first: the new row goes to the back and row 0 drops off
    // the front.
    EXPECT_EQ(rows.back().id, reports.front().id);
    EXPECT_EQ(rows.front().leadTokenID, "tok-old-1");
}

TEST(LiveRun, ASameDayPendingRowIsReplacedAGradedOneKeptAndTheNextDayAdded) {
    // In UTC a day has 86,400 s, so the advance below reaches the next date; in a zone with a
    // 25-hour day it could stay on the same one.
    const testing::PinnedLocale zone("en_US", "UTC");
    FlowWorld flow;
    const Market ohio = worldMarket(flow, ohioSlug);
    const auto analyse = [&] {
        flow.state->ask(ohio);
        EXPECT_TRUE(flow.settled());
        return flow.state->live()->report.value_or(AnalysisReport{});
    };

    analyse();
    const AnalysisReport later = analyse();
    ASSERT_EQ(flow.state->predictionLog().size(), 1u);
    EXPECT_EQ(flow.state->predictionLog().front().id, later.id);

    std::vector<LoggedPrediction> graded = flow.state->predictionLog();
    // A known outcome makes the row graded, so the next run on the same day must add a row beside
    // it.
    graded.front().leadWon = true;
    flow.state->setPredictionLog(graded);
    const AnalysisReport third = analyse();
    ASSERT_EQ(flow.state->predictionLog().size(), 2u);
    EXPECT_EQ(flow.state->predictionLog().front().leadWon, true);
    EXPECT_EQ(flow.state->predictionLog().back().id, third.id);

    flow.harness.clock.advance(Seconds(86400));
    const AnalysisReport nextDay = analyse();
    ASSERT_EQ(flow.state->predictionLog().size(), 3u);
    EXPECT_EQ(flow.state->predictionLog()[1].id, third.id) << "yesterday's pending row stays";
    EXPECT_EQ(flow.state->predictionLog().back().id, nextDay.id);
    // The one-row-a-day rule is the log's alone: four runs leave four reports but three rows.
    EXPECT_EQ(flow.state->reports().size(), 4u);
}

TEST(LiveRun, ASavedReportOpenedDuringARunStaysOnScreenWhileTheRunStillRecords) {
    FlowWorld flow;
    const auto reading = flow.holdAI();
    flow.state->ask(worldMarket(flow, ohioSlug));
    ASSERT_TRUE(FlowWorld::arrived(*reading));

    const AnalysisReport saved =
        makeReport(flow.harness.clock.now(), listedMarket("saved", "Will the Harbor Bridge reopen?"), {}, {}, {}, "test");
    // Leaving the live screen first lets the route check below show that open brings it back.
    flow.state->setRoute(Route::home());
    flow.state->open(saved);
    LiveAnalysis shown;
    shown.prompt = "Will the Harbor Bridge reopen?";
    shown.market = saved.market;
    shown.report = saved;
    shown.started = flow.harness.clock.now();
    // Comparing the whole value also covers the fields left at their defaults, so a stage or error
    // written by the covered run would show.
    EXPECT_EQ(flow.state->live(), shown);
    EXPECT_EQ(flow.state->route(), Route::live());

    reading->release();
    FlowWorld::drain();
    EXPECT_EQ(flow.state->live(), shown);
    // The one report is the run's own; opening a saved report adds nothing to the history.
    ASSERT_EQ(flow.state->reports().size(), 1u);
    EXPECT_EQ(flow.state->reports().front().market.slug, ohioSlug);
}

}  // namespace
}  // namespace ondrika
