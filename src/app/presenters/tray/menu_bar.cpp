/*
 * Turns prices, profits, counts and times into the short texts, tones and widths the popover
 * shows, and picks the markets it watches. Nothing here keeps state: the caller passes in the
 * current time, the locale and a function for live prices, so results depend on the arguments
 * alone. Text and tone come from separate functions for percentages and dollar amounts, so a
 * caller has to give both the same number, while a move carries both together.
 */
#include "app/presenters/tray/menu_bar.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "app/state/fmt.h"
#include "core/util/date_text.h"
#include "core/util/tolerance.h"

namespace ondrika::MenuBar {
namespace {

constexpr const char* minusSign = "\u2212";
// Half a point, or half a percent: the smallest move and profit that earn their colour.
constexpr double half = 0.5;

}  // namespace

// The first report met for a market wins, so the input must already run newest first. Repeats are
// skipped without using up a place: markets A, A, B give two entries, with the price of A's first
// report as its earlier one.
std::vector<Watched> watching(const std::vector<AnalysisReport>& reports, const std::function<double(const Market&)>& livePrice) {
    std::vector<Watched> watched;
    std::set<std::string> seen;
    for (const AnalysisReport& report : reports) {
        if (watched.size() == watchedCap) break;
        if (!seen.insert(report.market.id()).second) continue;
        const double then = report.market.outcomes.empty() ? 0 : report.market.outcomes.front().price;
        watched.push_back({report.market, then, livePrice(report.market)});
    }
    return watched;
}

std::optional<Move> move(double then, double now) {
    // A difference of two prices: a hair under half a point still counts as half.
    const double points = (now - then) * 100;
    // The sign is dropped for the size test, so falls and rises meet the same threshold. From 0.57
    // to 0.60 is about 3 points and reads "▲3"; from 0.570 to 0.573 is about 0.3 and gives none.
    if (!Tolerance::atLeast(std::fabs(points), half)) return std::nullopt;
    const bool rise = points > 0;
    return Move{fmt::sprintf("%s%.0f", rise ? "\u25B2" : "\u25BC", std::fabs(points)), rise ? "positive" : "negative"};
}

std::string price(double probability) { return fmt::sprintf("%.0f%%", probability * 100); }

double barFill(double value, double width) {
    // The comparison is false for NaN as well as for negatives, so both count as 0.
    const double clamped = value > 0 ? std::min(value, 1.0) : 0;
    // The minimum applies after scaling: over a width of 100, a value of 0.02 would be 2 wide and
    // is raised to 3.
    return std::max(width * clamped, 3.0);
}

std::string percent(double percentPnL) { return Fmt::signedNumber(percentPnL, 0) + "%"; }

Tone percentTone(double percentPnL) {
    if (Tolerance::above(percentPnL, half)) return "positive";
    if (Tolerance::above(-percentPnL, half)) return "negative";
    return "muted";
}

std::string signedUSD(double amount, std::string_view locale) {
    return (amount >= 0 ? std::string("+") : std::string(minusSign)) + Fmt::usd(std::fabs(amount), locale);
}

Tone signTone(double amount) { return amount >= 0 ? "positive" : "negative"; }

std::string picksCount(std::size_t picks) {
    return picks == 0 ? std::string("\u2013") : Fmt::number(static_cast<double>(picks), 0);
}

std::string mistakeProfit(double profit) { return fmt::sprintf("+%.1f\u00A2", profit * 100); }

std::string openPositions(std::size_t count) { return Fmt::number(static_cast<double>(count), 0) + " open"; }

std::string practiceTitle(std::size_t open) {
    return Fmt::number(static_cast<double>(open), 0) + " open practice " +
           std::string(Fmt::plural(static_cast<double>(open), "trade", "trades"));
}

std::string tradeTitle(std::string_view wallet, bool bought, std::string_view outcome) {
    return fmt::format("{}: {} {}", wallet, bought ? "bought" : "sold", outcome);
}

// A missing time counts as stale, and an age of exactly the limit is still fresh.
bool marketsStale(std::optional<TimePoint> loaded, TimePoint now) {
    return !loaded || secondsBetween(*loaded, now) > marketsStaleAfter;
}

bool tickStale(std::optional<TimePoint> ticked, TimePoint now) {
    return !ticked || secondsBetween(*ticked, now) > tickStaleAfter;
}

std::optional<std::string> updated(std::optional<TimePoint> ticked, std::optional<TimePoint> watched, TimePoint now) {
    // The tick wins whenever there is one, even if the background watch ran later.
    const std::optional<TimePoint> at = ticked ? ticked : watched;
    if (!at) return std::nullopt;
    return DateText::relative(*at, now);
}

}  // namespace ondrika::MenuBar
