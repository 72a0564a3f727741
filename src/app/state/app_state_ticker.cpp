// The menu bar's one line: the pinned or newest analysed market with its move, or the positions'
// profit, and the tick that keeps its price and the positions fresh.
#include <cmath>
#include <string>

#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "core/analysis/display_title.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

constexpr std::size_t wholeTitle = 16;
// One less than wholeTitle, which leaves room for the ellipsis: a 17-grapheme title becomes 15
// graphemes and the mark, 16 in all, or fewer when trimming removes a space at the cut.
constexpr std::size_t cutTitle = 15;
constexpr const char* minus = "\u2212";

std::string menuTitle(const std::string& question) {
    const std::string title = DisplayTitle::shortTitle(question);
    if (Text::graphemeCount(title) <= wholeTitle) return title;
    return Text::trim(Text::graphemePrefix(title, cutTitle)) + "\u2026";
}

// Points of probability, halves away from zero.
long long points(double price) { return std::llround(price * 100); }

}  // namespace

std::optional<AnalysisReport> AppState::pinnedReport() const {
    if (settings_.pinnedMarketID.empty()) return std::nullopt;
    for (const AnalysisReport& report : reports_) {
        if (report.market.id() == settings_.pinnedMarketID) return report;
    }
    return std::nullopt;
}

// A pin whose report is no longer in the list counts as no pin, so the front report takes its
// place.
std::optional<AnalysisReport> AppState::menuBarReport() const {
    if (auto pinned = pinnedReport()) return pinned;
    if (reports_.empty()) return std::nullopt;
    return reports_.front();
}

// Tries the freshest source first: a price fetched by a tick or the watch, then the loaded market
// list, then the price stored with the market itself. A market without outcomes in any of them
// gives 0.
double AppState::livePrice(const Market& market) const {
    const std::string id = market.id();
    if (auto known = livePrices_.find(id); known != livePrices_.end()) return known->second;
    for (const Market& loaded : markets_) {
        if (loaded.id() == id && !loaded.outcomes.empty()) return loaded.outcomes.front().price;
    }
    return market.outcomes.empty() ? 0 : market.outcomes.front().price;
}

std::optional<double> AppState::positionsPnL() const {
    if (myPositions_.empty()) return std::nullopt;
    double total = 0;
    for (const WalletPosition& position : myPositions_) total += position.totalPnL;
    return total;
}

double AppState::positionsValue() const {
    double total = 0;
    for (const WalletPosition& position : myPositions_) total += position.currentValue;
    return total;
}

std::optional<std::string> AppState::pnlText() const {
    const auto total = positionsPnL();
    if (!total) return std::nullopt;
    // Zero takes the plus sign. The sign is written here, so the amount goes in without its own.
    return (*total >= 0 ? "+" : minus) + Fmt::compactUSD(std::fabs(*total));
}

std::string AppState::reportText(const AnalysisReport& report) const {
    const Market& stored = report.market;
    const double live = livePrice(stored);
    // With no stored outcome the old price equals the live one, so the move is 0 and no arrow is
    // shown.
    const double old = stored.outcomes.empty() ? live : stored.outcomes.front().price;
    std::string text = menuTitle(stored.question) + " " + std::to_string(points(live)) + "%";
    // The difference is rounded, not the two shown percentages: from 0.504 to 0.506 the text says
    // 51% without an arrow, because 0.2 points round to 0.
    const long long move = std::llround((live - old) * 100);
    if (move > 0) text += " \u25B2" + std::to_string(move);
    if (move < 0) text += " \u25BC" + std::to_string(-move);
    return text;
}

std::optional<std::string> AppState::menuBarText() const {
    const std::string& mode = settings_.menuBar;
    if (mode == "off") return std::nullopt;
    if (mode == "positions") return pnlText();
    if (mode == "pinned") {
        const auto report = menuBarReport();
        if (!report) return std::nullopt;
        return reportText(*report);
    }
    // Every other mode ends up here: the pinned report wins, then the positions' profit, then the
    // front report.
    if (const auto pinned = pinnedReport()) return reportText(*pinned);
    if (auto pnl = pnlText()) return pnl;
    if (!reports_.empty()) return reportText(reports_.front());
    return std::nullopt;
}

QCoro::Task<> AppState::tickMenuBar() {
    if (menuBarRefreshing_) co_return;
    setMenuBarRefreshing(true);

    for (const Venue venue : {Venue::polymarket, Venue::polymarketUS}) {
        // Read again after each wait: a pin or a new report may have come meanwhile.
        const auto report = menuBarReport();
        if (!report || report->market.venue != venue) continue;
        auto fetching = fetchPrice(report->market);
        const std::optional<double> price = co_await fetching;
        if (!price) continue;
        // Copied after the wait, so prices another task stored meanwhile are kept.
        auto prices = livePrices_;
        prices[report->market.id()] = *price;
        setLivePrices(std::move(prices));
    }
    if (!settings_.myWallet.empty()) {
        auto positions = refreshMyPositions(false);
        co_await positions;
    }
    setMenuBarUpdatedAt(clock_->now());
    setMenuBarRefreshing(false);
}

void AppState::togglePin(const Market& market) {
    AppSettings changed = settings_;
    const std::string id = market.id();
    changed.pinnedMarketID = changed.pinnedMarketID == id ? std::string() : id;
    setSettings(changed);
    // Neither mode would show the market just pinned: "off" shows nothing and "positions" only the
    // profit.
    if (!changed.pinnedMarketID.empty() && (changed.menuBar == "off" || changed.menuBar == "positions")) {
        changed.menuBar = "auto";
        setSettings(changed);
    }
    // Ticks started here are held until they finish; the finished ones are dropped before the next
    // is added.
    std::erase_if(pinTicks_, [](const QCoro::Task<>& tick) { return tick.isReady(); });
    pinTicks_.push_back(tickMenuBar());
}

}  // namespace ondrika
