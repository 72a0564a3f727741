/*
 * Checks the screen that shows the day's picks: their titles by age, the progress of a running
 * pass, the three tiles, and what the bet button of each row does. Most tests seed an AppState
 * with finished reports and read the presenter; the tile and payoff rules are called directly with
 * plain numbers. The last two run against FlowWorld, where refresh() can start a real pass, so
 * they drain or wait before looking at the result. Ages and end dates are set relative to the
 * harness clock, never to the real time.
 */
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/state/flow_world.h"
#include "app/presenters/browse/picks_presenter.h"
#include "app/state/trading_fixture.h"
#include "app/support/state_harness.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::StateHarness;

// A market with No as the favourite at 60¢ and no end date, so it does not count as ended unless a
// test sets one. The id also goes into the slug, which keeps the markets apart.
Market pickMarket(Venue venue, const std::string& id, const std::string& question) {
    Market market;
    market.venue = venue;
    market.venueID = id;
    market.slug = "pick-" + id;
    market.question = question;
    market.outcomes = {{"Yes", 0.4, std::nullopt}, {"No", 0.6, std::nullopt}};
    market.volume24h = 20'000;
    return market;
}

// A report with its analysis parts left empty, so the side a row recommends can only come from the
// market's own prices.
AnalysisReport pickReport(TimePoint createdAt, Market market) {
    return makeReport(createdAt, std::move(market), {}, {}, {}, "test");
}

// A state whose opened pages are recorded instead of shown. The recorder is declared before the
// state because the state keeps using it through the pointer in its options.
struct PicksState {
    StateHarness harness;
    testing::PageRecorder pages;
    std::unique_ptr<AppState> state;
    PicksPresenter presenter;

    PicksState() {
        AppState::Options options = harness.options();
        // The opener has to be set before the options are moved into the state.
        options.opener = &pages;
        state = std::make_unique<AppState>(std::move(options));
        presenter.setState(state.get());
    }
    TimePoint now() const { return harness.clock.now(); }
};

