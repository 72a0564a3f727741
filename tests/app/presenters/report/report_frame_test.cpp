// The report frame: the lead outcome, which sections stand, the chart state from the lead
// outcome's price history, and the read of that history (once per report, Polymarket only).
#include <gtest/gtest.h>


#include "app/state/flow_world.h"
#include "app/presenters/report/report_frame.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;

// Ages in these tests count back from this fixed moment, so the edges of the day, the week and the
// month fall in the same place on each run.
const TimePoint frameCreated = at("2026-03-10T12:00:00Z");

// The fractional seconds need an explicit cast, as chrono won't turn them into whole clock ticks
// implicitly. hoursBefore(24 * 40), for example, is 40 days before the analysis.
TimePoint hoursBefore(double hours) {
    return frameCreated - std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(hours * 3600));
}

// The base that the tests then alter: two outcomes with a token each, No the favourite at 0.60,
// and no pick, news, facts or judgement set. A section that stands after a change is therefore due
// to that change.
AnalysisReport frameReport(Venue venue = Venue::polymarket) {
    AnalysisReport report;
    report.id = "report-1";
    report.createdAt = frameCreated;
    report.market.venue = venue;
    report.market.venueID = "m1";
    report.market.question = "Will the bill pass?";
    report.market.outcomes = {{"Yes", 0.40, "tok-yes"}, {"No", 0.60, "tok-no"}};
    return report;
}

// The two prices are equal, so this is a story the price hasn't moved on since.
FreshNews frameNews() {
    FreshNews news;
    news.headline = "Senate schedules the vote";
    news.source = "Wire";
    news.publishedAt = hoursBefore(3);
    news.priceThen = 0.40;
    news.priceNow = 0.40;
    return news;
}

// A pick decides the lead first. The call's place in that order shows in the fetch test further
// down, where no pick is set and No still leads as the bet call's side.
TEST(ReportFrame, leadOutcomeIsThePickElseTheCallElseTheFirst) {
    AnalysisReport picked = frameReport();
    picked.pick = EdgeEngine::Pick{};
    picked.pick->outcomeIndex = 1;
    // Fair values line up with the outcomes by index, so fairP at 1 reads 0.7 and not the market's
    // 0.60.
    picked.fair.probabilities = {0.3, 0.7};
    EXPECT_EQ(ReportLead::index(picked, SystemClock::shared()), 1);
    EXPECT_EQ(ReportLead::name(picked, 1), "No");
    EXPECT_DOUBLE_EQ(ReportLead::marketP(picked, 1), 0.60);
    EXPECT_DOUBLE_EQ(ReportLead::fairP(picked, 1), 0.70);

    // Outside the outcomes: "Yes" at 0, and the fair value falls back to the market's.
    AnalysisReport damaged = frameReport();
    damaged.pick = EdgeEngine::Pick{};
    damaged.pick->outcomeIndex = 5;
    EXPECT_EQ(ReportLead::name(damaged, 5), "Yes");
    EXPECT_DOUBLE_EQ(ReportLead::marketP(damaged, 5), 0);
    EXPECT_DOUBLE_EQ(ReportLead::fairP(damaged, 5), 0);

    AnalysisReport noOutcomes = frameReport();
    // With nothing to lead, index still answers 0 and name still gives "Yes", so a report without
    // outcomes has a usable lead.
    noOutcomes.market.outcomes.clear();
    EXPECT_EQ(ReportLead::index(noOutcomes, SystemClock::shared()), 0);
    EXPECT_EQ(ReportLead::name(noOutcomes, 0), "Yes");
}

