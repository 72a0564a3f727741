/*
 * Checks the panel that lists price mistakes, sets of outcomes that cost less together than they
 * pay. Most tests put a list, a scan record or the scanning flag into an AppState and read back
 * what the presenter derives from it: mode, count, rows and text. The pure rules for rescanning,
 * returns and the lock-in line are called directly with boundary values. Two tests use FlowWorld
 * instead, one because showing the panel may start a real scan that has to be waited for, the
 * other to follow a leg into a question about its market.
 */
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/presenters/browse/asked_market.h"
#include "app/state/flow_world.h"
#include "app/presenters/browse/mistakes_presenter.h"
#include "app/support/state_harness.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::StateHarness;

// Builds a mistake whose legs share the cost evenly: 0.9 over 2 legs makes 0.45 each. The leg's
// price is separate from the outcome prices in its market, which stay at 0.1 and 0.9 whatever the
// cost. Each leg takes side 0, Yes, and the venue is left at Market's default.
Opportunity mistakeWithLegs(const std::string& id, std::size_t legs, double cost = 0.9) {
    Opportunity mistake;
    mistake.kind = Opportunity::Kind::outcomeSet;
    mistake.title = "Mistake " + id;
    mistake.detail = "Outcomes that add up to less than $1";
    for (std::size_t i = 0; i < legs; ++i) {
        Market market;
        market.venueID = id + "-" + std::to_string(i);
        market.question = "Will candidate " + std::to_string(i) + " win?";
        market.outcomes = {{"Yes", 0.1, std::nullopt}, {"No", 0.9, std::nullopt}};
        mistake.legs.push_back({market, 0, cost / static_cast<double>(legs)});
    }
    mistake.cost = cost;
    mistake.minPayout = 1;
    return mistake;
}

// The order of the members matters: the state is built from the harness's options, and on the way
// out the presenter goes first, then the state it points to, then the harness.
struct MistakesState {
    StateHarness harness;
    std::unique_ptr<AppState> state = std::make_unique<AppState>(harness.options());
    MistakesPresenter presenter;
    MistakesState() { presenter.setState(state.get()); }
};

// The limit itself still counts as fresh: 600 s is left alone and 601 s is not. With no earlier
// scan there is nothing to be fresh, so a scan is due.
TEST(MistakesPanel, AScanOlderThanSixHundredSecondsIsCheckedAgain) {
    const TimePoint now = testing::at("2026-03-10T12:00:00Z");
    EXPECT_TRUE(MistakesPanel::needsRescan(std::nullopt, now));
    EXPECT_FALSE(MistakesPanel::needsRescan(now - 600s, now));
    EXPECT_TRUE(MistakesPanel::needsRescan(now - 601s, now));
}

