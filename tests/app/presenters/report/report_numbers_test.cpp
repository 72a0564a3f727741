// The middle of a report: the number tiles and the no-edge note, the action buttons, the stake
// line, the cost of a share and the chart's span, day range and history window.
#include <fmt/printf.h>
#include <gtest/gtest.h>

#include "app/presenters/report/report_numbers.h"
#include "core/analysis/limit_idea.h"
#include "app/state/report_samples.h"

namespace ondrika::testing {
namespace {

using AnswerView::ReportAction;

// The lead is fixed to the first outcome, so tests that need No write the Lead out in full.
AnswerView::Lead leadAt(double marketP, double fairP) { return {0, "Yes", marketP, fairP}; }

// Marks a prominent button with " *", so one list of strings checks the titles, their order and
// the emphasis together.
std::vector<std::string> buttonTitles(const std::vector<AnswerView::ActionButton>& buttons) {
    std::vector<std::string> titles;
    for (const auto& button : buttons) titles.push_back(button.title + (button.prominent ? " *" : ""));
    return titles;
}

// The gap between the two chances decides the note and the badge. 0.6204 and 0.62 are 0.0004 apart
// and agree; a gap of 0.005 on either side no longer does, and the badge is then empty. The tile's
// value is the fair chance, so it reads 62 in each row.
TEST(ReportNumbers, TheEstimateAgreesWithThePriceWithinHalfAPoint) {
    struct Case {
        const char* name;
        double market, fair;
        const char* note;
        const char* badge;
    };
    const Case cases[] = {
        {"0.6204 against 0.62", 0.6204, 0.62, "agrees with the price", "Agrees"},
        {"exactly 0.005 above", 0.625, 0.62, "after tested adjustments", ""},
        {"exactly 0.005 below", 0.615, 0.62, "after tested adjustments", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tile = AnswerView::estimateTile(leadAt(c.market, c.fair));
        EXPECT_EQ(tile.label, "Ondrika says");
        EXPECT_EQ(tile.value, "62");
        EXPECT_EQ(tile.unit, "%");
        EXPECT_EQ(tile.note, c.note);
        EXPECT_EQ(tile.badge, c.badge);
    }
    EXPECT_EQ(AnswerView::estimateTile(leadAt(0.6204, 0.62)).badgeTint, ReportTint::paper);
    // The market tile shows the market's 0.4 and not the fair 0.5, and its note takes the age as
    // ready-made text.
    const auto market = AnswerView::marketTile({1, "No", 0.4, 0.5}, "2 hours ago");
    EXPECT_EQ(market.value, "40");
    EXPECT_EQ(market.note, "chance of No when analysed, 2 hours ago");
}

// A verdict of too costly settles the note by itself. For a fair verdict the fee is blamed only
// when the market has one and the estimate differs from the price: 0.61 against 0.6 is a whole
// point apart, while 0.602 is within the half point that counts as agreeing.
TEST(ReportNumbers, TheNoEdgeNoteSaysWhyThereIsNoEdge) {
    Market feeMarket = sampleReport().market;
    feeMarket.takerFeeRate = 0.02;
    // The sample market as it stands serves as the one without a fee; the two markets differ in
    // the fee rate alone.
    const Market freeMarket = sampleReport().market;
    struct Case {
        const char* name;
        Verdict::Kind kind;
        Market market;
        AnswerView::Lead lead;
        const char* note;
    };
    const Case cases[] = {
        {"too costly", Verdict::Kind::tooCostly, feeMarket, leadAt(0.6, 0.61), "costs more than it could win"},
        {"a fee and a point apart", Verdict::Kind::fair, feeMarket, leadAt(0.6, 0.61), "too small to beat the fee"},
        {"a fee and agreeing", Verdict::Kind::fair, feeMarket, leadAt(0.6, 0.602), "no edge over the price"},
        {"no fee", Verdict::Kind::fair, freeMarket, leadAt(0.6, 0.61), "no edge over the price"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswerView::noEdgeNote(c.kind, c.market, c.lead), c.note);
    }
}

TEST(ReportNumbers, ThePickTileShowsTheCallElseTheEdgeElseNone) {
    BetCall call;
    call.sideName = "No";
    call.entry = 0.415;
    call.confidence = BetCall::Confidence::medium;
    const EdgeEngine::Pick pick{1, "No", 0.42, 0.5, 0.0812, 0.2, 0.1, 50};
    const auto withBoth = AnswerView::pickTile(call, pick, "", ReportTint::lilac);
    EXPECT_EQ(withBoth, (AnswerView::StatTileText{"Ondrika's pick", "No", "", "+8.1 pts edge after fees", "Medium",
                                                  ReportTint::lilac}));
    EXPECT_EQ(AnswerView::pickTile(call, std::nullopt, "", ReportTint::lilac).note, "at 42¢, fee included");
    EXPECT_EQ(AnswerView::pickTile(std::nullopt, pick, "", ReportTint::mint),
              (AnswerView::StatTileText{"Your edge", "+8.1", "pts", "after fees", "Buy", ReportTint::accent}));
    EXPECT_EQ(AnswerView::pickTile(std::nullopt, std::nullopt, "no edge over the price", ReportTint::lavender),
              (AnswerView::StatTileText{"Your edge", "None", "", "no edge over the price", "Skip", ReportTint::lavender}));
}

// Advice sets the wording: a pick gives "Buy", a call alone "Bet", and neither a plain "Trade"
// that isn't prominent. Paper trading needs a pick or a call. A Polymarket trade button needs the
// first outcome's token, even when the pick is for the second, whereas Kalshi and Polymarket US
// lead to the venue and Kalshi's button goes without a page. A screenshot market has no venue
// button, page or not.
TEST(ReportNumbers, TheButtonsFollowTheVenueTheTokenThePageAndTheAdvice) {
    BetCall call;
    call.side = 1;
    call.sideName = "No";
    const EdgeEngine::Pick secondPick{1, "No", 0.42, 0.5, 0.08, 0.2, 0.1, 50};
    struct Case {
        const char* name;
        Venue venue;
        bool firstToken;
        // Tells actionButtons whether the market has a page to open. On Polymarket it adds a
        // separate button at the end; on Kalshi the trade button itself depends on it.
        bool page;
        bool withPick;
        bool withCall;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"Polymarket with a pick", Venue::polymarket, true, true, true, true,
         {"Buy No *", "Paper-trade it", "Research", "Open on Polymarket"}},
        {"Polymarket with a call only", Venue::polymarket, true, true, false, true,
         {"Bet No *", "Paper-trade it", "Research", "Open on Polymarket"}},
        {"Polymarket without advice", Venue::polymarket, true, false, false, false, {"Trade", "Research"}},
        {"a second-outcome pick, first outcome without a token", Venue::polymarket, false, true, true, true,
         {"Paper-trade it", "Research", "Open on Polymarket"}},
        {"Kalshi with a call", Venue::kalshi, true, true, false, true,
         {"Bet No on Kalshi ↗ *", "Paper-trade it", "Research"}},
        {"Kalshi without a page", Venue::kalshi, true, false, false, true, {"Paper-trade it", "Research"}},
        {"Polymarket US without a call", Venue::polymarketUS, true, true, false, false,
         {"Trade on Polymarket US ↗", "Research"}},
        {"a screenshot market", Venue::other, true, true, true, false, {"Paper-trade it", "Research"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = sampleReport();
        report.market.venue = c.venue;
        if (!c.firstToken) report.market.outcomes[0].tokenID.reset();
        if (c.withPick) report.pick = secondPick;
        // The last argument is the research count; nullopt leaves the plain title "Research".
        const auto buttons = AnswerView::actionButtons(report, c.withCall ? std::optional(call) : std::nullopt,
                                                       c.page, std::nullopt);
        EXPECT_EQ(buttonTitles(buttons), c.titles);
    }
    const auto kalshi = [&] {
        AnalysisReport report = sampleReport();
        report.market.venue = Venue::kalshi;
        return AnswerView::actionButtons(report, call, true, std::nullopt);
    }();
    // The action is openBuy even though the title points to the venue's own site, so code that
    // handles openBuy has to tell the venues apart.
    EXPECT_EQ(kalshi.front().action, ReportAction::openBuy);
    EXPECT_EQ(kalshi.front().icon, "arrow.up.right");
    // A count of 0 is still a count and shows as "Research (0)", unlike nullopt.
    const auto research = AnswerView::actionButtons(sampleReport(), std::nullopt, false, 0u);
    EXPECT_EQ(buttonTitles(research), (std::vector<std::string>{"Trade", "Research (0)"}));
    EXPECT_EQ(research.back().action, ReportAction::research);
    EXPECT_EQ(research.back().icon, "safari");
}

// The pick is what makes the line appear. Without a suggested stake it still stands and reads
// $0.00, so a missing amount doesn't hide it. The pick's 0.123 is the expected return, shown as a
// whole +12%.
TEST(ReportNumbers, TheStakeLineNeedsAPick) {
    AnalysisReport report = sampleReport();
    EXPECT_EQ(AnswerView::stakeLine(report, 1000, "en_US"), std::nullopt);
    report.pick = EdgeEngine::Pick{0, "Yes", 0.6, 0.7, 0.1, 0.123, 0.1, 50};
    EXPECT_EQ(AnswerView::stakeLine(report, 1000, "en_US"),
              "Suggested stake: $0.00 of your $1,000 bankroll (expected return +12%).");
    report.suggestedStake = 25;
    EXPECT_EQ(AnswerView::stakeLine(report, 1000, "en_US"),
              "Suggested stake: $25.00 of your $1,000 bankroll (expected return +12%).");
}

// The sources of the cost are tried in turn: a pick's own price, else the ask for that side plus
// the fee, held to 0.999 at most. An ask of 0.9995 therefore costs 0.999.
TEST(ReportNumbers, AShareCostsThePicksPriceElseTheAskWithTheFeeAtMostNinetyNineNineCents) {
    AnalysisReport atAsk = sampleReport();
    atAsk.market.outcomes[0].price = 0.9995;
    atAsk.market.bestAsk = 0.9995;
    EXPECT_DOUBLE_EQ(AnswerView::costP(atAsk, {0, "Yes", 0.9995, 0.9995}), 0.999);

    AnalysisReport quoted = sampleReport();
    quoted.market.bestAsk = 0.62;
    quoted.market.bestBid = 0.57;
    EXPECT_DOUBLE_EQ(AnswerView::costP(quoted, {0, "Yes", 0.6, 0.6}), 0.62);
    // Only Yes has quotes, so No's ask comes from the Yes bid: 1 - 0.57 = 0.43.
    EXPECT_DOUBLE_EQ(AnswerView::costP(quoted, {1, "No", 0.4, 0.4}), 0.43);
    quoted.market.takerFeeRate = 0.02;
    // The fee is the rate times p times (1 - p), here 0.02 * 0.62 * 0.38 = 0.004712, which makes
    // the share cost 0.624712.
    EXPECT_NEAR(AnswerView::costP(quoted, {0, "Yes", 0.6, 0.6}), 0.62 + 0.02 * 0.62 * 0.38, 1e-12);
    // The pick's price is returned as it stands. The fee rate is still set on this market, so
    // adding the fee again would show up here.
    quoted.pick = EdgeEngine::Pick{0, "Yes", 0.6333, 0.7, 0.07, 0.1, 0.1, 50};
    EXPECT_DOUBLE_EQ(AnswerView::costP(quoted, {0, "Yes", 0.6, 0.6}), 0.6333);
}

// The start of the history or the opening time dates the market. A young one is told in hours or
// days: 36 hours stay hours, 3 days become days, and the count is at least 1 hour, even for an
// opening 20 minutes before or one after the analysis. At 29 days, or with nothing known, the text
// is the full 30 days.
TEST(ReportNumbers, TheChartSpanCountsHoursOrDaysSinceAYoungMarketOpened) {
    const TimePoint created = at("2026-12-01T12:00:00Z");
    struct Case {
        const char* name;
        std::optional<TimePoint> historyStart;
        std::optional<TimePoint> openedAt;
        AnswerView::ChartSpan span;
    };
    const Case cases[] = {
        {"opened 20 minutes before", std::nullopt, at("2026-12-01T11:40:00Z"), {"since it opened, 1 hour", "when it opened"}},
        {"opened 3 days before", std::nullopt, at("2026-11-28T12:00:00Z"), {"since it opened, 3 days", "when it opened"}},
        {"history from 29 days before", at("2026-11-02T12:00:00Z"), std::nullopt, {"30 days to this analysis", "30 days before"}},
        {"history from 36 hours before", at("2026-11-30T00:00:00Z"), std::nullopt, {"since it opened, 36 hours", "when it opened"}},
        {"opened after the analysis", std::nullopt, at("2026-12-01T13:00:00Z"), {"since it opened, 1 hour", "when it opened"}},
        {"nothing known", std::nullopt, std::nullopt, {"30 days to this analysis", "30 days before"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswerView::chartSpan(created, c.historyStart, c.openedAt), c.span);
    }
}

// A range of 1.9 points gives no line and one of 2 points does. The second is as delicate as it
// looks, since 0.42 - 0.40 is a hair under 0.02 in doubles. An opening 40 minutes before the
// analysis reads as 1 hour.
TEST(ReportNumbers, TheDayRangeLineNeedsTwoPointsOfRange) {
    const TimePoint created = at("2026-12-01T12:00:00Z");
    EXPECT_EQ(AnswerView::dayLabel(created, std::nullopt), "Last 24 hours before the analysis");
    EXPECT_EQ(AnswerView::dayLabel(created, at("2026-12-01T11:20:00Z")), "Since it opened 1 hour before the analysis");
    EXPECT_EQ(AnswerView::dayLabel(created, at("2026-12-01T07:00:00Z")), "Since it opened 5 hours before the analysis");
    const std::string label = "Last 24 hours before the analysis";
    EXPECT_EQ(AnswerView::dayRangeLine(label, AnswerView::Range{0.40, 0.419}), std::nullopt);
    EXPECT_EQ(AnswerView::dayRangeLine(label, AnswerView::Range{0.40, 0.42}),
              "Last 24 hours before the analysis: high 42%, low 40%.");
    EXPECT_EQ(AnswerView::dayRangeLine(label, std::nullopt), std::nullopt);

    AnalysisReport report = sampleReport();
    report.facts = MarketFacts{};
    report.facts->high24h = 0.65;
    report.facts->low24h = 0.55;
    const AnswerView::Range history{0.5, 0.7};
    // The 24-hour high and low in the facts belong to the first outcome, so they win over the
    // history for Yes only; No falls back to the range from its own history.
    EXPECT_EQ(AnswerView::dayRangeShown(report, {0, "Yes", 0.6, 0.6}, history), (AnswerView::Range{0.55, 0.65}));
    EXPECT_EQ(AnswerView::dayRangeShown(report, {1, "No", 0.4, 0.4}, history), history);
}

// The idea bids one cent above the best bid, 55¢ + 1¢ = 56¢, and compares that with buying now at
// 62.0¢.
TEST(ReportNumbers, TheLimitIdeaLineNamesThePriceTheCostAndTheSaving) {
    AnalysisReport report = sampleReport();
    report.market.bestBid = 0.55;
    report.market.bestAsk = 0.62;
    const AnswerView::Lead lead{0, "Yes", 0.6, 0.6};
    const auto idea = LimitIdea::make(report.market, 0);
    // Stops the test here if there is no idea, as the expected text below reads its cost and
    // saving.
    ASSERT_TRUE(idea);
    const double cost = AnswerView::costP(report, lead);
    EXPECT_EQ(AnswerView::limitIdeaLine(report.market, lead, cost),
              fmt::sprintf("Or place a limit order at 56¢ and wait for a seller. If it fills, Yes costs %.1f¢ instead of "
                           "62.0¢: %.1f¢ saved a share. It may not fill.",
                           idea->cost * 100, idea->saving * 100));
    // A bid of 0.61 under an ask of 0.62 leaves no price in between to wait at, so the line goes.
    report.market.bestBid = 0.61;
    EXPECT_EQ(AnswerView::limitIdeaLine(report.market, lead, cost), std::nullopt);
}

// Calls the chart builder with the points, the time of the analysis, the opening time and the
// price directly, without a report around them.
TEST(ReportNumbers, TheHistoryWindowFeedsTheChartTheDayRangeTheWeekMoveAndThePriceNow) {
    const TimePoint created = at("2026-12-01T12:00:00Z");
    const auto point = [](const char* iso, double p) { return PricePoint{at(iso), p}; };

    // Two points in the 30 days: three values, too few for a chart.
    const auto sparse = AnswerView::chartData({point("2026-10-01T00:00:00Z", 0.3), point("2026-11-20T00:00:00Z", 0.5),
                                               point("2026-11-30T00:00:00Z", 0.55)},
                                              created, std::nullopt, 0.6);
    EXPECT_EQ(sparse.history, (std::vector<double>{0.5, 0.55, 0.6}));
    // The October point is older than 30 days, so the chart starts at the November one.
    EXPECT_EQ(sparse.historyStart, at("2026-11-20T00:00:00Z"));
    EXPECT_EQ(sparse.dayRange, std::nullopt) << "one day value and the price are too few";
    ASSERT_TRUE(sparse.weekMove);
    // Two points are more than seven days old, and the later one is taken: 0.6 - 0.5 = 0.1, not
    // 0.6 - 0.3.
    EXPECT_NEAR(sparse.weekMove->change, 0.1, 1e-12);
    EXPECT_EQ(sparse.weekMove->at, at("2026-11-20T00:00:00Z"));
    EXPECT_EQ(sparse.priceNow, std::nullopt);

    // Exactly one window point older than a day and one newer: three day values with the price.
    const auto day = AnswerView::chartData({point("2026-11-20T00:00:00Z", 0.5), point("2026-11-30T00:00:00Z", 0.55),
                                            point("2026-12-01T06:00:00Z", 0.58)},
                                           created, std::nullopt, 0.6);
    EXPECT_EQ(day.history.size(), 4u);
    // The range starts at the last point before the day, 0.55, and its high is the analysed price
    // itself, 0.6, which beats the 0.58 inside the day.
    EXPECT_EQ(day.dayRange, (AnswerView::Range{0.55, 0.6}));

    // Opened 9 days before the analysis: no seven-day move.
    const auto young = AnswerView::chartData({point("2026-11-22T12:00:00Z", 0.4), point("2026-11-23T12:00:00Z", 0.45)},
                                             created, at("2026-11-22T12:00:00Z"), 0.6);
    // Both points are at least eight days old and could serve as a start; it is the market's age
    // that rules the move out.
    EXPECT_EQ(young.weekMove, std::nullopt);

    // A later price 0.019 away stays unsaid; 0.02 away is told.
    EXPECT_EQ(AnswerView::chartData({point("2026-12-01T13:00:00Z", 0.619)}, created, std::nullopt, 0.6).priceNow,
              std::nullopt);
    EXPECT_EQ(AnswerView::chartData({point("2026-12-01T13:00:00Z", 0.62)}, created, std::nullopt, 0.6).priceNow, 0.62);

    // Nothing at all: the price alone.
    const auto empty = AnswerView::chartData({}, created, std::nullopt, 0.6);
    // The price still fills the history by itself, but with no point there is nothing to date the
    // start or to measure a range.
    EXPECT_EQ(empty.history, std::vector<double>{0.6});
    EXPECT_EQ(empty.historyStart, std::nullopt);
    EXPECT_EQ(empty.dayRange, std::nullopt);
    EXPECT_EQ(AnswerView::priceNowLine(0.52),
              "It's 52% now. The price has moved since this analysis, so run it again before you trade.");
}

}  // namespace
}  // namespace ondrika::testing
