// The home page's presenter: the trending markets, the recent analyses with their "was" line, the
// figure tiles' caption and whether "Find me a bet" may run.
#include <gtest/gtest.h>

#include "app/state/flow_world.h"
#include "app/presenters/conversation/home_presenter.h"

namespace ondrika {
namespace {

// Adds a day's volume to a listed market, because the trending list is ordered by it and the price
// decides whether a market may enter.
Market homeMarket(const std::string& id, const std::string& question, double yes, double volume) {
    Market market = testing::listedMarket(id, question, yes);
    market.volume24h = volume;
    return market;
}

// Reduces markets to their IDs in the same order, so one comparison checks both which were chosen
// and how they were ranked.
std::vector<std::string> homeIDs(const std::vector<Market>& markets) {
    std::vector<std::string> ids;
    for (const auto& market : markets) ids.push_back(market.venueID);
    return ids;
}

TEST(Home, trendingTable) {
    // The ended game and the three-way market get the largest volumes, 9,000 and 8,000, against
    // 100 for the live game. If volume alone decided, they would come first.
    Market ended = homeMarket("ended", "Lakers beat the Celtics?", 0.5, 9000);
    ended.gameStatus = GameStatus::ended;
    Market live = homeMarket("live", "Knicks beat the Heat?", 0.5, 100);
    live.gameStatus = GameStatus::live;
    Market three = homeMarket("three", "Who wins the cup?", 0.5, 8000);
    three.outcomes.push_back({"Draw", 0.1, {}});

    struct Case {
        const char* name;
        std::vector<Market> markets;
        std::vector<std::string> trending;
    };
    // The price bounds are exclusive: 0.12 and 0.88 drop out despite the highest volumes in their
    // case. "Will the Fed c" is the shared 14-character opening, so "jul" with 800 yields to "jun"
    // with 900, and "x" and "y" move up. With four equal volumes "s" is cut, as the list stops at
    // three.
    const Case cases[] = {
        {"0.12 and 0.88 stay out; 0.121 and 0.879 trend",
         {homeMarket("a", "Alpha happens?", 0.12, 500), homeMarket("b", "Bravo happens?", 0.88, 400),
          homeMarket("c", "Charlie happens?", 0.121, 300), homeMarket("d", "Delta happens?", 0.879, 200)},
         {"c", "d"}},
        {"a shared 14-character opening keeps the busier one and takes the next distinct market",
         {homeMarket("jun", "Will the Fed cut rates by June 30?", 0.4, 900),
          homeMarket("jul", "Will the Fed cut rates by July 31?", 0.4, 800), homeMarket("x", "Xray happens?", 0.5, 700),
          homeMarket("y", "Yankee happens?", 0.5, 600)},
         {"jun", "x", "y"}},
        {"equal volumes keep the list's order",
         {homeMarket("p", "Papa happens?", 0.5, 100), homeMarket("q", "Quebec happens?", 0.5, 100),
          homeMarket("r", "Romeo happens?", 0.5, 100), homeMarket("s", "Sierra happens?", 0.5, 100)},
         {"p", "q", "r"}},
        {"an ended game never trends, a live one does; three outcomes do not",
         {ended, three, live}, {"live"}},
        {"no markets, no trending", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(homeIDs(HomeRules::suggestions(c.markets)), c.trending);
    }
}

TEST(Home, wasLineTable) {
    struct Case {
        double live;
        std::optional<HomeRules::Was> was;
    };
    using Tone = HomeRules::Was::Tone;
    // Each live price is held against 0.40. Half a point, 0.395, gives no line; one point and four
    // points give a muted one; five points or more take the tone of the direction. In binary 0.45
    // - 0.40 falls just below 0.05, so a bare comparison with 0.05 would wrongly leave that case
    // muted.
    const Case cases[] = {
        {0.44, HomeRules::Was{"was 40%", Tone::muted}},
        {0.47, HomeRules::Was{"was 40%", Tone::up}},
        {0.34, HomeRules::Was{"was 40%", Tone::down}},
        {0.395, std::nullopt},
        {0.45, HomeRules::Was{"was 40%", Tone::up}},  // 0.05 exactly, in binary a hair under
        {0.41, HomeRules::Was{"was 40%", Tone::muted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.live);
        EXPECT_EQ(HomeRules::was(0.40, c.live), c.was);
    }
    // Without a live price there is nothing to compare, so no line appears.
    EXPECT_EQ(HomeRules::was(0.40, std::nullopt), std::nullopt);
}

TEST(Home, recentListsEachMarketOnceWithItsNewestReport) {
    std::vector<AnalysisReport> reports;
    // The five reports share a market and are given no time, so "r0" can win only by standing
    // first: the list is expected to run from newest to oldest.
    for (int i = 0; i < 5; ++i) {
        AnalysisReport report;
        report.id = "r" + std::to_string(i);
        report.market = testing::listedMarket("same", "Same market?");
        reports.push_back(report);
    }
    AnalysisReport other;
    other.id = "other";
    other.market = testing::listedMarket("other", "Other market?");
    reports.push_back(other);
    const auto recent = HomeRules::recent(reports);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].id, "r0");
    EXPECT_EQ(recent[1].id, "other");
    // Only the five reports on the same market are passed, which checks the singular "1 market".
    // The empty log makes both other figures zero.
    EXPECT_EQ(HomeRules::analysesCaption({reports.begin(), reports.begin() + 5}, {}),
              "1 market · 0 graded · 0 waiting");
}

TEST(Home, captionCountsMarketsGradedAndWaiting) {
    std::vector<AnalysisReport> reports(3);
    reports[0].market = testing::listedMarket("m1", "One?");
    reports[1].market = testing::listedMarket("m1", "One?");
    reports[2].market = testing::listedMarket("m2", "Two?");
    // Markets are counted from the reports, where "m1" appears twice and counts once. Graded and
    // waiting come from the log: one row has a result, two have none. "m3" is waiting although no
    // report covers it.
    std::vector<LoggedPrediction> log(3);
    log[0].marketID = "polymarket:m1";
    log[0].marketPrice = 0.4;
    log[0].leadWon = true;
    log[1].marketID = "polymarket:m2";
    log[2].marketID = "polymarket:m3";
    EXPECT_EQ(HomeRules::analysesCaption(reports, log), "2 markets · 1 graded · 2 waiting");
}

TEST(Home, theFiguresOfASettledUserAreGrouped) {
    // As many rows as the busy sample folder holds: 4,000 graded, 1,000 waiting.
    std::vector<LoggedPrediction> log(5000);
    for (std::size_t i = 0; i < log.size(); ++i) {
        log[i].marketID = "polymarket:m" + std::to_string(i);
        log[i].marketPrice = 0.4;
        // The results are a mix, false for i = 0 and true for i = 1, so a lost prediction must
        // count as graded too. Rows from 4,000 on get no result and make up the 1,000 waiting.
        if (i < 4000) log[i].leadWon = i % 3 != 0;
    }
    std::vector<AnalysisReport> reports(1200);
    for (std::size_t i = 0; i < reports.size(); ++i)
        reports[i].market = testing::listedMarket("m" + std::to_string(i), "Market " + std::to_string(i) + "?");
    EXPECT_EQ(HomeRules::analysesCaption(reports, log), "1,200 markets · 4,000 graded · 1,000 waiting");
    EXPECT_EQ(HomeRules::showAllTitle(1200, false), "Show all 1,200 markets");

    // The harness supplies the state's options and is declared before it. The presenter comes
    // last, so it is destroyed before the state it points to.
    testing::StateHarness harness;
    AppState state(harness.options());
    // Set before the presenter is attached, so the figure below shows that attaching picks up
    // reports already in the state.
    state.setReports(reports);
    HomePresenter home;
    home.setState(&state);
    EXPECT_EQ(home.analysesValue(), QStringLiteral("1,200"));
}

// Eight rows are shown while the list is folded, so the button makes sense only from nine on. The
// flag says whether the list is unfolded: with nine markets it changes the rows from 8 to 9 and
// the title to "Show fewer".
TEST(Home, showAllAppearsFromTheNinthMarket) {
    EXPECT_EQ(HomeRules::showAllTitle(8, false), "");
    EXPECT_EQ(HomeRules::shownRecent(8, false), 8u);
    EXPECT_EQ(HomeRules::showAllTitle(9, false), "Show all 9 markets");
    EXPECT_EQ(HomeRules::shownRecent(9, false), 8u);
    EXPECT_EQ(HomeRules::showAllTitle(9, true), "Show fewer");
    EXPECT_EQ(HomeRules::shownRecent(9, true), 9u);
}

TEST(Home, presenterFollowsTheStateAndRanksOncePerMarketList) {
    testing::StateHarness harness;
    AppState state(harness.options());
    HomePresenter home;
    home.setState(&state);
    // Read after attaching, so a ranking done by setState itself is not charged to the new market
    // list.
    const int runs = home.suggestionRuns();
    state.setMarkets({homeMarket("a", "Alpha happens?", 0.5, 10)});
    ASSERT_EQ(home.suggestedMarkets().size(), 1u);
    // The markets have been both set and read by now, and together that cost one ranking.
    EXPECT_EQ(home.suggestionRuns(), runs + 1);
    // Reports, prices and the ledger change; the trending list is not worked out again.
    state.setLivePrices({{"polymarket:a", 0.6}});
    home.recentRows();
    EXPECT_EQ(home.suggestionRuns(), runs + 1);

    EXPECT_TRUE(home.canFindBet());
    // While a progress pair is set, a search is under way and a second may not start. Clearing the
    // pair allows it again.
    state.setPicksProgress(std::pair<std::int64_t, std::int64_t>{1, 8});
    EXPECT_FALSE(home.canFindBet());
    state.setPicksProgress(std::nullopt);
    EXPECT_TRUE(home.canFindBet());
}

TEST(Home, recentRowsShowLivePriceAndWasLine) {
    testing::StateHarness harness;
    AppState state(harness.options());
    AnalysisReport report;
    report.id = "r1";
    // Dated by the harness's clock, so the report is 30 hours old by the time the state was given.
    report.createdAt = harness.clock.now() - std::chrono::hours(30);
    report.market = testing::listedMarket("m1", "Will the bill pass?", 0.40);
    state.setReports({report});
    // Live prices are keyed by venue and market ID joined with a colon. The report keeps its own
    // 0.40, so 0.47 is seven points up and gives the "up" tone.
    state.setLivePrices({{"polymarket:m1", 0.47}});
    HomePresenter home;
    home.setState(&state);
    const auto rows = home.recentRows();
    ASSERT_EQ(rows.size(), 1);
    const auto row = rows.front().toMap();
    EXPECT_EQ(row.value(QStringLiteral("price")).toString(), QStringLiteral("47%"));
    EXPECT_EQ(row.value(QStringLiteral("was")).toString(), QStringLiteral("was 40%"));
    EXPECT_EQ(row.value(QStringLiteral("wasTone")).toString(), QStringLiteral("up"));
    EXPECT_EQ(row.value(QStringLiteral("title")).toString(), QStringLiteral("Will the bill pass?"));  // a plain "Will" question keeps its form
    // Only the opening is pinned; the rest of the subtitle is left open here.
    EXPECT_TRUE(row.value(QStringLiteral("subtitle")).toString().startsWith(QStringLiteral("Polymarket · ")));
    EXPECT_EQ(home.analysesValue(), QStringLiteral("1"));
}

}  // namespace
}  // namespace ondrika
