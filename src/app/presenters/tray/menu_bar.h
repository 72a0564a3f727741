#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/analysis_report.h"
#include "core/analysis/verdict.h"
#include "core/models/market.h"
#include "core/util/clock.h"

// The rules of the menu-bar popover: which markets it watches, how a move, a price, a profit and
// a bar read, when its data is stale, and the tones its texts take. Pure; the presenter
// (menu_bar_presenter.h) applies them to the state.
namespace ondrika::MenuBar {

// A colour role of the design kit, by the name QML reads it under: "text", "muted", "positive",
// "negative", "accent", "pink", "inkLine" (Colors) or "yellow", "lilac" (Pastel).
using Tone = const char*;

// One watched market: as stored in its newest report, with the first outcome's price then (0
// without outcomes) and now.
struct Watched {
    Market market;
    double then = 0;
    double now = 0;
};

inline constexpr std::size_t watchedCap = 5;
inline constexpr std::size_t positionRows = 3;
inline constexpr std::size_t mistakeRows = 2;
inline constexpr std::size_t pickRows = 3;
inline constexpr std::size_t tradeRows = 3;
// Seconds after which the popover reloads on opening (strictly more than these).
inline constexpr double marketsStaleAfter = 120;
inline constexpr double tickStaleAfter = 60;

// The newest report of each market, newest first, at most five: the walk stops at the fifth.
std::vector<Watched> watching(const std::vector<AnalysisReport>& reports, const std::function<double(const Market&)>& livePrice);

// A move in points, now − then: "▲3" (positive) or "▼1" (negative) once it reaches half a point in
// size; none below.
struct Move {
    std::string text;
    Tone tone = "muted";
    // By the tone's words, not where they are stored.
    friend bool operator==(const Move& a, const Move& b) {
        return a.text == b.text && std::string_view(a.tone) == std::string_view(b.tone);
    }
};
std::optional<Move> move(double then, double now);
// A probability as whole percent: "57%".
std::string price(double probability);
// The width of a bar's fill over `width`: the value clamped to 0...1, never under 3 points.
double barFill(double value, double width);
// A position's profit in percent: "+12%", "-3%"; positive above +0.5 %, negative below −0.5 %,
// else muted.
std::string percent(double percentPnL);
Tone percentTone(double percentPnL);
// An amount with its sign: "+" and the amount for 0 or more, "−" (U+2212) and the size below.
std::string signedUSD(double amount, std::string_view locale);
Tone signTone(double amount);
// The picks tile: "–" with no picks.
std::string picksCount(std::size_t picks);
// A price mistake's profit per set in cents: "+3.5¢".
std::string mistakeProfit(double profit);
// "5 open", "1 open practice trade", "Whale: bought Yes".
std::string openPositions(std::size_t count);
std::string practiceTitle(std::size_t open);
std::string tradeTitle(std::string_view wallet, bool bought, std::string_view outcome);

// Whether the popover reloads on opening: never loaded, or loaded more than 120 s (markets) or
// 60 s (the menu-bar tick) ago.
bool marketsStale(std::optional<TimePoint> loaded, TimePoint now);
bool tickStale(std::optional<TimePoint> ticked, TimePoint now);
// When the popover's data was last brought up to date, in words: the last tick, else the last
// background watch; none when neither happened.
std::optional<std::string> updated(std::optional<TimePoint> ticked, std::optional<TimePoint> watched, TimePoint now);

// What the menu bar may show: the choice's words and its stored value, in the picker's order.
struct Mode {
    const char* title;
    const char* value;
};
inline constexpr Mode modes[] = {
    {"Automatic", "auto"}, {"Your positions' profit", "positions"}, {"Pinned market", "pinned"}, {"Icon only", "off"}};

}  // namespace ondrika::MenuBar
