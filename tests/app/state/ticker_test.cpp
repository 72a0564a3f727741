/*
 * Checks the one-line text that AppState offers for the menu bar. The tests feed a fresh state on
 * a fake world with reports, positions or live prices and compare menuBarText() with the exact
 * string expected. Two more follow what lies around the text: how pinning rewrites the settings
 * the line depends on, and how a running tick turns a second one away. Settings carry over between
 * the steps of a test, so their order matters.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "loops_world.h"

namespace ondrika {
namespace {

using testing::StateWorld;

AnalysisReport kalshiReport(const std::string& id, const std::string& question, double price) {
    return testing::reportOn(testing::watchedMarket(Venue::kalshi, id, price, question), testing::at("2026-12-15T10:00:00Z"));
}

WalletPosition position(double pnl) {
    WalletPosition held;
    held.totalPnL = pnl;
    held.currentValue = 10;
    return held;
}

// Writes both fields each time, so leaving out `pinned` clears an earlier pin.
void setMode(AppState& state, const std::string& mode, const std::string& pinned = {}) {
    AppSettings settings = state.settings();
    settings.menuBar = mode;
    settings.pinnedMarketID = pinned;
    state.setSettings(settings);
}

TEST(MenuBarTicker, TheModesChooseWhatTheLineShows) {
    StateWorld w;
    AppState& state = w.make();
    // The first report of the list counts as the newest: with no pin, the pinned mode shows its
    // 0.4 as 40%.
    state.setReports({kalshiReport("NEW", "Will it rain?", 0.4), kalshiReport("PIN", "Will it snow?", 0.3)});
    state.setMyPositions({position(12)});

    struct Case {
        std::string mode;
        std::string pinned;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"off", "kalshi:PIN", std::nullopt},
        {"positions", "", "+$12"},
        {"pinned", "kalshi:PIN", "Will it snow? 30%"},
        {"pinned", "", "Will it rain? 40%"},
        {"auto", "kalshi:PIN", "Will it snow? 30%"},
        {"auto", "", "+$12"},
        {"auto", "kalshi:NONE", "+$12"},  // a pinned market without a report falls back
        {"whatever", "", "+$12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.pinned);
        setMode(state, c.mode, c.pinned);
        EXPECT_EQ(state.menuBarText(), c.text);
    }
    // The reports stay while the positions go. The positions mode then has nothing to show,
    // whereas auto moves on to the first report.
    state.setMyPositions({});
    setMode(state, "positions");
    EXPECT_EQ(state.menuBarText(), std::nullopt) << "no positions, nothing";
    setMode(state, "auto", "kalshi:NONE");
    EXPECT_EQ(state.menuBarText(), "Will it rain? 40%") << "no positions: the newest report";
}

TEST(MenuBarTicker, TotalsTitlesAndMoves) {
    StateWorld w;
    AppState& state = w.make();
    setMode(state, "positions");
    state.setMyPositions({position(0)});
    EXPECT_EQ(state.menuBarText(), "+$0");
    // The two add up to -1500, shown in whole thousands as 2K, with U+2212 as the minus sign
    // instead of a hyphen.
    state.setMyPositions({position(-1000), position(-500)});
    EXPECT_EQ(state.menuBarText(), "\u2212$2K");

    setMode(state, "pinned");
    state.setReports({kalshiReport("A", "Sixteen lettersX", 0.5)});
    EXPECT_EQ(state.menuBarText(), "Sixteen lettersX 50%") << "16 characters stay whole";
    state.setReports({kalshiReport("A", "Seventeen letters", 0.5)});
    EXPECT_EQ(state.menuBarText(), "Seventeen lette\u2026 50%") << "17 become 15 and an ellipsis";

    struct Case {
        double live;
        std::string text;
    };
    const std::vector<Case> cases = {{0.494, "Will it rain? 49% \u25BC1"},  // -0.6 points
                                     {0.503, "Will it rain? 50%"},          // rounds to no move
                                     {0.452, "Will it rain? 45% \u25BC5"}};
    // The report's 0.5 is the base of the move: a live 0.452 is 4.8 points lower, so the line
    // shows 45% and a fall of 5.
    state.setReports({kalshiReport("R", "Will it rain?", 0.5)});
    for (const Case& c : cases) {
        state.setLivePrices({{"kalshi:R", c.live}});
        EXPECT_EQ(state.menuBarText(), c.text);
    }
}

TEST(MenuBarTicker, PinningSwitchesPositionsToAutoAndPinningAgainUnpins) {
    StateWorld w;
    AppState& state = w.make();
    testing::watchOff(state);
    const Market market = testing::watchedMarket(Venue::kalshi, "P", 0.5, "Will it snow?");
    setMode(state, "positions");

    state.togglePin(market);
    EXPECT_EQ(state.settings().pinnedMarketID, "kalshi:P");
    EXPECT_EQ(state.settings().menuBar, "auto");
    // The pin is passed again because setMode would otherwise clear it, and the second toggle
    // would then pin instead of unpin.
    setMode(state, "pinned", "kalshi:P");
    state.togglePin(market);
    EXPECT_EQ(state.settings().pinnedMarketID, "");
    EXPECT_EQ(state.settings().menuBar, "pinned") << "unpinning leaves the mode";
    ASSERT_TRUE(testing::settles([&] { return !state.menuBarRefreshing(); }));
}

TEST(MenuBarTicker, ATickDuringATickReturnsAtOnce) {
    StateWorld w;
    AppState& state = w.make();
    state.setReports({testing::reportOn(
        testing::watchedMarket(Venue::polymarket, "m1", 0.5, "Will it snow?", std::string("will-it-snow")),
        w.clock.now())});
    const auto held = w.world.hold(testing::FakeWorld::Service::polymarket);

    auto first = state.tickMenuBar();
    // Wait for the held request to arrive: only then is the first tick surely in flight, and a
    // count of 1 below shows that the second tick sent nothing.
    ASSERT_TRUE(testing::settles([&] { return !w.world.polymarket().server().requests().empty(); }));
    EXPECT_TRUE(state.menuBarRefreshing());
    auto second = state.tickMenuBar();
    EXPECT_TRUE(second.isReady()) << "the second tick returns at once";
    EXPECT_EQ(w.world.polymarket().server().requests().size(), 1u);

    held->release();
    ASSERT_TRUE(testing::finishes(first));
    EXPECT_FALSE(state.menuBarRefreshing());
    EXPECT_TRUE(state.menuBarUpdatedAt());
}

}  // namespace
}  // namespace ondrika
