#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/presenters/report/report_tint.h"
#include "app/presenters/report/report_verdict.h"
#include "core/models/price_point.h"

// What the middle of a report shows: the three number tiles, the suggested stake and the action
// buttons, the price chart of the lead outcome beside what a share really costs. Pure functions of
// the report and what the caller hands in.
namespace ondrika::AnswerView {

struct StatTileText {
    std::string label;
    std::string value;
    std::string unit;
    std::string note;
    std::string badge;  // empty: no badge
    ReportTint badgeTint = ReportTint::accent;
    friend bool operator==(const StatTileText&, const StatTileText&) = default;
};

// "Market says": the lead's price, with `when` (the analysis time in words, "2 hours ago").
StatTileText marketTile(const Lead& lead, const std::string& when);
// "Ondrika says": the fair value, agreeing with the price when less than half a point away.
StatTileText estimateTile(const Lead& lead);
// The bet call, else the pick's edge, else "None" with the no-edge note.
StatTileText pickTile(const std::optional<BetCall>& call, const std::optional<EdgeEngine::Pick>& pick,
                      const std::string& noEdgeNote, ReportTint verdictTint);

// Why there is no edge: too costly, too small to beat the fee, or none over the price.
std::string noEdgeNote(Verdict::Kind kind, const Market& market, const Lead& lead);

// "Suggested stake: $25.00 of your $1,000 bankroll (expected return +12%)."; none without a pick.
std::optional<std::string> stakeLine(const AnalysisReport& report, double bankroll, std::string_view locale);

enum class ReportAction { openBuy, paperTrade, research, openOnVenue };
struct ActionButton {
    ReportAction action = ReportAction::research;
    std::string title;
    std::string icon;
    bool prominent = false;
    friend bool operator==(const ActionButton&, const ActionButton&) = default;
};
// The row of buttons in order: at most one primary (the buy panel on Polymarket when the first
// outcome has a token, the venue's page on Kalshi and Polymarket US when it has one), practice with
// a pick or a call, research (with the saved pages' count when the market has an entry), and the
// Polymarket page. `hasWebURL`: the market has a page address.
std::vector<ActionButton> actionButtons(const AnalysisReport& report, const std::optional<BetCall>& call,
                                        bool hasWebURL, std::optional<std::size_t> researchCount);

// The all-in price of one share of the lead outcome: the pick's price, else the price at the ask
// (or against the bid for the second of two outcomes) with the taker fee on 100 contracts, at most 0.999.
double costP(const AnalysisReport& report, const Lead& lead);

// "Or place a limit order at 45¢ and wait for a seller. ..." when a limit order would save money.
std::optional<std::string> limitIdeaLine(const Market& market, const Lead& lead, double cost);

// The chart panel's title ending and the label under its left edge.
struct ChartSpan {
    std::string title;
    std::string start;
    friend bool operator==(const ChartSpan&, const ChartSpan&) = default;
};
ChartSpan chartSpan(TimePoint createdAt, std::optional<TimePoint> historyStart, std::optional<TimePoint> openedAt);

// "Last 24 hours before the analysis", or the hours since a younger market opened.
std::string dayLabel(TimePoint createdAt, std::optional<TimePoint> openedAt);

// The day's low and high: the market's own for the first outcome, else those of the history.
using Range = std::pair<double, double>;  // (lo, hi)
std::optional<Range> dayRangeShown(const AnalysisReport& report, const Lead& lead,
                                   const std::optional<Range>& fromHistory);
// "<dayLabel>: high 48%, low 41%."; none for a range under 2 points.
std::optional<std::string> dayRangeLine(const std::string& label, const std::optional<Range>& range);

// What the lead outcome's price history gives the chart and the fact lines. `points` oldest first.
struct ChartData {
    std::vector<double> history;  // the 30 days before the analysis, then the analysed price
    std::optional<TimePoint> historyStart;
    std::optional<Range> dayRange;
    std::optional<WeekMove> weekMove;
    std::optional<double> priceNow;  // a later price 2 points or more away from the analysed one
    friend bool operator==(const ChartData&, const ChartData&) = default;
};
ChartData chartData(const std::vector<PricePoint>& points, TimePoint createdAt, std::optional<TimePoint> openedAt,
                    double marketP);

// "It's 52% now. The price has moved since this analysis, so run it again before you trade."
std::string priceNowLine(double priceNow);

}  // namespace ondrika::AnswerView
