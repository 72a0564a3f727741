#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ai/coach.h"
#include "core/analysis/analysis_report.h"
#include "core/models/market.h"
#include "core/util/clock.h"

// The plain values the main window is steered by: which screen it shows, the analysis on screen,
// and what the buy and sell panels are opened for.
namespace ondrika {

// The screen of the main window. Equal, and hashed, by its case and, for `analysis`, the id of the
// stored report it shows.
struct Route {
    enum class Kind { home, live, analysis, picks, whales, portfolio, engine, browse };

    Kind kind = Kind::home;
    std::string reportID;  // the report's UUID text; `analysis` only, empty otherwise

    static Route home() { return {Kind::home, {}}; }
    static Route live() { return {Kind::live, {}}; }
    static Route analysis(std::string reportID) { return {Kind::analysis, std::move(reportID)}; }
    static Route picks() { return {Kind::picks, {}}; }
    static Route whales() { return {Kind::whales, {}}; }
    static Route portfolio() { return {Kind::portfolio, {}}; }
    static Route engine() { return {Kind::engine, {}}; }
    static Route browse() { return {Kind::browse, {}}; }

    friend bool operator==(const Route&, const Route&) = default;
};

// The analysis on screen, from the request until its report or its error.
struct LiveAnalysis {
    std::string prompt;  // the user's question as shown: trimmed text, empty for a screenshot, or the market's question
    std::optional<std::filesystem::path> image;  // the screenshot being analysed
    std::optional<Market> market;                // empty while the request is still matching
    std::vector<AnalysisStage> stages;           // in arrival order
    std::optional<AnalysisReport> report;
    std::optional<std::string> error;  // the failure, or the question put back to the user
    std::vector<Market> suggestions;   // markets offered for choosing
    std::vector<CoachTurn> followUps;
    TimePoint started;
    std::vector<TimePoint> stageTimes;  // arrival of each entry of `stages`

    // Neither a report nor an error yet.
    bool running() const { return !report && !error; }

    friend bool operator==(const LiveAnalysis&, const LiveAnalysis&) = default;
};

// What the buy panel is opened for. Each opening has a fresh id, so reopening for the same market
// is a new panel.
struct BuyRequest {
    std::string id;  // UUID text
    Market market;   // always a Polymarket market
    std::int64_t side = 0;                     // the outcome preselected, by index
    std::optional<std::int64_t> pickSide;      // the analysis' pick, when opened from a report with one
    std::optional<std::vector<double>> fair;   // the report's fair probability per outcome, in outcome order

    friend bool operator==(const BuyRequest&, const BuyRequest&) = default;
};

// What the sell panel is opened for; a fresh id per opening.
struct SellRequest {
    std::string id;  // UUID text
    std::string tokenID;
    std::string title;
    std::string outcome;
    std::optional<std::string> slug;
    bool practice = false;  // sells practice shares from the practice ledger, not real ones

    friend bool operator==(const SellRequest&, const SellRequest&) = default;
};

}  // namespace ondrika

template <>
struct std::hash<ondrika::Route> {
    std::size_t operator()(const ondrika::Route& route) const noexcept {
        const std::size_t kind = std::hash<int>{}(static_cast<int>(route.kind));
        return kind ^ (std::hash<std::string>{}(route.reportID) + 0x9e3779b97f4a7c15ULL + (kind << 6) + (kind >> 2));
    }
};