// Each row starts from a fresh frameReport, applies its change and compares all the flags
// together, so a change that also flips another section fails the row.
TEST(ReportFrame, sectionConditionsFollowTheReport) {
    AIJudgement newsJudgement;
    // The number in a claim is the id of the source it cites: 2 is the headline below, 1 the
    // resolution rules. Claims that all cite the rules give no findings section, hence one
    // judgement of each sort.
    newsJudgement.claims = {{"The vote is set", AIJudgement::Stance::supports, 2, "vote is set"}};
    AIJudgement rulesOnly;
    rulesOnly.claims = {{"Rules say so", AIJudgement::Stance::neutral, 1, "rules text"}};
    const std::vector<Source> sources = {{1, Source::Kind::rules, "Resolution rules", "rules text", {}, {}},
                                         {2, Source::Kind::headline, "Wire", "vote is set", {}, {}}};
    MarketFacts liveGame;
    liveGame.game = MarketFacts::GameState::live;

    struct Case {
        const char* name;
        // The rows that capture by reference use the judgements, sources and facts declared above,
        // which must outlive the loop that calls them.
        std::function<void(AnalysisReport&)> change;
        // Only the number of chart values matters to sections, not the values: 3 are too few for a
        // chart and 4 are enough.
        std::size_t history;
        ReportSections expected;
    };
    // Fields: callReasons, banner, chart, findings, decisions, noAINote, screenshotCaution.
    const Case cases[] = {
        {"a plain report: a bet call, no AI", [](AnalysisReport&) {}, 0, {true, false, false, false, false, true, false}},
        {"no outcomes: no bet call", [](AnalysisReport& r) { r.market.outcomes.clear(); }, 0,
         {false, false, false, false, false, true, false}},
        {"fresh news stands", [](AnalysisReport& r) { r.freshNews = frameNews(); }, 0,
         {true, true, false, false, false, true, false}},
        {"fresh news in a live game does not",
         [&](AnalysisReport& r) {
             // The news is the same as in the row before, so the live game alone takes the banner
             // down.
             r.freshNews = frameNews();
             r.facts = liveGame;
         },
         0, {true, false, false, false, false, true, false}},
        {"3 history values: no chart", [](AnalysisReport&) {}, 3, {true, false, false, false, false, true, false}},
        {"4 history values: the chart", [](AnalysisReport&) {}, 4, {true, false, true, false, false, true, false}},
        {"a judgement with news claims",
         [&](AnalysisReport& r) {
             r.judgement = newsJudgement;
             r.sources = sources;
         },
         0, {true, false, false, true, false, false, false}},
        {"claims that all cite the rules",
         [&](AnalysisReport& r) {
             // A judgement is present, so the no-AI note goes even though no findings take its
             // place.
             r.judgement = rulesOnly;
             r.sources = sources;
         },
         0, {true, false, false, false, false, false, false}},
        {"decisions without a judgement", [](AnalysisReport& r) { r.decisions = AIDecisions{}; }, 0,
         {true, false, false, false, true, false, false}},
        {"a screenshot market", [](AnalysisReport& r) { r.market.venue = Venue::other; }, 0,
         {true, false, false, false, false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = frameReport();
        c.change(report);
        EXPECT_EQ(ReportFrameRules::sections(report, c.history, SystemClock::shared()), c.expected);
    }
}

// The brackets hold the market's category when it has one and "other venue" when it doesn't.
TEST(ReportFrame, screenshotCautionNamesTheCategory) {
    Market market;
    market.venue = Venue::other;
    EXPECT_EQ(ReportFrameRules::screenshotCaution(market),
              "Prices were read from your screenshot (other venue). There's no live order book or big-money data "
              "for this venue, so check the price before you trade.");
    market.category = "Robinhood";
    EXPECT_NE(ReportFrameRules::screenshotCaution(market).find("(Robinhood)"), std::string::npos);
}

// The banner speaks of the first outcome, Yes, although No leads this report. The other side has a
// name only while there are exactly two outcomes: adding "Maybe" leaves no single opposite, so it
// becomes nullopt.
TEST(ReportFrame, bannerInputsNameTheOutcomes) {
    AnalysisReport report = frameReport();
    BannerInputs inputs = ReportFrameRules::banner(report, SystemClock::shared());
    EXPECT_EQ(inputs.outcome, "Yes");
    EXPECT_EQ(inputs.other, "No");
    report.market.outcomes.push_back({"Maybe", 0.1, {}});
    EXPECT_EQ(ReportFrameRules::banner(report, SystemClock::shared()).other, std::nullopt);
    report.market.outcomes.clear();
    EXPECT_EQ(ReportFrameRules::banner(report, SystemClock::shared()).outcome, "Yes");
}

// The history is the points of the last 30 days before the analysis, closed by the analysed price.
// In the first row the 40-day-old 0.2 drops out, leaving 0.35, 0.38 and 0.40. The week move still
// reads that old point, as it takes the last one at least seven days old from the whole history:
// 0.40 - 0.2. The day range needs three values, counted from the last point before the day, and
// that row has only 0.38 and 0.40.
TEST(ReportFrame, historyWindowTable) {
    struct Case {
        const char* name;
        std::vector<PricePoint> points;
        std::optional<TimePoint> openedAt;
        std::vector<double> history;
        std::optional<std::pair<double, double>> dayRange;
        std::optional<double> weekChange;
        // Set only by a point later than the analysis that lies at least 0.02 from the analysed
        // price, up or down. In doubles 0.42 - 0.40 comes out a hair under 0.02, so a bare >= 0.02
        // on the difference would fail the 0.42 row.
        std::optional<double> priceNow;
    };
    const Case cases[] = {
        {"two points in the month give 3 values and no day range",
         {{hoursBefore(24 * 40), 0.2}, {hoursBefore(48), 0.35}, {hoursBefore(30), 0.38}},
         at("2025-01-01T00:00:00Z"),
         {0.35, 0.38, 0.40},
         std::nullopt,
         0.40 - 0.2,
         std::nullopt},
        {"one point before the day and one inside: a day range of 3 values",
         {{hoursBefore(30), 0.30}, {hoursBefore(5), 0.45}},
         std::nullopt,
         {0.30, 0.45, 0.40},
         std::pair{0.30, 0.45},
         std::nullopt,
         std::nullopt},
        {"a market 9 days old has no seven-day move",
         {{hoursBefore(24 * 8), 0.25}, {hoursBefore(2), 0.39}},
         hoursBefore(24 * 9),
         {0.25, 0.39, 0.40},
         std::pair{0.25, 0.40},  // the day starts at the last point before it
         std::nullopt,
         std::nullopt},
        {"a market 11 days old has one",
         {{hoursBefore(24 * 8), 0.25}, {hoursBefore(2), 0.39}},
         hoursBefore(24 * 11),
         {0.25, 0.39, 0.40},
         std::pair{0.25, 0.40},
         0.40 - 0.25,
         std::nullopt},
        {"a later price 0.019 away is not news", {{frameCreated + std::chrono::hours(2), 0.419}}, std::nullopt,
         {0.40}, std::nullopt, std::nullopt, std::nullopt},
        {"a later price 0.02 away is", {{frameCreated + std::chrono::hours(2), 0.42}}, std::nullopt,
         {0.40}, std::nullopt, std::nullopt, 0.42},
        {"a later price 0.02 below is too", {{frameCreated + std::chrono::hours(2), 0.38}}, std::nullopt,
         {0.40}, std::nullopt, std::nullopt, 0.38},
        {"no points: the analysed price alone", {}, std::nullopt, {0.40}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = frameReport();
        // Rows without an opening time leave the facts unset, so the market's age has to come from
        // its first point.
        if (c.openedAt) {
            report.facts = MarketFacts{};
            report.facts->openedAt = c.openedAt;
        }
        const ReportHistory chart = ReportFrameRules::window(c.points, report, 0.40);
        // This must stop the row on a mismatch, as the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(chart.history.size(), c.history.size());
        for (std::size_t i = 0; i < c.history.size(); ++i) EXPECT_NEAR(chart.history[i], c.history[i], 1e-12);
        EXPECT_EQ(chart.dayRange, c.dayRange);
        // Both sides must agree on whether there is a move before the next lines look inside the
        // optional.
        ASSERT_EQ(chart.weekMove.has_value(), c.weekChange.has_value());
        if (c.weekChange) {
            EXPECT_NEAR(chart.weekMove->change, *c.weekChange, 1e-12);
        }
        EXPECT_EQ(chart.priceNow, c.priceNow);
    }
}

// The 45-day-old point makes the market old enough for a week move, yet the chart starts at the
// 20-day-old one. The point exactly seven days old counts as a week old, so the move runs from
// 0.33 and not from 0.30.
TEST(ReportFrame, historyStartAndWeekMoveReadTheWindowAndTheWholeHistory) {
    AnalysisReport report = frameReport();
    // The week-old point lies outside the month window's first point but within the whole history;
    // without an opening time, the first point's time dates the market.
    const std::vector<PricePoint> points = {
        {hoursBefore(24 * 45), 0.10}, {hoursBefore(24 * 20), 0.30}, {hoursBefore(24 * 7), 0.33}, {hoursBefore(1), 0.39}};
    const ReportHistory chart = ReportFrameRules::window(points, report, 0.40);
    EXPECT_EQ(chart.historyStart, hoursBefore(24 * 20));
    ASSERT_TRUE(chart.weekMove);
    EXPECT_EQ(chart.weekMove->at, hoursBefore(24 * 7));
    EXPECT_NEAR(chart.weekMove->from, 0.33, 1e-12);
}

// A token needs all three: a Polymarket report, an index within the outcomes and a token on that
// outcome. Each line after the first breaks one of them.
TEST(ReportFrame, chartTokenOnlyForPolymarketLeads) {
    EXPECT_EQ(ReportFrameRules::chartToken(frameReport(), 1), "tok-no");
    EXPECT_EQ(ReportFrameRules::chartToken(frameReport(Venue::kalshi), 0), std::nullopt);
    EXPECT_EQ(ReportFrameRules::chartToken(frameReport(), 4), std::nullopt);
    AnalysisReport tokenless = frameReport();
    tokenless.market.outcomes[0].tokenID.reset();
    EXPECT_EQ(ReportFrameRules::chartToken(tokenless, 0), std::nullopt);
}

// The match is exact: neither other truthy words nor a "1" with a space before it switch it on.
TEST(ReportFrame, demoResearchOnlyForOne) {
    EXPECT_TRUE(ReportFrameRules::demoResearch(QStringLiteral("1")));
    for (const char* value : {"true", "", "0", "yes", " 1"}) EXPECT_FALSE(ReportFrameRules::demoResearch(QString::fromUtf8(value)));
}

class ReportFrameFetch : public ::testing::Test {
protected:
    testing::FlowWorld flow;

    std::size_t historyReads() { return flow.world.clob().server().requests("/prices-history").size(); }
    // Writes points in the shape the price history answer uses, with "t" in whole seconds since
    // the epoch and "p" as the price. Whole hours before the analysis lose nothing in that cast.
    static Json historyPoints(const std::vector<PricePoint>& points) {
        Json list = Json::array();
        for (const auto& point : points)
            list.push_back({{"t", std::chrono::duration_cast<std::chrono::seconds>(point.t.time_since_epoch()).count()},
                            {"p", point.p}});
        return list;
    }
};

TEST_F(ReportFrameFetch, aPolymarketReportReadsItsLeadHistoryOnce) {
    // The favourite, No, leads the report (its bet call's side): its history is the one read.
    flow.world.polymarket().setPriceHistory(
        "tok-no", historyPoints({{hoursBefore(48), 0.62}, {hoursBefore(30), 0.61}, {hoursBefore(5), 0.60},
                                 {hoursBefore(2), 0.59}}));
    // Clears the requests recorded so far, so the counts below cover only what the frame sends.
    flow.world.clob().server().resetRecords();
    ReportFrame frame;
    int ended = 0;
    // Connected before the state and the report are set, so an early end of the fetch can't be
    // missed.
    QObject::connect(&frame, &ReportFrame::fetchEnded, [&] { ++ended; });
    frame.setState(flow.state.get());
    frame.setReport(frameReport());
    ASSERT_TRUE(flow.until([&] { return ended == 1; }));
    EXPECT_EQ(historyReads(), 1u);
    EXPECT_EQ(flow.world.clob().server().requests("/prices-history").front().queryValue("market"), "tok-no");
    // The four points all lie within the month, and the analysed price closes the list as the
    // fifth value, one more than a chart needs.
    EXPECT_EQ(frame.chart().history.size(), 5u);
    EXPECT_TRUE(frame.showsChart());

    // The same report again (a new value, the same id) reads nothing more.
    AnalysisReport again = frameReport();
    again.aiEngine = "Local";
    frame.setReport(again);
    // Gives a second read the chance to reach the server before the count is checked; without it
    // the count of 1 could pass too early.
    testing::FlowWorld::drain();
    EXPECT_EQ(historyReads(), 1u);
    EXPECT_EQ(frame.chart().history.size(), 5u);
}

TEST_F(ReportFrameFetch, aKalshiReportFetchesNothing) {
    flow.world.clob().server().resetRecords();
    ReportFrame frame;
    frame.setState(flow.state.get());
    frame.setReport(frameReport(Venue::kalshi));
    testing::FlowWorld::drain();
    EXPECT_EQ(frame.fetches(), 0);
    EXPECT_EQ(historyReads(), 0u);
    // The frame's chart stays wholly empty here, unlike window, which gives the analysed price
    // alone when it has no points.
    EXPECT_EQ(frame.chart().history.size(), 0u);
    EXPECT_FALSE(frame.showsChart());
}

// The hold keeps the first report's answer back until a second report has taken its place, which
// fixes an order that would otherwise depend on timing.
TEST_F(ReportFrameFetch, theAnswerForAReplacedReportIsDropped) {
    flow.world.polymarket().setPriceHistory(
        "tok-yes", historyPoints({{hoursBefore(48), 0.30}, {hoursBefore(30), 0.33}, {hoursBefore(5), 0.36}}));
    auto hold = std::make_shared<testing::RequestHold>([](const testing::RecordedRequest& request) {
        return request.path == "/prices-history";
    });
    flow.world.clob().server().addHold(hold);
    flow.holds.push_back(hold);
    ReportFrame frame;
    int ended = 0;
    QObject::connect(&frame, &ReportFrame::fetchEnded, [&] { ++ended; });
    frame.setState(flow.state.get());
    frame.setReport(frameReport());
    // The read must be under way before the report changes; otherwise there would be no late
    // answer to drop.
    ASSERT_TRUE(testing::FlowWorld::arrived(*hold));
    // A Kalshi report starts no read of its own, so a fetchEnded or a chart value after the
    // release could only come from the first report.
    AnalysisReport other = frameReport(Venue::kalshi);
    other.id = "report-2";
    frame.setReport(other);
    hold->release();
    testing::FlowWorld::drain();
    // The dropped answer doesn't even signal its end, so a listener can't take it for the new
    // report's.
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(frame.chart().history.empty());
    EXPECT_EQ(frame.reportId(), QStringLiteral("report-2"));
}

TEST(ReportFrame, aToastClearsAfterItsOwnCount) {
    ReportFrame frame;
    frame.flash(QStringLiteral("Added to practice"));
    EXPECT_EQ(frame.toast(), QStringLiteral("Added to practice"));
    // The toast empties without a further call, so the test has to keep events running until it
    // does.
    ASSERT_TRUE(testing::FlowWorld::until([&] { return frame.toast().isEmpty(); }));
}

}  // namespace
}  // namespace ondrika