TEST(MistakesPanel, ShowingThePanelScansOnlyAfterSixHundredSeconds) {
    struct Case {
        const char* name;
        std::chrono::seconds age;
        bool scans;
    };
    const Case cases[] = {{"600 s", 600s, false}, {"601 s", 601s, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FlowWorld flow;
        flow.state->setMarkets({testing::listedMarket("5", "Will it rain in Paris?")});
        flow.state->setOppScan(AppState::OppScan{3, 12, flow.harness.clock.now() - c.age});
        MistakesPresenter presenter;
        presenter.setState(flow.state.get());
        bool scanned = false;
        // The flag is back to false once a scan has ended, so the signal is what proves that one
        // ran.
        QObject::connect(flow.state.get(), &AppState::scanningOpportunitiesChanged, [&] { scanned = true; });
        presenter.appeared();
        // When no scan starts, this condition already holds and the wait ends at once, so both
        // cases can share it.
        ASSERT_TRUE(testing::FlowWorld::until([&] { return !flow.state->scanningOpportunities(); }));
        EXPECT_EQ(scanned, c.scans);
        // The seeded scan is 600 or 601 seconds old, so only a new scan can carry the clock's
        // present time.
        EXPECT_EQ(flow.state->oppScan()->at == flow.harness.clock.now(), c.scans);
    }
}

// The count is that of the whole list, while the rows stop at eight: 14 found, 8 shown, and the
// header still says 14.
TEST(MistakesPanel, FourteenMistakesShowTheirCountAndEightRows) {
    MistakesState s;
    std::vector<Opportunity> found;
    for (int i = 0; i < 14; ++i) found.push_back(mistakeWithLegs("m" + std::to_string(i), 2));
    s.state->setOpportunities(found);
    EXPECT_EQ(s.presenter.count(), 14);
    EXPECT_EQ(s.presenter.rows().size(), 8);
    EXPECT_EQ(s.presenter.mode(), "rows");

    // A rescan keeps the rows on screen until the new list comes.
    s.state->setScanningOpportunities(true);
    EXPECT_EQ(s.presenter.mode(), "rows");
    EXPECT_TRUE(s.presenter.scanning());
    EXPECT_EQ(s.presenter.rows().size(), 8);
}

// Six legs is the most a row lists, and the rest are told as a number: 7 − 6 leaves "1 more leg"
// in the singular, 9 − 6 leaves "3 more legs".
TEST(MistakesPanel, SixLegsShowAllAndASeventhIsTold) {
    struct Case {
        std::size_t legs;
        int shown;
        const char* more;
    };
    const Case cases[] = {{6, 6, ""}, {7, 6, "…and 1 more leg"}, {9, 6, "…and 3 more legs"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legs);
        MistakesState s;
        s.state->setOpportunities({mistakeWithLegs("x", c.legs)});
        const QVariantMap row = s.presenter.rows().front().toMap();
        EXPECT_EQ(row.value("legs").toList().size(), c.shown);
        EXPECT_EQ(row.value("moreLegs").toString(), QString::fromUtf8(c.more));
    }
}

TEST(MistakesPanel, TheReturnBadgeAndTheLockInLine) {
    // A cost of zero reads as no return instead of being divided by. Otherwise the return is
    // payout over cost less one: 1 / 0.9766 − 1 = 0.02396, shown as +2.4%.
    EXPECT_EQ(MistakesPanel::returnText(0, 1), "+0.0%");
    EXPECT_EQ(MistakesPanel::returnText(0.9766, 1), "+2.4%");
    Opportunity mistake = mistakeWithLegs("l", 2, 0.97);
    // The gain is the lowest payout less the cost, 1 − 0.97 = 3.0¢. The sentence keeps its closing
    // space even when no caution follows, which is why a caution can be appended as it is.
    EXPECT_EQ(MistakesPanel::lockInText(mistake), "Locks in 3.0¢ per set if every leg fills at these prices. ");
    mistake.caution = "Kalshi settles a day later.";
    EXPECT_EQ(MistakesPanel::lockInText(mistake),
              "Locks in 3.0¢ per set if every leg fills at these prices. Kalshi settles a day later.");
}

TEST(MistakesPanel, LegsNameTheirSideMarketVenueAndPrice) {
    MistakesState s;
    Opportunity mistake = mistakeWithLegs("s", 3, 0.93);
    // A group label takes the place of the question as the leg's name; leg 1 has none and keeps
    // its question.
    mistake.legs[0].market.groupLabel = "Alice";
    mistake.legs[1].side = 1;
    mistake.legs[2].side = 4;  // past the market's outcomes
    // With no outcomes left there is no name to look up for side 4, and the badge must still come
    // out, as "Buy No".
    mistake.legs[2].market.outcomes.clear();
    mistake.legs[2].market.venue = Venue::kalshi;
    s.state->setOpportunities({mistake});
    const QVariantList legs = s.presenter.rows().front().toMap().value("legs").toList();
    ASSERT_EQ(legs.size(), 3);
    const auto leg = [&](int i, const char* key) { return legs[i].toMap().value(key).toString(); };
    EXPECT_EQ(leg(0, "badge"), "Buy Yes");
    EXPECT_EQ(leg(0, "tone"), "mint");
    EXPECT_EQ(leg(0, "name"), "Alice");
    EXPECT_EQ(leg(0, "venue"), "Polymarket");
    // 0.93 shared by three legs is 0.31 each.
    EXPECT_EQ(leg(0, "price"), "31.0¢");
    EXPECT_EQ(leg(1, "badge"), "Buy No");
    EXPECT_EQ(leg(1, "tone"), "pink");
    EXPECT_EQ(leg(1, "name"), "Will candidate 1 win?");
    EXPECT_EQ(leg(2, "badge"), "Buy No");
    EXPECT_EQ(leg(2, "venue"), "Kalshi");
}

TEST(MistakesPanel, TheContentFollowsTheScanningFlagTheListAndTheLastScan) {
    MistakesState s;
    // Before any scan there is no count to show, and −1 says so; 0 would claim that a scan found
    // nothing.
    EXPECT_EQ(s.presenter.mode(), "intro");
    EXPECT_EQ(s.presenter.text(), MistakesPresenter::introText);
    EXPECT_EQ(s.presenter.count(), -1);

    // "loading" shows only because there are no rows yet. With a list on screen the same flag
    // leaves the mode at "rows".
    s.state->setScanningOpportunities(true);
    EXPECT_EQ(s.presenter.mode(), "loading");

    s.state->setScanningOpportunities(false);
    // A finished scan with an empty list gives "after" instead of "intro". The age in the text is
    // measured on the harness clock, so 300 s reads as 5 minutes.
    s.state->setOppScan(AppState::OppScan{12, 340, s.harness.clock.now() - 300s});
    EXPECT_EQ(s.presenter.mode(), "after");
    EXPECT_EQ(s.presenter.text(),
              "Checked 12 events and 340 markets 5 minutes ago: no price mistakes right now. They're rare on busy "
              "markets and close fast, so this re-checks whenever you open Picks.");

    // The scan counts the whole catalogue: thousands are grouped, one is one.
    s.state->setOppScan(AppState::OppScan{1, 1250, s.harness.clock.now() - 300s});
    EXPECT_EQ(s.presenter.text(),
              "Checked 1 event and 1,250 markets 5 minutes ago: no price mistakes right now. They're rare on busy "
              "markets and close fast, so this re-checks whenever you open Picks.");
}

TEST(MistakesPanel, TappingALegAsksAboutThatLegsMarket) {
    testing::FlowWorld flow;
    MistakesPresenter presenter;
    presenter.setState(flow.state.get());
    const Market market = testing::listedMarket("77", "Will the harbour bridge reopen in April?");
    // The market travels inside the QVariant and is never put in the state's list, so the
    // presenter has to ask about the value it is handed.
    presenter.analyse(QVariant::fromValue(market));
    testing::expectAskedAbout(*flow.state, market);
}

}  // namespace
}  // namespace ondrika
