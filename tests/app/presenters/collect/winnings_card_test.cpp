// The portfolio's card of winnings to collect, over the state.
#include "app/presenters/collect/winnings_card.h"
#include "app/state/trading_fixture.h"

namespace ondrika::testing {
namespace {

// Sets only outcome, size and price, which are what a row's subtitle and value are worked out from
// in the tables below. A price of 1 stands for a share that pays a dollar, 0 for one that pays
// nothing.
RedeemablePosition wonShares(const std::string& outcome, double size, double price) {
    RedeemablePosition position;
    position.outcome = outcome;
    position.size = size;
    position.price = price;
    return position;
}

// Takes the list by value and moves it in, so the vector is handed over without a second copy.
WinningMarket wonMarket(const std::string& id, const std::string& title, std::vector<RedeemablePosition> positions) {
    WinningMarket market;
    market.conditionID = id;
    market.title = title;
    market.positions = std::move(positions);
    return market;
}

// Ties a card to a real state, so a test changes the state and reads the card without passing data
// between them. The state comes from the base class and therefore exists before the constructor
// here attaches it.
class WinningsCardTest : public TradingState {
protected:
    WinningsCardTest() { card.setState(state.get()); }
    // Turns on both switches the card depends on before handing over the winnings. Leaving either
    // off hides the card, as the first test shows.
    void connectWith(std::vector<WinningMarket> winnings) {
        state->setTradingConnected(true);
        setSettings([](AppSettings& s) { s.collectWinnings = true; });
        state->setWinnings(std::move(winnings));
    }
    WinningsCard card;
};

TEST_F(WinningsCardTest, IsAbsentWhenNotConnectedSwitchedOffOrEmpty) {
    const auto one = wonMarket("0xa", "Will it rain?", {wonShares("Yes", 3, 1)});
    struct Case {
        const char* name;
        bool connected;
        bool collecting;
        std::vector<WinningMarket> winnings;
        bool shown;
    };
    // The first three cases each withhold one condition and keep the other two. The last has all
    // three, which proves that the same market does appear and that the earlier absences come from
    // the switch.
    const Case cases[] = {
        {"not connected", false, true, {one}, false},
        {"switched off", true, false, {one}, false},
        {"nothing won", true, true, {}, false},
        {"one market", true, true, {one}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one state, so each sets all three inputs again and nothing is carried
        // over from the case before.
        state->setTradingConnected(c.connected);
        setSettings([&](AppSettings& s) { s.collectWinnings = c.collecting; });
        state->setWinnings(c.winnings);
        EXPECT_EQ(card.shown(), c.shown);
        EXPECT_EQ(card.rows().size(), c.shown ? 1 : 0);
        EXPECT_FALSE(card.showCollectAll()) << "only from two markets";
    }
}

TEST_F(WinningsCardTest, RowsCountWorthwhileSharesAndWriteMoneyWithCents) {
    struct Case {
        const char* name;
        std::vector<RedeemablePosition> positions;
        const char* subtitle;
        const char* value;
    };
    // A row sums the positions with both a size and a price: 3 + 2 gives 5.00 shares even across
    // outcomes. The outcome named is the first that counts, so "No" with size 0 gives way to
    // "Yes". If none counts, the name is empty and two spaces remain between the dots.
    const Case cases[] = {
        {"sizes 3 and 2", {wonShares("Yes", 3, 1), wonShares("No", 2, 1)}, "Won · Yes · 5.00 shares at $1", "$5.00"},
        {"a zero size is skipped",
         {wonShares("No", 0, 1), wonShares("Yes", 4, 1)},
         "Won · Yes · 4.00 shares at $1",
         "$4.00"},
        {"a zero price is skipped", {wonShares("No", 7, 0), wonShares("Yes", 1.5, 1)}, "Won · Yes · 1.50 shares at $1", "$1.50"},
        {"nothing worth anything", {wonShares("Yes", 0, 1)}, "Won ·  · 0.00 shares at $1", "$0.00"},
        {"thousands", {wonShares("Yes", 1234.5, 1)}, "Won · Yes · 1,234.50 shares at $1", "$1,234.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connectWith({wonMarket("0xa", "Will it rain?", c.positions)});
        const QVariantMap row = card.rows().at(0).toMap();
        EXPECT_EQ(row.value("subtitle").toString().toStdString(), c.subtitle);
        EXPECT_EQ(row.value("value").toString().toStdString(), c.value);
        EXPECT_EQ(row.value("buttonTitle").toString().toStdString(), std::string("Collect ") + c.value);
        EXPECT_EQ(row.value("title").toString(), "Will it rain?");
    }
}

TEST_F(WinningsCardTest, CollectAllComesFromTwoMarketsAndOpensThePanelForAllInOrder) {
    connectWith({wonMarket("0xB1", "Will it snow?", {wonShares("Yes", 2, 1)}),
                 wonMarket("0xa2", "Will it rain?", {wonShares("No", 1000, 1)})});
    EXPECT_EQ(card.count(), 2);
    EXPECT_TRUE(card.showCollectAll());
    // 2 shares and 1,000 shares at a dollar each come to 1,002.00, with the thousands grouped.
    EXPECT_EQ(card.collectAllTitle(), "Collect all $1,002.00");

    card.collect(QStringLiteral("0xa2"));
    EXPECT_EQ(state->collecting(), (std::vector<std::string>{"0xa2"}));
    // Called while the panel for one market is still open: the list is replaced, not added to. It
    // follows the order of the winnings, and the ID given as "0xB1" comes back in lower case.
    card.collectAll();
    EXPECT_EQ(state->collecting(), (std::vector<std::string>{"0xb1", "0xa2"}));

    // The panel is closed first, since a list left from the call above would hide whether the last
    // call opened anything.
    state->closeCollect();
    state->setWinnings({});
    card.collectAll();
    EXPECT_FALSE(state->collecting()) << "nothing left to collect";
}

}  // namespace
}  // namespace ondrika::testing