// Twelve hours are 43,200 s, and that exact age still counts as today.
TEST(PicksScreen, PicksTurnStaleOneSecondAfterTwelveHours) {
    struct Case {
        const char* name;
        std::chrono::seconds age;
        bool stale;
        const char* title;
        const char* shortlist;
    };
    const Case cases[] = {
        {"exactly 43200 s", 43200s, false, "Today's picks", "Today's shortlist"},
        {"43201 s", 43201s, true, "Picks", "Shortlist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PicksState s;
        // The first pick is always a minute old, so the second one decides: a single pick past the
        // limit turns the whole list stale, however fresh the others are.
        s.state->setPicks({pickReport(s.now() - 60s, pickMarket(Venue::polymarket, "1", "Will A?")),
                           pickReport(s.now() - c.age, pickMarket(Venue::polymarket, "2", "Will B?"))});
        EXPECT_EQ(s.presenter.stale(), c.stale);
        EXPECT_EQ(s.presenter.title(), c.title);
        EXPECT_EQ(s.presenter.shortlistTitle(), c.shortlist);
        EXPECT_EQ(s.presenter.buttonTitle(), "Refresh");
        EXPECT_TRUE(s.presenter.subtitle().startsWith("Picked Mar ")) << s.presenter.subtitle().toStdString();
    }
    // Without picks the title is the plain "Picks" as well, but the subtitle explains the screen
    // and the button invites a first pass instead of a refresh.
    PicksState none;
    EXPECT_EQ(none.presenter.title(), "Picks");
    EXPECT_EQ(none.presenter.subtitle(), PicksPresenter::intro);
    EXPECT_EQ(none.presenter.buttonTitle(), "Find today's picks");
    EXPECT_FALSE(none.presenter.hasPicks());
}

TEST(PicksScreen, ProgressReadsTheMarketBeingReadAndNeverPassesTheTotal) {
    struct Case {
        std::int64_t done, total;
        const char* text;
        double fill;
    };
    // The text names the market being read, one more than those done, held at the total: 0 of 10
    // reads "Market 1", and 10 of 10 stays at 10 instead of 11. With a total of 0 the fill is 0,
    // not a division by zero.
    const Case cases[] = {{0, 10, "Market 1 of 10…", 0}, {10, 10, "Market 10 of 10…", 1}, {0, 0, "Market 0 of 0…", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PicksState s;
        // Having a progress value at all is what makes the screen running, even at 0 of 0.
        s.state->setPicksProgress(std::pair(c.done, c.total));
        EXPECT_TRUE(s.presenter.running());
        EXPECT_EQ(s.presenter.progressText(), c.text);
        EXPECT_DOUBLE_EQ(s.presenter.progressFill(), c.fill);
    }
}

TEST(PicksScreen, TheGradedTileReadsWinsOverCallsAndTheReturnPerDollar) {
    TrackRecord record;
    record.calls = 3;
    record.callWins = 2;
    record.callROI = 0.2;
    // The first three numbers are the picks shown, those of high confidence and those hidden
    // because they ended. With 2 shown and none high, the second tile explains that the rest rank
    // lower.
    const auto graded = PicksScreen::tiles(2, 0, 0, record, false);
    EXPECT_EQ(graded[2].label, "Picks won on this computer");
    EXPECT_EQ(graded[2].value, "2/3");
    EXPECT_EQ(graded[2].caption, "+20% per $1 staked");
    EXPECT_EQ(graded[1].caption, "None today: the rest are medium or low");
    EXPECT_EQ(graded[0].caption, "Each names the side, the price and the risks");

    // With no picks shown, the first caption is the invitation, although two have ended. A record
    // without graded calls shows a dash, since 0/0 would look like a result.
    const auto fresh = PicksScreen::tiles(0, 0, 2, TrackRecord{}, true);
    EXPECT_EQ(fresh[0].label, "Picks (experimental signals on)");
    EXPECT_EQ(fresh[0].caption, "Find today's picks to see which side to bet");
    EXPECT_EQ(fresh[2].value, "–");
    EXPECT_EQ(fresh[2].caption, "Graded as markets settle");
    EXPECT_EQ(PicksScreen::tiles(3, 1, 2, TrackRecord{}, false)[0].caption, "2 more have ended since, hidden");
    EXPECT_EQ(PicksScreen::tiles(3, 1, 1, TrackRecord{}, false)[0].caption, "1 more has ended since, hidden");
}

TEST(PicksScreen, ThePayoffOfAnEntry) {
    // A winning share pays $1, so the gain is 1 / 0.40 − 1 = 150%. An entry of 0 gives +0% instead
    // of an infinite gain.
    EXPECT_EQ(PicksScreen::payoffText(0.40), "+150% if it wins");
    EXPECT_EQ(PicksScreen::payoffText(0), "+0% if it wins");
}

TEST(PicksScreen, EndedPicksAreHiddenAndCountedInTheFirstTile) {
    PicksState s;
    Market ended = pickMarket(Venue::polymarket, "9", "Will the old thing happen?");
    // The report itself is new; it is the market's end date, an hour past, that hides the pick.
    // With none left alive the tile invites a new pass.
    ended.endDate = s.now() - 1h;
    s.state->setPicks({pickReport(s.now(), ended)});
    EXPECT_EQ(s.presenter.liveCount(), 0);
    EXPECT_TRUE(s.presenter.rows().isEmpty());
    EXPECT_EQ(s.presenter.tiles()[0].toMap().value("value").toString(), "0");
    EXPECT_EQ(s.presenter.tiles()[0].toMap().value("caption").toString(), "Find today's picks to see which side to bet");
}

TEST(PicksScreen, TheBetButtonOpensTheBuyPanelOrTheVenuesPageAndNoneForTheOtherVenue) {
    PicksState s;
    Market kalshi = pickMarket(Venue::kalshi, "KXRAIN-26", "Will it rain in Denver?");
    s.state->setPicks({pickReport(s.now(), pickMarket(Venue::polymarket, "1", "Will the bill pass?")),
                       pickReport(s.now(), kalshi),
                       pickReport(s.now(), pickMarket(Venue::other, "3", "Will the other thing happen?"))});
    ASSERT_EQ(s.presenter.rows().size(), 3);
    // Rows keep the order of setPicks, and bet() takes the same index, so row 1 is the Kalshi
    // market throughout.
    const auto row = [&](int i) { return s.presenter.rows()[i].toMap(); };
    EXPECT_EQ(row(0).value("betTitle").toString(), "Bet");
    EXPECT_EQ(row(1).value("betTitle").toString(), "Bet on Kalshi ↗");
    EXPECT_EQ(row(2).value("betTitle").toString(), "");
    // 1 / 0.6 − 1 = 0.667, rounded to 67%.
    EXPECT_EQ(row(0).value("value").toString(), "+67% if it wins") << "the favourite, No at 60¢";
    EXPECT_TRUE(row(0).value("subtitle").toString().startsWith("Bet No at 60¢ · "));

    s.presenter.bet(0);
    ASSERT_TRUE(s.state->buying());
    EXPECT_EQ(s.state->buying()->market.venueID, "1");
    // Closed before the next bet, or the check that Kalshi opens no buy panel would still find
    // this one.
    s.state->closeBuy();

    s.presenter.bet(1);
    EXPECT_FALSE(s.state->buying());
    ASSERT_EQ(s.pages.opened.size(), 1u);
    // The page address carries the ticker in lower case.
    EXPECT_TRUE(s.pages.opened.front().toString().endsWith("/markets/kxrain-26"));

    // A row without a button title must also do nothing when bet() is called: no panel, and still
    // the single page from before.
    s.presenter.bet(2);
    EXPECT_FALSE(s.state->buying());
    EXPECT_EQ(s.pages.opened.size(), 1u);
}

TEST(PicksScreen, RefreshStartsNothingWhileAPassRuns) {
    testing::FlowWorld flow;
    flow.state->setMarkets({testing::listedMarket("5", "Will it rain in Paris?")});
    PicksPresenter presenter;
    presenter.setState(flow.state.get());
    // Another part of the window is running a pass: the screen only knows it from the progress.
    flow.state->setPicksProgress(std::pair(2, 10));
    int changes = 0;
    // Connected after the progress is seeded, so that only changes caused by refresh() are
    // counted.
    QObject::connect(flow.state.get(), &AppState::picksProgressChanged, [&] { ++changes; });
    presenter.refresh();
    // Gives queued work its chance to run; without this, a pass that was wrongly started might not
    // have shown itself yet.
    testing::FlowWorld::drain();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(flow.state->picksProgress(), std::optional(std::pair<std::int64_t, std::int64_t>(2, 10)));
}

TEST(PicksScreen, APassAgainstTheWorldShowsItsProgressThenTheShortlist) {
    testing::FlowWorld flow;
    Market market = testing::listedMarket("1", "Will Bitcoin close above its yearly open in April?", 0.4);
    // The end date lies 30 days ahead, so the finished pick counts as live.
    market.endDate = flow.harness.clock.now() + 720h;
    market.volume24h = 20'000;
    flow.state->setMarkets({market});
    PicksPresenter presenter;
    presenter.setState(flow.state.get());
    std::vector<QString> texts;
    // The texts are gathered as they change, because by the end of the wait the progress is gone.
    QObject::connect(&presenter, &PicksPresenter::changed, [&] {
        if (presenter.running()) texts.push_back(presenter.progressText());
    });
    presenter.refresh();
    // Both conditions are needed: a missing progress alone would also be true before a pass has
    // begun, or after one that found nothing.
    ASSERT_TRUE(testing::FlowWorld::until([&] { return !flow.state->picksProgress() && flow.state->picks().size() == 1; }));
    EXPECT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Market 1 of 1…");
    EXPECT_FALSE(presenter.running());
    EXPECT_EQ(presenter.title(), "Today's picks");
    EXPECT_EQ(presenter.liveCount(), 1);
}

}  // namespace
}  // namespace ondrika
