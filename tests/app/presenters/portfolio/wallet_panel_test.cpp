// The watched wallet's panel over the state and the fake world's data service.
#include "app/presenters/portfolio/wallet_panel.h"
#include "app/state/workers.h"
#include "core/util/text.h"

#include <QtCore/QThreadPool>
#include <memory>

#include "support/request_hold.h"
#include "app/state/trading_fixture.h"

namespace ondrika::testing {
namespace {

// Stands for somebody else's wallet in these tests: the connected account's own address is read
// from the state where it is needed.
const std::string kWallet = "0x56687bf447db6ffa42ffe2204a05edaa20f55839";

// A position of `wallet` as the data service lists it.
Json heldPosition(const std::string& wallet, int index, double value, double percent, bool slugged = true) {
    // The index sets the token, condition, title and slug, so a row can be traced back to its
    // position. The condition id is 62 letters plus two digits, 64 hex characters after the
    // prefix: index 7 ends in 07. An index of 100 or more would make it too long.
    Json position = {
        {"proxy_wallet", wallet},
        {"token_id", "tok-" + std::to_string(index)},
        {"condition_id", "0x" + std::string(62, 'c') + (index < 10 ? "0" : "") + std::to_string(index)},
        {"title", "Market number " + std::to_string(index)},
        {"outcome", "Yes"},
        {"current_size", 10},
        {"avg_price", 0.42},
        {"current_price", 0.55},
        {"current_value", value},
        {"total_pnl", 1},
        {"percent_pnl", percent},
    };
    // Without a slug the key is left out altogether, not set to an empty string.
    if (slugged) position["slug"] = "market-" + std::to_string(index);
    return position;
}

// Attaches a panel to the fixture's state and gives the tests one step that watches a wallet with
// known positions.
class WalletPanelTest : public TradingState {
protected:
    WalletPanelTest() { panel.setState(state.get()); }
    void watchWith(std::vector<Json> positions, const std::string& wallet = kWallet) {
        // The service must have its list before `watch` starts reading it. The wait for `settled`
        // at the end matters as much, since callers look at the rows as soon as this returns.
        world.polymarket().setPositions(std::move(positions));
        panel.setAddress(QString::fromStdString(wallet));
        panel.watch();
        run(panel.settled());
    }
    WalletPanel panel;
};

TEST_F(WalletPanelTest, AnAddressIsTrimmedZeroXAndFortyHexDigits) {
    // 0x, 38 letters and two more digits: 42 characters in all, with both cases of hex digit.
    const std::string good = "0x" + std::string(38, 'a') + "9F";
    struct Case {
        const char* name;
        std::string address;
        bool valid;
    };
    // Spaces and tabs around the address are forgiven, but a line break is not, and neither is a
    // capital X in the prefix. The two length cases are one character short and one too long.
    const Case cases[] = {
        {"exact", good, true},
        {"a trailing space", good + " ", true},
        {"a leading tab", "\t" + good, true},
        {"a capital X", "0X" + good.substr(2), false},
        {"41 characters", good.substr(0, 41), false},
        {"43 characters", good + "a", false},
        {"a non-hex digit", "0x" + std::string(39, 'a') + "g", false},
        {"a line break", good + "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WalletRows::validAddress(c.address), c.valid);
        // The button must agree with the plain function for each address, so the two are checked
        // side by side.
        panel.setAddress(QString::fromStdString(c.address));
        EXPECT_EQ(panel.canWatch(), c.valid);
    }
    // The loop above left an invalid address in the field, so a valid one with a trailing space is
    // put back before watching.
    panel.setAddress(QString::fromStdString(good + " "));
    world.polymarket().setPositions({});
    panel.watch();
    run(panel.settled());
    EXPECT_EQ(state->settings().myWallet, good) << "saved without the space";
}

TEST_F(WalletPanelTest, TwentyFiveShowTheirCountAndTwentyRowsLargestFirst) {
    std::vector<Json> positions;
    // Values rise with the index from $10 to $34, the reverse of the order expected, so the panel
    // has to sort them itself. The largest is index 24.
    for (int i = 0; i < 25; ++i) positions.push_back(heldPosition(kWallet, i, 10 + i, 1));
    watchWith(positions);
    ASSERT_FALSE(panel.error().size()) << panel.error().toStdString();
    // The count covers all the positions read, while the rows stop at 20.
    EXPECT_EQ(panel.count(), 25);
    const QVariantList rows = panel.rows();
    ASSERT_EQ(rows.size(), 20);
    EXPECT_EQ(rows.at(0).toMap().value("title").toString(), "Market number 24");
    EXPECT_EQ(rows.at(0).toMap().value("value").toString(), "$34.00");
    EXPECT_EQ(rows.at(0).toMap().value("subtitle").toString(), "Yes · bought at 42¢ · now 55¢");
    EXPECT_EQ(rows.at(0).toMap().value("buttonTitle").toString(), "") << "not the connected account's wallet";
    EXPECT_FALSE(panel.loading());
}

TEST_F(WalletPanelTest, TheChangeChipRoundsAsPrintfAndTintsBySign) {
    struct Case {
        double percent;
        const char* chip;
        const char* color;
    };
    // An exact half rounds to the even number, as printf does: 0.5 gives 0 and 12.5 gives 12. Sign
    // and tint follow the value before rounding, so 0.5 shows "+0%" in the accent colour, while
    // 0.4 and -0.4 show a bare "0%" in the neutral one.
    const Case cases[] = {{0.4, "0%", "inkLine"}, {-0.4, "0%", "inkLine"}, {-0.6, "\u22121%", "pink"},
                          {0.5, "+0%", "accent"}, {12.5, "+12%", "accent"}, {-100, "\u2212100%", "pink"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(WalletRows::chip(c.percent), c.chip);
        EXPECT_EQ(WalletRows::chipColor(c.percent), c.color);
    }
}

TEST_F(WalletPanelTest, ARowWithoutASlugAsksAboutItsTitle) {
    watchWith({heldPosition(kWallet, 1, 10, 1, false)});
    ASSERT_EQ(panel.rows().size(), 1);
    panel.check(panel.rows().at(0).toMap().value("id").toString());
    // The analysis may need a few turns of the event loop to appear. Five are allowed, and the
    // assertion after them guards the dereference of `live`.
    for (int i = 0; i < 5 && !state->live(); ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(state->live());
    EXPECT_EQ(state->live()->prompt, "Market number 1");
    // The analysis is the state's: stopped, and its work on the pool let finish before the world goes.
    state->stopAnalysis();
    workers().waitForDone(20000);
    // Lets anything the finished workers queued for this thread arrive while the fixture's state
    // still exists.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

TEST_F(WalletPanelTest, CollectAndSellOnlyOnTheConnectedAccountsOwnWallet) {
    connectAndLocate();
    setSettings([](AppSettings& s) { s.collectWinnings = true; });
    // Read after connecting, because it is the connected account that supplies this address.
    const std::string own = Text::lowercase(state->tradingAccount().account.funder);
    Json winning = heldPosition(own, 2, 20, 5);
    WinningMarket won;
    // The winnings are matched to a row by condition id, so it is copied from the position itself.
    won.conditionID = winning["condition_id"].get<std::string>();
    RedeemablePosition paid;
    // 7 shares at $1 make $7.00, deliberately unlike the row's value of $20, so the button's
    // amount can only have come from the winnings.
    paid.size = 7;
    paid.price = 1;
    won.positions = {paid};

    watchWith({heldPosition(kWallet, 1, 10, 1), winning}, kWallet);
    // Set after the watch has settled, so that nothing read during it can replace these winnings.
    state->setWinnings({won});
    for (const QVariant& row : panel.rows()) EXPECT_EQ(row.toMap().value("buttonTitle").toString(), "");
    // Hiding the button isn't enough: the action itself must also do nothing when the wallet isn't
    // the account's own.
    panel.trailing(panel.rows().at(0).toMap().value("id").toString());
    EXPECT_FALSE(state->selling());
    EXPECT_FALSE(state->collecting());

    panel.changeWallet();
    watchWith({heldPosition(own, 1, 10, 1), winning}, own);
    state->setWinnings({won});
    ASSERT_TRUE(panel.ownWallet());
    const QVariantList rows = panel.rows();
    ASSERT_EQ(rows.size(), 2);
    // The won row comes first because rows are sorted by value, $20 before $10. The order of the
    // list given to the service was the opposite.
    EXPECT_EQ(rows.at(0).toMap().value("buttonTitle").toString(), "Collect $7.00");
    EXPECT_EQ(rows.at(1).toMap().value("buttonTitle").toString(), "Sell");
    panel.trailing(rows.at(0).toMap().value("id").toString());
    EXPECT_EQ(state->collecting(), std::vector<std::string>{won.conditionID});
    // Ends the collection before the same call is tried on the other row, which must open a sale
    // instead.
    state->closeCollect();
    panel.trailing(rows.at(1).toMap().value("id").toString());
    ASSERT_TRUE(state->selling());
    // A sale from this panel concerns a real holding, so it must not open as a practice one.
    EXPECT_FALSE(state->selling()->practice);
    EXPECT_EQ(state->selling()->tokenID, "tok-1");
}


TEST_F(WalletPanelTest, AWonRowShowsItsValueToTheCentAsItsCollectButtonDoes) {
    connectAndLocate();
    setSettings([](AppSettings& s) { s.collectWinnings = true; });
    const std::string own = Text::lowercase(state->tradingAccount().account.funder);
    // Given the same value as the held row, so any difference in how the two amounts are written
    // comes from one being won.
    Json winning = heldPosition(own, 2, 1234.5, 143.9);
    WinningMarket won;
    won.conditionID = winning["condition_id"].get<std::string>();
    RedeemablePosition paid;
    paid.size = 1234.5;
    paid.price = 1;
    won.positions = {paid};
    watchWith({heldPosition(own, 1, 1234.5, 1), winning}, own);
    state->setWinnings({won});
    const QVariantList rows = panel.rows();
    ASSERT_EQ(rows.size(), 2);
    // Equal values say nothing about which row comes first, so each is recognised by its button
    // instead of its position.
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        if (map.value("buttonTitle").toString() == "Sell") {
            EXPECT_EQ(map.value("value").toString().toStdString(), "$1,234") << "a held row keeps whole dollars from $1,000";
        } else {
            EXPECT_EQ(map.value("buttonTitle").toString().toStdString(), "Collect $1,234.50");
            EXPECT_EQ(map.value("value").toString().toStdString(), "$1,234.50");
        }
    }
}
TEST_F(WalletPanelTest, ChangingTheWalletClearsItsErrorAndShowingAgainRereadsOnlyTheWinnings) {
    watchWith({heldPosition(kWallet, 1, 10, 1)});
    // The error is planted in the state directly, to give `changeWallet` something to clear
    // without a failing read.
    state->setMyPositionsError(std::string("Couldn't read that wallet: down"));
    panel.changeWallet();
    EXPECT_FALSE(panel.watching());
    EXPECT_EQ(panel.error(), "");
    // With no wallet watched the count is -1, which keeps "not known" apart from a wallet that
    // holds nothing.
    EXPECT_EQ(panel.count(), -1);
    EXPECT_EQ(panel.address().toStdString(), kWallet) << "the field keeps its text";

    watchWith({heldPosition(kWallet, 1, 10, 1)});
    connectAndLocate();
    setSettings([](AppSettings& s) { s.collectWinnings = true; });
    // Positions and winnings are read from the same path and differ only in the status asked for,
    // so the requests are told apart by that query value.
    const auto positionReads = [&] {
        std::size_t reads = 0;
        for (const auto& request : world.polymarket().server().requests("/v2/positions")) {
            if (request.queryValue("status") != "REDEEMABLE") ++reads;
        }
        return reads;
    };
    const auto winningsReads = [&] {
        return world.polymarket().server().requests("/v2/positions").size() - positionReads();
    };
    // Both counts are taken after watching and connecting, which make reads of their own. What
    // follows is measured as a difference from here.
    const std::size_t positionsBefore = positionReads();
    const std::size_t winningsBefore = winningsReads();
    panel.shown();
    run(panel.settled());
    EXPECT_EQ(positionReads(), positionsBefore) << "positions already loaded";
    EXPECT_EQ(winningsReads(), winningsBefore + 1);

    // The read is held at the service: on a busy machine it could otherwise end before shown()
    // returns, and the panel would never be seen loading.
    auto hold = std::make_shared<RequestHold>([](const RecordedRequest& request) {
        return request.path == "/v2/positions" && request.queryValue("status") != "REDEEMABLE";
    });
    // The hold must be in place before `shown` sends its request. It matches the positions read
    // alone, so the winnings read passes.
    world.polymarket().server().addHold(hold);
    // Takes away the loaded positions, which is what makes the next `shown` read them again.
    state->setMyPositions({});
    panel.shown();
    ASSERT_TRUE(hold->waitForKept(1));
    EXPECT_TRUE(panel.loading());
    EXPECT_TRUE(panel.showGhosts());
    // Must come before the wait below, which would otherwise be waiting for a read that is still
    // held.
    hold->release();
    run(panel.settled());
    EXPECT_EQ(positionReads(), positionsBefore + 1) << "none loaded: read again";
    EXPECT_FALSE(panel.loading());
}

}  // namespace
}  // namespace ondrika::testing
