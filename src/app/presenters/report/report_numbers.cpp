/*
 * Turns a report and its price points into the words and figures of the tiles, the stake line, the
 * buttons, the cost of a share and the chart texts. Prices and probabilities arrive as fractions
 * of 1 and are multiplied by 100 where they are written out. The functions keep no state, but some
 * feed others: chartData() gives the history start that chartSpan() takes and the range
 * dayRangeShown() falls back to, and costP() gives the cost limitIdeaLine() quotes. An empty
 * optional means the caller has nothing to show.
 */
#include "app/presenters/report/report_numbers.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "app/state/fmt.h"
#include "core/analysis/limit_idea.h"
#include "core/util/tolerance.h"
#include "core/venues/kalshi_fees.h"

namespace ondrika::AnswerView {

namespace {

// In seconds, to match secondsBetween(), and doubles so that age / hour keeps its fraction until
// llround() rounds it.
constexpr double hour = 3600;
constexpr double day = 86400;

// A percentage figure without its sign: 0.62 -> "62".
std::string percentFigure(double p) { return fmt::sprintf("%.0f", p * 100); }
std::string percentText(double p) { return fmt::sprintf("%.0f%%", p * 100); }

// Negative when `to` lies before `from`; chartSpan() and dayLabel() turn such an age into one
// hour.
double secondsBetween(TimePoint from, TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

// Compares the raw probabilities, not the rounded figures on the tiles: 0.624 against 0.621 is
// 0.003 apart and agrees. estimateTile() and noEdgeNote() share this test, so tile and note change
// together.
bool agrees(const Lead& lead) { return Tolerance::below(std::fabs(lead.fairP - lead.marketP), 0.005); }

}  // namespace

StatTileText marketTile(const Lead& lead, const std::string& when) {
    return {"Market says", percentFigure(lead.marketP), "%", "chance of " + lead.name + " when analysed, " + when,
            "", ReportTint::accent};
}

StatTileText estimateTile(const Lead& lead) {
    if (agrees(lead)) return {"Ondrika says", percentFigure(lead.fairP), "%", "agrees with the price", "Agrees", ReportTint::paper};
    return {"Ondrika says", percentFigure(lead.fairP), "%", "after tested adjustments", "", ReportTint::accent};
}

StatTileText pickTile(const std::optional<BetCall>& call, const std::optional<EdgeEngine::Pick>& pick,
                      const std::string& noEdgeNote, ReportTint verdictTint) {
    // A call outranks a pick. When both exist, the pick supplies the edge in the note: 0.083
    // becomes +8.3 pts.
    if (call) {
        const std::string note = pick ? Fmt::signedNumber(pick->edge * 100, 1) + " pts edge after fees"
                                      : "at " + fmt::sprintf("%.0f¢", call->entry * 100) + ", fee included";
        return {"Ondrika's pick", call->sideName, "", note, BetCallInfo::label(call->confidence), verdictTint};
    }
    if (pick) return {"Your edge", Fmt::signedNumber(pick->edge * 100, 1), "pts", "after fees", "Buy", ReportTint::accent};
    return {"Your edge", "None", "", noEdgeNote, "Skip", verdictTint};
}

std::string noEdgeNote(Verdict::Kind kind, const Market& market, const Lead& lead) {
    // The order decides the note: the verdict's own reason comes first, and the fee is blamed only
    // where there is one and our estimate differs from the price.
    if (kind == Verdict::Kind::tooCostly) return "costs more than it could win";
    if (market.takerFeeRate && *market.takerFeeRate > 0 && !agrees(lead)) return "too small to beat the fee";
    return "no edge over the price";
}

std::optional<std::string> stakeLine(const AnalysisReport& report, double bankroll, std::string_view locale) {
    if (!report.pick) return std::nullopt;
    // A pick without a suggested stake shows a stake of 0 instead of dropping the line.
    // evPerDollar is a fraction, so 0.12 prints as +12.
    return fmt::sprintf("Suggested stake: %s of your %s bankroll (expected return %s%%).",
                        Fmt::usd(report.suggestedStake.value_or(0), locale), Fmt::usd(bankroll, locale),
                        Fmt::signedNumber(report.pick->evPerDollar * 100, 0));
}

std::vector<ActionButton> actionButtons(const AnalysisReport& report, const std::optional<BetCall>& call,
                                        bool hasWebURL, std::optional<std::size_t> researchCount) {
    std::vector<ActionButton> buttons;
    const Market& market = report.market;
    const bool advised = report.pick || call;
    if ((market.venue == Venue::kalshi || market.venue == Venue::polymarketUS) && hasWebURL) {
        const std::string venue = market.venue == Venue::kalshi ? "Kalshi" : "Polymarket US";
        // Prominent for a call alone; a pick without a call leaves the plain title "Trade on
        // Kalshi ↗".
        buttons.push_back({ReportAction::openBuy, (call ? "Bet " + call->sideName : std::string("Trade")) + " on " + venue + " ↗",
                           "arrow.up.right", call.has_value()});
    } else if (market.venue == Venue::polymarket && !market.outcomes.empty() && market.outcomes.front().tokenID) {
        // The pick's outcome names the button even when there is a call too. Unlike the branch
        // above, a pick is enough to make it prominent.
        const std::string title = report.pick ? "Buy " + report.pick->outcomeName
                                  : call      ? "Bet " + call->sideName
                                              : std::string("Trade");
        buttons.push_back({ReportAction::openBuy, title, "cart", advised});
    }
    if (advised) buttons.push_back({ReportAction::paperTrade, "Paper-trade it", "plus", false});
    // An absent count gives "Research", a count of zero gives "Research (0)".
    buttons.push_back({ReportAction::research,
                       researchCount ? "Research (" + std::to_string(*researchCount) + ")" : std::string("Research"),
                       "safari", false});
    if (market.venue == Venue::polymarket && hasWebURL) {
        buttons.push_back({ReportAction::openOnVenue, "Open on Polymarket", "arrow.up.right", false});
    }
    return buttons;
}

double costP(const AnalysisReport& report, const Lead& lead) {
    // Returned as it stands: the fee and the cap below apply to prices worked out here.
    if (report.pick) return report.pick->price;
    const Market& market = report.market;
    double base = lead.marketP;
    if (lead.index == 0) {
        // Buying means paying the ask, so an ask above the market price replaces it; a missing or
        // lower ask leaves the market price.
        base = std::max(lead.marketP, market.bestAsk.value_or(lead.marketP));
    } else if (lead.index == 1 && market.outcomes.size() == 2 && market.bestBid) {
        // A bid on the first outcome is the counterpart of an ask on the second: a best bid of
        // 0.58 makes the second cost 1 - 0.58 = 0.42, which replaces a market price of 0.40.
        base = std::max(lead.marketP, 1 - *market.bestBid);
    }
    return std::min(KalshiFees::allIn(market, base, 100), 0.999);
}

std::optional<std::string> limitIdeaLine(const Market& market, const Lead& lead, double cost) {
    const auto idea = LimitIdea::make(market, lead.index);
    if (!idea) return std::nullopt;
    // The saving is the idea's own figure; `cost` is printed for comparison and is not subtracted
    // here.
    return fmt::sprintf(
        "Or place a limit order at %s and wait for a seller. If it fills, %s costs %.1f¢ instead of %.1f¢: %.1f¢ "
        "saved a share. It may not fill.",
        fmt::sprintf("%.0f¢", idea->price * 100), lead.name, idea->cost * 100, cost * 100, idea->saving * 100);
}

ChartSpan chartSpan(TimePoint createdAt, std::optional<TimePoint> historyStart, std::optional<TimePoint> openedAt) {
    const std::optional<TimePoint> q = historyStart ? historyStart : openedAt;
    // 28 days rather than 30 leaves slack for a history whose first point falls a little after the
    // window's start.
    if (q && secondsBetween(*q, createdAt) < 28 * day) {
        // The opening time is preferred for the age even when the history's start made the choice
        // above. An analysis dated before the opening counts as age 0, shown as "1 hour".
        const double age = std::max(0.0, secondsBetween(openedAt.value_or(*q), createdAt));
        std::string count;
        // Hours run up to two days, so 1.9 days reads "46 hours" and the branch below starts at "2
        // days" and needs no singular.
        if (age < 2 * day) {
            const auto n = std::max<long long>(1, std::llround(age / hour));
            count = std::to_string(n) + (n == 1 ? " hour" : " hours");
        } else {
            count = std::to_string(std::llround(age / day)) + " days";
        }
        return {"since it opened, " + count, "when it opened"};
    }
    return {"30 days to this analysis", "30 days before"};
}

std::string dayLabel(TimePoint createdAt, std::optional<TimePoint> openedAt) {
    if (openedAt && secondsBetween(*openedAt, createdAt) < day) {
        // At least one hour, so a market opened ten minutes before reads "1 hour" and not "0
        // hours".
        const auto n = std::max<long long>(1, std::llround(secondsBetween(*openedAt, createdAt) / hour));
        return "Since it opened " + std::to_string(n) + (n >= 2 ? " hours" : " hour") + " before the analysis";
    }
    return "Last 24 hours before the analysis";
}

std::optional<Range> dayRangeShown(const AnalysisReport& report, const Lead& lead,
                                   const std::optional<Range>& fromHistory) {
    // The facts' high and low are used for the first outcome alone and as a pair; with either
    // missing, the history's range stands in.
    if (lead.index == 0 && report.facts && report.facts->high24h && report.facts->low24h) {
        return Range{*report.facts->low24h, *report.facts->high24h};
    }
    return fromHistory;
}

std::optional<std::string> dayRangeLine(const std::string& label, const std::optional<Range>& range) {
    // Checked on the unrounded range, so 0.41 to 0.42 gives no line.
    if (!range || Tolerance::below(range->second - range->first, 0.02)) return std::nullopt;
    return label + ": high " + percentText(range->second) + ", low " + percentText(range->first) + ".";
}

ChartData chartData(const std::vector<PricePoint>& points, TimePoint createdAt, std::optional<TimePoint> openedAt,
                    double marketP) {
    using std::chrono::duration_cast;
    // The cast to TimePoint's own tick keeps createdAt - span(...) a TimePoint.
    const auto span = [](double seconds) { return duration_cast<TimePoint::duration>(Seconds(seconds)); };
    ChartData data;
    const TimePoint windowStart = createdAt - span(30 * day);
    std::vector<PricePoint> window;
    for (const auto& point : points) {
        if (point.t >= windowStart && point.t <= createdAt) window.push_back(point);
    }
    for (const auto& point : window) data.history.push_back(point.p);
    // The analysed price closes the line, so the list holds one value even when no point falls in
    // the window.
    data.history.push_back(marketP);
    if (!window.empty()) data.historyStart = window.front().t;

    // The day starts at the last point at or before 24 hours ago, the price in force when the day
    // began. With points 26, 20 and 3 hours old, the one from 26 hours counts too; with none that
    // old, the start stays at 24 hours.
    TimePoint dayStart = createdAt - span(day);
    for (const auto& point : window) {
        if (point.t <= createdAt - span(day)) dayStart = point.t;  // the latest such point: points are in order
    }
    std::vector<double> dayList;
    for (const auto& point : window) {
        if (point.t >= dayStart) dayList.push_back(point.p);
    }
    dayList.push_back(marketP);
    // Three values mean at least two points besides the analysed price; fewer give no range.
    if (dayList.size() >= 3) {
        const auto [lo, hi] = std::minmax_element(dayList.begin(), dayList.end());
        data.dayRange = Range{*lo, *hi};
    }

    // Searches the full history, not the window, and ends on the latest point at least a week old.
    // The pointer refers into `points`, which outlives it here.
    const PricePoint* weekAgo = nullptr;
    for (const auto& point : points) {
        if (point.t <= createdAt - span(7 * day)) weekAgo = &point;
    }
    if (weekAgo) {
        const std::optional<TimePoint> opened = openedAt ? openedAt
                                                : points.empty() ? std::nullopt
                                                                 : std::optional<TimePoint>(points.front().t);
        // Markets open ten days or less get no week move. Without an opening time, the first point
        // stands in for it.
        if (opened && secondsBetween(*opened, createdAt) > 10 * day) {
            data.weekMove = WeekMove{marketP - weekAgo->p, weekAgo->p, weekAgo->t};
        }
    }
    // Needs a point later than the analysis, so a history that ends at or before it gives no
    // current price.
    if (!points.empty() && points.back().t > createdAt &&
        Tolerance::atLeast(std::fabs(points.back().p - marketP), 0.02)) {
        data.priceNow = points.back().p;
    }
    return data;
}

std::string priceNowLine(double priceNow) {
    return "It's " + percentText(priceNow) + " now. The price has moved since this analysis, so run it again before you trade.";
}

}  // namespace ondrika::AnswerView
