// The menu-bar popover's values and its refresh on opening, over a state on the fake clock and an
// empty fake world.
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include "app/state/app_state.h"
#include "app/presenters/tray/menu_bar.h"
#include "app/presenters/tray/menu_bar_presenter.h"
#include "app/state/loops_world.h"

namespace ondrika {
namespace {

using testing::StateWorld;

// These tests check the menu-bar popover in two layers: the static MenuBar functions that turn
// numbers into texts, tones and rows, and the presenter that reads them off an AppState. A test
// makes a state in a StateWorld, attaches the presenter with setState, then changes the state
// through its setters and reads the presenter again. The refresh tests set ages against the fake
// clock and tell the requests at the fake Polymarket server apart by whether they carry a slug.
// Where order matters, they hold a request at the server and look at the state in between.
AnalysisReport reportAbout(const std::string& id, double price, const std::string& question = "Will it rain?") {
    return testing::reportOn(testing::watchedMarket(Venue::kalshi, id, price, question), StateWorld::today);
}

// Value and profit are the same for every position, so totals are easy to follow: five of them
// make $50.00 and +$12.50. Only the percent varies, and it decides a row's tone.
WalletPosition heldPosition(const std::string& id, double percent) {
    WalletPosition position;
    position.tokenID = id;
    position.marketTitle = "Will the Harbor Bridge reopen in April?";
    position.outcome = "Yes";
    position.currentPrice = 0.6;
    position.currentValue = 10;
    position.totalPnL = 2.5;
    position.percentPnL = percent;
    return position;
}

// Settings are replaced as a whole, so this starts from a copy of the current ones to keep the
// rest, such as a pinned market.
void setMenuBarMode(AppState& state, const std::string& mode) {
    AppSettings settings = state.settings();
    settings.menuBar = mode;
    state.setSettings(settings);
}

// The index must be within the list, so callers check the size first where it could be short. A
// key that isn't in the row gives an empty string, not an error.
QString rowText(const QVariantList& rows, int index, const char* key) { return rows.at(index).toMap().value(QString::fromUtf8(key)).toString(); }

TEST(MenuBar, WatchingKeepsTheNewestReportOfEachMarketAndStopsAtFive) {
    // Newest first: "A" twice, the newer at 0.6.
    const std::vector<AnalysisReport> reports{reportAbout("A", 0.6), reportAbout("B", 0.2), reportAbout("A", 0.3),
                                              reportAbout("C", 0.1), reportAbout("D", 0.4), reportAbout("E", 0.5),
                                              reportAbout("F", 0.7), reportAbout("G", 0.8)};
    int priced = 0;
    // The callback stands in for the current price and counts its calls. Five calls for eight
    // reports show that neither the repeated "A" nor the markets after the fifth were priced.
    const auto watched = MenuBar::watching(reports, [&priced](const Market&) {
        ++priced;
        return 0.25;
    });
    std::vector<std::string> ids;
    for (const auto& entry : watched) ids.push_back(entry.market.venueID);
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_DOUBLE_EQ(watched.front().then, 0.6) << "the newer report's price";
    EXPECT_DOUBLE_EQ(watched.front().now, 0.25);
    EXPECT_EQ(priced, 5) << "the walk stops at the fifth market";

    AnalysisReport bare = reportAbout("H", 0.5);
    // The earlier price is read from the report's outcomes, so a market without them has to fall
    // back to 0 instead of reading past an empty list.
    bare.market.outcomes.clear();
    EXPECT_DOUBLE_EQ(MenuBar::watching({bare}, [](const Market&) { return 0.3; }).front().then, 0) << "no outcomes: 0";
    EXPECT_TRUE(MenuBar::watching({}, [](const Market&) { return 0.0; }).empty());
}

TEST(MenuBar, MovesShowFromHalfAPointInEitherDirection) {
    struct Case {
        const char* name;
        double then;
        double now;
        std::optional<MenuBar::Move> move;
    };
    // Whether a move shows and what number it shows are decided separately. 0.42 to 0.47 is 5
    // points; 0.025 to 0.03 passes the half-point limit only with a little tolerance, and its
    // number then still rounds to 0. A comparison against exactly 0.005 would lose that case.
    // Below the limit, as with 0.4 points, there is no move at all.
    const Case cases[] = {
        {"five points up", 0.42, 0.47, MenuBar::Move{"\u25B25", "positive"}},
        {"five points down", 0.47, 0.42, MenuBar::Move{"\u25BC5", "negative"}},
        // 0.03 - 0.025 lands a hair under 0.005 in binary; it still is half a point.
        {"half a point, a hair under", 0.025, 0.03, MenuBar::Move{"\u25B20", "positive"}},
        {"half a point, a hair over", 0.55, 0.555, MenuBar::Move{"\u25B21", "positive"}},
        {"half a point down", 0.3, 0.295, MenuBar::Move{"\u25BC1", "negative"}},
        {"0.4 points", 0.5, 0.504, std::nullopt},
        {"no move", 0.5, 0.5, std::nullopt},
        {"from a market without outcomes", 0, 0.37, MenuBar::Move{"\u25B237", "positive"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBar::move(c.then, c.now), c.move);
    }
}

TEST(MenuBar, PricesPercentsAndBarsReadAsTheyShould) {
    struct Percent {
        double value;
        const char* text;
        const char* tone;
    };
    // The tone follows the rounded number and not the sign of the raw one: 0.5 and -0.5 both read
    // "+0%" and are muted, while 0.6 and -0.6 become a coloured 1%. A result that rounds to zero
    // never keeps its minus, and 12.5 reads as 12.
    const Percent percents[] = {{0.5, "+0%", "muted"},   {0.6, "+1%", "positive"}, {-0.5, "+0%", "muted"},
                                {-0.6, "\u22121%", "negative"}, {12.5, "+12%", "positive"}, {0, "+0%", "muted"}};
    for (const auto& p : percents) {
        SCOPED_TRACE(p.value);
        EXPECT_EQ(MenuBar::percent(p.value), p.text);
        EXPECT_STREQ(MenuBar::percentTone(p.value), p.tone);
    }

    struct Bar {
        double value;
        double fill;
    };
    // The fill is the value times the width of 100, kept between 3 and 100: 0.01 would be 1 and is
    // raised to 3, and 2 is cut to 100. NaN needs its own answer, since it fails ordinary
    // comparisons and could pass through a clamp; it gives 3 as well.
    const Bar bars[] = {{0, 3}, {-1, 3}, {0.01, 3}, {0.5, 50}, {1, 100}, {2, 100}, {std::numeric_limits<double>::quiet_NaN(), 3}};
    for (const auto& b : bars) {
        SCOPED_TRACE(b.value);
        EXPECT_DOUBLE_EQ(MenuBar::barFill(b.value, 100), b.fill);
    }

    EXPECT_EQ(MenuBar::price(0.573), "57%");
    EXPECT_EQ(MenuBar::price(0), "0%");
    EXPECT_EQ(MenuBar::mistakeProfit(0.035), "+3.5\u00A2");
    // No picks read as a dash instead of a zero, while larger counts get a grouping comma.
    EXPECT_EQ(MenuBar::picksCount(0), "\u2013");
    EXPECT_EQ(MenuBar::picksCount(3), "3");
    EXPECT_EQ(MenuBar::picksCount(1200), "1,200");
    EXPECT_EQ(MenuBar::openPositions(1200), "1,200 open");
    EXPECT_EQ(MenuBar::practiceTitle(2), "2 open practice trades");
    EXPECT_EQ(MenuBar::practiceTitle(1200), "1,200 open practice trades");
    // Money treats zero as a gain, with a plus and the positive tone, unlike the percents above,
    // where zero is muted.
    EXPECT_EQ(MenuBar::signedUSD(0, "en_US"), "+$0.00");
    EXPECT_EQ(MenuBar::signedUSD(-3, "en_US"), "\u2212$3.00");
    EXPECT_STREQ(MenuBar::signTone(0), "positive");
    EXPECT_STREQ(MenuBar::signTone(-0.01), "negative");
    EXPECT_EQ(MenuBar::tradeTitle("Whale", false, "No"), "Whale: sold No");
}

TEST(MenuBar, PositionsSummariseEveryOneAndListTheFirstThree) {
    StateWorld w;
    AppState& state = w.make();
    MenuBarPresenter menu;
    menu.setState(&state);
    EXPECT_FALSE(menu.hasWallet()) << "no wallet: the prompt";

    AppSettings settings = state.settings();
    settings.myWallet = "0xabc";
    state.setSettings(settings);
    EXPECT_TRUE(menu.hasWallet());
    // The same line serves two purposes: with a wallet and no positions it says there are none,
    // and once an error is set it shows the error instead.
    EXPECT_EQ(menu.positionsMessage(), QStringLiteral("No open positions on this wallet."));
    state.setMyPositionsError("Couldn't load your positions.");
    EXPECT_EQ(menu.positionsMessage(), QStringLiteral("Couldn't load your positions."));

    // The first three percents lie on either side of the rounding limit, so each listed row gets a
    // different tone: muted, positive, negative. The last two count only towards the totals.
    state.setMyPositions({heldPosition("1", 0.5), heldPosition("2", 0.6), heldPosition("3", -0.6), heldPosition("4", 9),
                          heldPosition("5", 9)});
    EXPECT_EQ(menu.positionsMessage(), QString());
    EXPECT_EQ(menu.positionsCount(), QStringLiteral("5 open"));
    // The totals cover all five positions, 5 x $10 and 5 x $2.50, though only three rows are
    // listed.
    EXPECT_EQ(menu.positionsValue(), QStringLiteral("$50.00"));
    EXPECT_EQ(menu.positionsProfit(), QStringLiteral("+$12.50"));
    EXPECT_EQ(menu.positionsTone(), QStringLiteral("positive"));
    ASSERT_EQ(menu.positions().size(), 3);
    EXPECT_EQ(rowText(menu.positions(), 0, "title"), QStringLiteral("Yes \u00B7 Will the Harbor Bridge reopen in April?"));
    EXPECT_EQ(rowText(menu.positions(), 0, "tone"), QStringLiteral("muted"));
    EXPECT_EQ(rowText(menu.positions(), 1, "tone"), QStringLiteral("positive"));
    EXPECT_EQ(rowText(menu.positions(), 2, "percent"), QStringLiteral("\u22121%"));
    EXPECT_EQ(rowText(menu.positions(), 2, "tone"), QStringLiteral("negative"));
}

TEST(MenuBar, TilesAndSectionsFollowTheState) {
    StateWorld w;
    AppState& state = w.make();
    MenuBarPresenter menu;
    menu.setState(&state);
    EXPECT_EQ(menu.watchingCount(), QStringLiteral("0"));
    EXPECT_EQ(menu.picksCount(), QStringLiteral("\u2013"));
    EXPECT_EQ(menu.mistakesCount(), QStringLiteral("0"));
    EXPECT_FALSE(menu.walletsShown());
    EXPECT_FALSE(menu.practiceShown());

    // A watched market at 0 with a move down.
    state.setReports({reportAbout("A", 0.2, "Will the fleet sail?")});
    // Live prices are keyed by venue and market id. A price of exactly 0 has to count as a price:
    // taken for a missing one, it would hide the fall from 0.2 to 0, the 20 points checked below.
    state.setLivePrices({{"kalshi:A", 0.0}});
    EXPECT_EQ(menu.watchingCount(), QStringLiteral("1"));
    EXPECT_EQ(rowText(menu.watchingRows(), 0, "price"), QStringLiteral("0%"));
    EXPECT_EQ(rowText(menu.watchingRows(), 0, "move"), QStringLiteral("\u25BC20"));
    EXPECT_EQ(rowText(menu.watchingRows(), 0, "moveTone"), QStringLiteral("negative"));
    // The row carries the plain value 0; the minimum of 3 belongs to barFill and is not applied
    // here.
    EXPECT_EQ(menu.watchingRows().at(0).toMap().value(QStringLiteral("bar")).toDouble(), 0);

    // Followed wallets without new trades show the one line; trades without wallets show nothing.
    state.setRecentWalletTrades({{"Whale", PublicTrade{}}});
    EXPECT_FALSE(menu.walletsShown());
    state.setRecentWalletTrades({});
    TrackedWallet wallet;
    wallet.address = "0xfeed";
    wallet.label = "Whale";
    state.setWallets({wallet});
    EXPECT_TRUE(menu.walletsShown());
    EXPECT_EQ(menu.tradesMessage(), QStringLiteral("No new trades since you last checked."));
    EXPECT_TRUE(menu.trades().isEmpty());
    PublicTrade trade;
    trade.side = TradeSide::buy;
    trade.outcome = "Yes";
    trade.size = 5000;
    trade.price = 0.5;
    // Four trades go in and three rows come out. Each is 5000 shares at 0.5, $2,500 in all, which
    // the short form shows as $2K.
    state.setRecentWalletTrades({{"Whale", trade}, {"Whale", trade}, {"Whale", trade}, {"Whale", trade}});
    EXPECT_EQ(menu.tradesMessage(), QString());
    ASSERT_EQ(menu.trades().size(), 3);
    EXPECT_EQ(rowText(menu.trades(), 0, "title"), QStringLiteral("Whale: bought Yes"));
    EXPECT_EQ(rowText(menu.trades(), 0, "amount"), QStringLiteral("$2K"));

    // The practice portfolio shows only with an open position.
    PaperLedger ledger;
    // One position of each finished kind, so that a ledger which is full but has nothing open
    // keeps the section hidden.
    for (const auto status : {PaperPosition::Status::closed, PaperPosition::Status::won, PaperPosition::Status::lost}) {
        PaperPosition position;
        position.status = status;
        ledger.positions.push_back(position);
    }
    state.setLedger(ledger);
    EXPECT_FALSE(menu.practiceShown());
    // A position left at its defaults counts as open, which is what brings the section up and
    // makes the title say 1 and not 4.
    ledger.positions.push_back(PaperPosition{});
    state.setLedger(ledger);
    EXPECT_TRUE(menu.practiceShown());
    EXPECT_EQ(menu.practiceTitle(), QStringLiteral("1 open practice trade"));
}

TEST(MenuBar, PinningFromWatchingSwitchesPositionsToAutomatic) {
    StateWorld w;
    AppState& state = w.make();
    MenuBarPresenter menu;
    menu.setState(&state);
    state.setReports({reportAbout("A", 0.4)});
    // Both starting modes must end in automatic after a pin. "off" matters as much as "positions",
    // since in neither would the pinned price be picked by the mode in force.
    for (const char* mode : {"positions", "off"}) {
        SCOPED_TRACE(mode);
        setMenuBarMode(state, mode);
        EXPECT_EQ(menu.modeIndex(), std::string(mode) == "off" ? 3 : 1);
        // Row 0 is the only watched market. The first call pins it and the second, on the same
        // row, clears the pin; the stored id has the same venue:id form as the live prices.
        menu.togglePin(0);
        EXPECT_EQ(state.settings().pinnedMarketID, "kalshi:A");
        EXPECT_EQ(state.settings().menuBar, "auto");
        EXPECT_EQ(menu.modeIndex(), 0);
        EXPECT_TRUE(menu.watchingRows().at(0).toMap().value(QStringLiteral("pinned")).toBool());
        EXPECT_EQ(rowText(menu.watchingRows(), 0, "pinTip"), QStringLiteral("Unpin from the menu bar"));
        menu.togglePin(0);
        EXPECT_EQ(state.settings().pinnedMarketID, "");
        EXPECT_EQ(rowText(menu.watchingRows(), 0, "pinTip"), QStringLiteral("Show this market's price in the menu bar"));
        // A refresh may still be running after the pin changes; it has to end before the next
        // round sets the mode again or the world is taken down.
        ASSERT_TRUE(testing::settles([&] { return !state.menuBarRefreshing(); }));
    }
}

// What the popover's opening asks of the venues.
struct Asked {
    std::size_t lists = 0;   // market lists
    std::size_t prices = 0;  // one market by its slug: the ticker's price
};
// Counts everything since the world was made, and only at the Polymarket server. A request is
// recorded on arrival, so one that is still held is counted too.
Asked asked(StateWorld& w) {
    Asked seen;
    for (const auto& request : w.world.polymarket().server().requests()) {
        if (request.queryValue("slug")) ++seen.prices;
        else ++seen.lists;
    }
    return seen;
}

// The slug matters here: the ticker asks for its price by slug, and asked() tells a price from a
// list by the same thing.
AnalysisReport polymarketReport(TimePoint at) {
    return testing::reportOn(testing::watchedMarket(Venue::polymarket, "m1", 0.5, "Will it snow?", std::string("will-it-snow")), at);
}

TEST(Popover, OpeningRefreshesOnlyWhatIsStrictlyPastItsWindow) {
    struct Case {
        const char* name;
        std::optional<int> marketsAge;  // seconds
        std::optional<int> tickAge;
        bool lists;
        bool prices;
    };
    // The windows are 120 seconds for the markets and 60 for the tick, and an age equal to the
    // window is still fresh. The two middle cases push one age over by a second while the other
    // sits on its limit, so each is seen to trigger only its own refresh.
    const Case cases[] = {
        {"both fresh", 119, 59, false, false},
        {"exactly 120 s and 60 s", 120, 60, false, false},
        {"markets past their window", 121, 60, true, false},
        {"the tick past its window", 120, 61, false, true},
        {"never loaded", std::nullopt, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateWorld w;
        AppState& state = w.make();
        AppSettings settings = state.settings();
        // With the other venues off, loading the markets comes down to the lists that asked() can
        // see.
        settings.includeKalshi = false;
        settings.includePolymarketUS = false;
        state.setSettings(settings);
        // The tick needs a watched market to price; without a report the price count could stay at
        // 0 even when a tick ran.
        state.setReports({polymarketReport(w.clock.now())});
        const TimePoint now = w.clock.now();
        // An absent age leaves the time unset, which is the never-loaded case and not an age of
        // zero.
        if (c.marketsAge) state.setMarketsUpdatedAt(now - std::chrono::seconds(*c.marketsAge));
        if (c.tickAge) state.setMenuBarUpdatedAt(now - std::chrono::seconds(*c.tickAge));
        MenuBarPresenter menu;
        menu.setState(&state);
        auto opening = menu.openingRefresh();
        ASSERT_TRUE(testing::finishes(opening));
        const Asked seen = asked(w);
        EXPECT_EQ(seen.lists > 0, c.lists);
        EXPECT_EQ(seen.prices > 0, c.prices);
        // When nothing is due, the other servers must be silent as well, which the Polymarket
        // counts alone would not show.
        if (!c.lists && !c.prices) {
            EXPECT_TRUE(w.world.kalshi().server().requests().empty());
            EXPECT_TRUE(w.world.clob().server().requests().empty());
        }
    }
}

TEST(Popover, BeforeAnyLoadTheMarketsComeFirstThenTheTick) {
    StateWorld w;
    AppState& state = w.make();
    state.setReports({polymarketReport(w.clock.now())});
    // Holds the market lists only. A price request would go straight through, so a tick started
    // too early could not hide behind the hold.
    const auto held = w.world.hold(testing::FakeWorld::Service::polymarket,
                                   [](const testing::RecordedRequest& request) { return !request.queryValue("slug"); });
    MenuBarPresenter menu;
    menu.setState(&state);
    auto opening = menu.openingRefresh();
    ASSERT_TRUE(testing::settles([&] { return asked(w).lists > 0; }));
    // Gives queued work a chance to run, so that a tick wrongly started beside the load would show
    // up in the two checks that follow.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.menuBarRefreshing()) << "no tick while the markets load";
    EXPECT_EQ(asked(w).prices, 0u);

    held->release();
    ASSERT_TRUE(testing::finishes(opening));
    EXPECT_EQ(asked(w).prices, 1u) << "then the tick";
    ASSERT_TRUE(state.marketsUpdatedAt());
    ASSERT_TRUE(state.menuBarUpdatedAt());
    const auto requests = w.world.polymarket().server().requests();
    // The counts can't show order, so this looks at the last recorded request: it must be the one
    // with a slug.
    EXPECT_TRUE(requests.back().queryValue("slug")) << "the price was asked after every list";
}

// A test that stops at a failed assertion leaves its refresh held in the world: the world's end
// lets it run to its end before the state goes, so nothing resumes into a freed state.
TEST(Popover, ARefreshLeftHeldWhenATestStopsEndsBeforeTheStateGoes) {
    // Both flags are shared and live outside the block, because the state changes them while it is
    // being taken down at the block's end. The optional inside the second tells "never destroyed"
    // from "destroyed before the load ended".
    auto loadEnded = std::make_shared<bool>(false);
    auto endedWhenTheStateWent = std::make_shared<std::optional<bool>>();
    {
        StateWorld w;
        AppState& state = w.make();
        state.setReports({polymarketReport(w.clock.now())});
        QObject::connect(&state, &AppState::marketsLoadingChanged, [&state, loadEnded] {
            if (!state.marketsLoading()) *loadEnded = true;
        });
        // destroyed is sent from the QObject base's destructor, when the AppState part is already
        // gone. The handler therefore copies a flag set earlier and doesn't ask the state
        // anything.
        QObject::connect(&state, &QObject::destroyed, [loadEnded, endedWhenTheStateWent] { *endedWhenTheStateWent = *loadEnded; });
        // The hold is never released by the test, which leaves the load in the middle when the
        // block ends, as a failed assertion would.
        const auto held = w.world.hold(testing::FakeWorld::Service::polymarket,
                                       [](const testing::RecordedRequest& request) { return !request.queryValue("slug"); });
        MenuBarPresenter menu;
        menu.setState(&state);
        menu.opened();  // its refresh runs on by itself
        ASSERT_TRUE(testing::settles([&] { return asked(w).lists > 0; }));
    }
    // Checked first, as the double dereference below needs a value in the optional.
    ASSERT_TRUE(endedWhenTheStateWent->has_value());
    EXPECT_TRUE(**endedWhenTheStateWent) << "the markets' load ended before the state went";
    testing::letWorkFinish();  // anything still running would resume here
}

TEST(Popover, TheLastUpdateFallsBackToTheWatchAndIsAbsentWithoutEither) {
    StateWorld w;
    AppState& state = w.make();
    MenuBarPresenter menu;
    menu.setState(&state);
    EXPECT_EQ(menu.updatedText(), QString());
    const TimePoint now = w.clock.now();
    state.setLastWatch(now - std::chrono::minutes(2));
    EXPECT_EQ(menu.updatedText(), QStringLiteral("2 minutes ago"));
    // The tick's time is far older than the watch's two minutes and still wins: the choice goes by
    // source, not by which is more recent.
    state.setMenuBarUpdatedAt(now - std::chrono::hours(26));
    EXPECT_EQ(menu.updatedText(), QStringLiteral("yesterday")) << "the tick wins when there is one";
    EXPECT_EQ(MenuBar::updated(std::nullopt, std::nullopt, now), std::nullopt);
}

TEST(Popover, IconOnlyStoresOffAndTheAskStepAlwaysWantsTheWindow) {
    StateWorld w;
    AppState& state = w.make();
    MenuBarPresenter menu;
    menu.setState(&state);
    EXPECT_EQ(menu.modes(), (QStringList{QStringLiteral("Automatic"), QStringLiteral("Your positions' profit"),
                                         QStringLiteral("Pinned market"), QStringLiteral("Icon only")}));
    // The number is an index into the list above, so 3 is "Icon only", stored as "off".
    menu.setMode(3);
    EXPECT_EQ(state.settings().menuBar, "off");
    // Reads the settings back from the store, since the check before it would also pass if the
    // change were kept in memory only.
    EXPECT_EQ(state.store().loadJson("settings").value->root().toJson().value("menuBar", ""), "off") << "stored at once";

    int wanted = 0;
    QObject::connect(&menu, &MenuBarPresenter::mainWindowWanted, [&wanted] { ++wanted; });
    state.setRoute(Route::portfolio());
    // Asking with only spaces still brings the main window forward, but starts no analysis and
    // changes no route. The portfolio route set just before makes an unwanted switch visible.
    menu.ask(QStringLiteral("   "));
    EXPECT_EQ(wanted, 1);
    EXPECT_FALSE(state.live()) << "only spaces start nothing";
    EXPECT_EQ(state.route(), Route::portfolio()) << "the screen stays";
    menu.show(QStringLiteral("whales"));
    EXPECT_EQ(state.route(), Route::whales());
    EXPECT_EQ(wanted, 2);
}

}  // namespace
}  // namespace ondrika
