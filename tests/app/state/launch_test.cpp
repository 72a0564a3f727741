/*
 * Starts the app state on a fake world and follows its background loops by moving a hand-driven
 * timer. Launch first runs its one-time steps, the market load among them, and only then do the
 * loops begin, each with its own first wait. The clock moves with the timer, so exact times can be
 * compared. Work that goes through the fake servers ends later than the timer step that began it,
 * so those checks wait with settles.
 */
#include <optional>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "loops_world.h"
#include "support/fake_polymarket.h"

namespace ondrika {
namespace {

using testing::StateWorld;
using testing::settles;

// Requests for the market list stand for market loads: one from launch, more from a watch pass.
std::size_t marketReads(StateWorld& w) { return w.world.polymarket().server().requests("/markets").size(); }

TrackedWallet followed(const std::string& address) {
    TrackedWallet wallet;
    wallet.address = address;
    wallet.label = "Whale";
    return wallet;
}

// A report the menu bar can show without asking any venue.
AnalysisReport kalshiReport(TimePoint at) {
    return testing::reportOn(testing::watchedMarket(Venue::kalshi, "K-1", 0.4, "Will it rain?"), at);
}

// The future is ready once the one-time steps are done; the loops go on afterwards, waiting on the
// harness timer.
void launch(AppState& state) {
    auto launching = state.launch();
    ASSERT_TRUE(testing::finishes(launching));
}

TEST(Launch, TheLoopsStartAfterTheThreeStepsAtTheirOwnFirstWaits) {
    StateWorld w;
    AppState& state = w.make();
    AppSettings settings = state.settings();
    settings.backgroundWatch = true;
    state.setSettings(settings);
    state.setReports({kalshiReport(w.clock.now())});

    launch(state);
    const TimePoint launched = w.clock.now();
    EXPECT_EQ(marketReads(w), 1u) << "the markets are loaded once by launch";
    EXPECT_FALSE(state.modelStatus() == ModelStatus{}) << "the model's status was worked out first";

    // 7 s and then 1 s close in on the 8 s wait from both sides, so a tick that comes early fails
    // as well as one that comes late.
    w.harness.timer->advance(Seconds(7));
    EXPECT_FALSE(state.menuBarUpdatedAt());
    w.harness.timer->advance(Seconds(1));
    ASSERT_TRUE(state.menuBarUpdatedAt()) << "the first tick comes 8 s after launch";
    EXPECT_EQ(*state.menuBarUpdatedAt(), launched + std::chrono::seconds(8));

    // 8 s have passed already, so 36 more make 44, one short of the first watch pass.
    w.harness.timer->advance(Seconds(36));
    EXPECT_EQ(marketReads(w), 1u) << "no watch pass before 45 s";
    w.harness.timer->advance(Seconds(1));
    ASSERT_TRUE(settles([&] { return state.lastWatch().has_value(); })) << "the first watch pass at 45 s";
    EXPECT_GE(marketReads(w), 2u) << "the pass loads the markets afresh";
    EXPECT_EQ(*state.lastWatch(), launched + std::chrono::seconds(45));
}

TEST(Launch, ASlowMarketLoadDelaysEveryLoop) {
    StateWorld w;
    AppState& state = w.make();
    testing::watchOff(state);
    state.setReports({kalshiReport(w.clock.now())});
    const auto held = w.holdPolymarket("/markets");

    auto launching = state.launch();
    ASSERT_TRUE(settles([&] { return marketReads(w) == 1; }));
    // 100 s is well past the 8 s first wait, so a menu bar loop that counted from the call to
    // launch would have ticked by now.
    w.harness.timer->advance(Seconds(100));
    EXPECT_FALSE(state.menuBarUpdatedAt()) << "no loop runs while the markets load";
    EXPECT_FALSE(launching.isReady());

    held->release();
    ASSERT_TRUE(testing::finishes(launching));
    // Read after the release, because the first waits count from the end of the steps and not from
    // the call 100 s earlier.
    const TimePoint launched = w.clock.now();
    w.harness.timer->advance(Seconds(8));
    ASSERT_TRUE(state.menuBarUpdatedAt());
    EXPECT_EQ(*state.menuBarUpdatedAt(), launched + std::chrono::seconds(8));
}

TEST(Launch, TheMenuBarTicksOnlyWithAModeAndSomethingToShow) {
    StateWorld w;
    AppState& state = w.make();
    testing::watchOff(state);
    AppSettings settings = state.settings();
    settings.menuBar = "off";
    state.setSettings(settings);
    state.setReports({kalshiReport(w.clock.now())});
    launch(state);

    w.harness.timer->advance(Seconds(8));
    EXPECT_FALSE(state.menuBarUpdatedAt()) << "mode off: no tick even with a report";

    settings.menuBar = "auto";
    state.setSettings(settings);
    state.setReports({});
    // The loop has to outlive the iterations it skips: the tick expected at the end comes from the
    // same launch.
    w.harness.timer->advance(Seconds(60));
    EXPECT_FALSE(state.menuBarUpdatedAt()) << "no report and no wallet: no tick";

    state.setReports({kalshiReport(w.clock.now())});
    w.harness.timer->advance(Seconds(60));
    EXPECT_TRUE(state.menuBarUpdatedAt()) << "a report makes the next iteration tick";
}

TEST(Launch, TheWalletLoopPollsWithCopyingOffWhenAWalletIsFollowed) {
    StateWorld w;
    AppState& state = w.make();
    testing::watchOff(state);
    ASSERT_FALSE(state.copyRules().enabled);
    launch(state);
    // The wallet loop's first iteration comes without a wait, so a poll would already show here.
    EXPECT_EQ(tradeReads(w), 0u) << "nobody followed: no poll";
    w.harness.timer->advance(Seconds(60));
    EXPECT_EQ(tradeReads(w), 0u);

    state.setWallets({followed("0xA")});
    // The loop looks at the wallets in each iteration, so one followed after launch is picked up
    // without a restart.
    w.harness.timer->advance(Seconds(60));
    EXPECT_TRUE(settles([&] { return tradeReads(w) == 1; })) << "the next iteration polls, copying off";
    EXPECT_TRUE(settles([&] { return w.harness.timer->pending() == 4; })) << "the poll ends and the loop waits";
}

TEST(Launch, ASecondLaunchStartsNothing) {
    StateWorld w;
    AppState& state = w.make();
    testing::watchOff(state);
    state.setWallets({followed("0xA")});
    launch(state);
    ASSERT_TRUE(settles([&] { return tradeReads(w) == 1; }));
    const std::size_t waits = 4;  // each loop at its wait
    // The first poll must be over before the second launch, or the loop still polling would be
    // missing from the count of waits.
    ASSERT_TRUE(settles([&] { return w.harness.timer->pending() == waits; }));

    launch(state);
    EXPECT_EQ(marketReads(w), 1u) << "the steps do not run again";
    EXPECT_EQ(w.harness.timer->pending(), waits) << "no further loops wait";
    w.harness.timer->advance(Seconds(60));
    // Waiting for at least two reads lets the minute's poll arrive; the exact count after it then
    // rules out a second wallet loop, which would add reads of its own.
    ASSERT_TRUE(settles([&] { return tradeReads(w) >= 2; }));
    EXPECT_EQ(tradeReads(w), 2u) << "one wallet loop, one poll a minute";
    EXPECT_TRUE(settles([&] { return w.harness.timer->pending() == waits; }));
}

}  // namespace
}  // namespace ondrika
