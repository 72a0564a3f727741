// The practice portfolio over the state: figures, rows, sell or close, start over.
#include "app/presenters/portfolio/portfolio_presenter.h"
#include "app/state/trading_fixture.h"

namespace ondrika::testing {
namespace {

// Every position holds 100 shares, so a price reads straight off as a value: 0.37 is worth $37.00.
// Without a token a position can only be closed at its book price; with one it opens the sell
// panel.
PaperPosition practice(const std::string& id, const std::string& marketID, std::optional<std::string> token,
                       double entry, PaperPosition::Status status = PaperPosition::Status::open,
                       PaperPosition::Source source = PaperPosition::Source::manual) {
    PaperPosition position;
    position.id = id;
    position.marketID = marketID;
    position.marketTitle = "Market " + id;
    position.outcomeName = "Yes";
    position.tokenID = std::move(token);
    position.shares = 100;
    position.entryPrice = entry;
    position.source = source;
    position.status = status;
    return position;
}

// A Kalshi market whose Yes sells at `yes` (its outcomes have no tokens).
Market kalshiMarket(const std::string& venueID, double yes) {
    Market market;
    market.venue = Venue::kalshi;
    market.venueID = venueID;
    market.question = "Will it rain?";
    Outcome first;
    first.name = "Yes";
    first.price = yes;
    Outcome second;
    second.name = "No";
    second.price = 1 - yes;
    market.outcomes = {first, second};
    return market;
}

// Sets the state's ledger and reads the presenter's answer back, with the presenter attached
// before any test changes the state.
class PortfolioPresenterTest : public TradingState {
protected:
    PortfolioPresenterTest() { portfolio.setState(state.get()); }
    // Replaces the whole ledger, cash included, so positions from an earlier case in the same test
    // do not linger.
    void hold(std::vector<PaperPosition> positions, double cash = 500) {
        PaperLedger ledger;
        ledger.cash = cash;
        ledger.positions = std::move(positions);
        state->setLedger(ledger);
    }
    // Tiles are found by place: 0 is the portfolio's value, 1 the cash, 2 the hit rate.
    QString tile(int index, const char* field) const {
        return portfolio.tiles().at(index).toMap().value(field).toString();
    }
    PortfolioPresenter portfolio;
};

TEST_F(PortfolioPresenterTest, AFreshLedgerShowsItsThousandAndNoHitRate) {
    EXPECT_EQ(tile(0, "label"), "Portfolio value");
    // The totals drop their cents while the change below keeps them.
    EXPECT_EQ(tile(0, "value"), "$1,000");
    EXPECT_EQ(tile(0, "caption"), "+$0.00 since you started");
    EXPECT_EQ(tile(1, "value"), "$1,000");
    EXPECT_EQ(tile(1, "caption"), "Pretend money, ready to practise with");
    // A dash, not 0%, stands for a rate with nothing settled to count.
    EXPECT_EQ(tile(2, "value"), "\u2013");
    EXPECT_EQ(portfolio.count(), 0) << "no positions: the empty state, and no start over";
    EXPECT_TRUE(portfolio.rows().isEmpty());
}

TEST_F(PortfolioPresenterTest, TheHitRateCountsOnlySettledPositionsAndALossShowsTheMinus) {
    struct Case {
        const char* name;
        std::vector<PaperPosition::Status> statuses;
        const char* hitRate;
    };
    using S = PaperPosition::Status;
    // Only won and lost enter the rate, so open and closed positions alone leave the dash. Two of
    // three is 66.7 and rounds to 67%.
    const Case cases[] = {
        {"one won, one lost", {S::won, S::lost}, "50%"},
        {"only open and closed", {S::open, S::closed}, "\u2013"},
        {"two of three won", {S::won, S::won, S::lost}, "67%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PaperPosition> positions;
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            positions.push_back(practice("p" + std::to_string(i), "kalshi:X" + std::to_string(i), std::nullopt, 0.5,
                                         c.statuses[i]));
        }
        // With cash of 100 and at most three positions of 100 shares, the total cannot pass $400
        // even at a dollar a share. It therefore stays under the $1,000 start, and the caption
        // must show a loss in each case.
        hold(positions, 100);
        EXPECT_EQ(tile(2, "value").toStdString(), c.hitRate);
        // The sign is the true minus U+2212, not a hyphen.
        EXPECT_TRUE(tile(0, "caption").startsWith(QStringLiteral("\u2212"))) << tile(0, "caption").toStdString();
    }
}

TEST_F(PortfolioPresenterTest, ChipsFollowTheStatusAndTheBookPrice) {
    // One price near each end and one in the middle, to bring out the "Effectively lost",
    // "Effectively won" and "Sell" chips.
    state->setMarkets({kalshiMarket("LOW", 0.01), kalshiMarket("HIGH", 0.99), kalshiMarket("MID", 0.5)});
    using S = PaperPosition::Status;
    struct Case {
        PaperPosition position;
        const char* chip;
        const char* color;
        const char* value;
        const char* subtitle;
    };
    // An open position is worth its shares at the book price: 100 at 1¢ is $1.00. A settled or
    // closed one goes by its status, so "d", "e" and "f" ignore the 50¢ in the book. "g" has no
    // price there and falls back to its entry, 100 at 20¢ for $20.00.
    const Case cases[] = {
        {practice("a", "kalshi:LOW", std::nullopt, 0.2), "Effectively lost", "pink", "$1.00", "Yes at 20¢ · manual · now 1¢"},
        {practice("b", "kalshi:HIGH", std::nullopt, 0.2, S::open, PaperPosition::Source::aiPick), "Effectively won",
         "accent", "$99.00", "Yes at 20¢ · pick · now 99¢"},
        {practice("c", "kalshi:MID", std::nullopt, 0.2, S::open, PaperPosition::Source::copyTrade), "Sell", "accent",
         "$50.00", "Yes at 20¢ · copied · now 50¢"},
        {practice("d", "kalshi:MID", std::nullopt, 0.2, S::won), "Won", "accent", "$100.00", "Yes at 20¢ · manual · won"},
        {practice("e", "kalshi:MID", std::nullopt, 0.2, S::lost), "Lost", "pink", "$0.00", "Yes at 20¢ · manual · lost"},
        {practice("f", "kalshi:MID", std::nullopt, 0.2, S::closed), "", "", "$0.00", "Yes at 20¢ · manual · closed"},
        {practice("g", "kalshi:GONE", std::nullopt, 0.2), "No live price", "inkLine", "$20.00",
         "Yes at 20¢ · manual · no live price"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position.id);
        // Builds the row straight from a position and the book without a ledger. The locale is
        // passed in, so the money format does not depend on the machine.
        const auto row = PortfolioRows::row(c.position, state->priceBook(), "en_US");
        EXPECT_EQ(row.chip, c.chip);
        EXPECT_EQ(row.chipColor, c.color);
        EXPECT_EQ(row.value, c.value);
        EXPECT_EQ(row.subtitle, c.subtitle);
    }
}

TEST_F(PortfolioPresenterTest, AKalshiPositionClosesAtItsBookPriceAndWithoutOneStays) {
    state->setMarkets({kalshiMarket("RAIN", 0.37)});
    hold({practice("rain", "kalshi:RAIN", std::nullopt, 0.2), practice("gone", "kalshi:GONE", std::nullopt, 0.2)}, 500);
    // Rows run opposite to the ledger: "gone" was added last and is row 0, while "rain" is row 1
    // here and position 0 in the ledger.
    const QVariantList rows = portfolio.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows.at(0).toMap().value("actionable").toBool()) << "no book price: no close";
    EXPECT_TRUE(rows.at(1).toMap().value("actionable").toBool());

    // Acting on a position without a price must change neither its status nor the cash.
    portfolio.act(QStringLiteral("gone"));
    EXPECT_EQ(state->ledger().positions.at(1).status, PaperPosition::Status::open);
    EXPECT_DOUBLE_EQ(state->ledger().cash, 500);

    portfolio.act(QStringLiteral("rain"));
    const PaperPosition& closed = state->ledger().positions.at(0);
    EXPECT_EQ(closed.status, PaperPosition::Status::closed);
    // The sale pays the book price, not the 20¢ entry: 100 shares at 37¢ raise the cash from 500
    // to 537.
    EXPECT_DOUBLE_EQ(state->ledger().cash, 500 + 0.37 * 100);
    // A closed position stays in the list at the same place, with no chip and no value.
    const QVariantMap row = portfolio.rows().at(1).toMap();
    EXPECT_EQ(row.value("chip").toString(), "");
    EXPECT_EQ(row.value("value").toString(), "$0.00");
}

TEST_F(PortfolioPresenterTest, TheListModelsRowsFollowTheLedgerNewestFirst) {
    state->setMarkets({kalshiMarket("RAIN", 0.37)});
    hold({practice("rain", "kalshi:RAIN", std::nullopt, 0.2), practice("gone", "kalshi:GONE", std::nullopt, 0.2)}, 500);
    QAbstractItemModel& model = *portfolio.positions();
    const QHash<int, QByteArray> roles = model.roleNames();
    // Finds a role's number by its name, so the checks depend on the names the model publishes and
    // not on how it numbers them.
    auto field = [&](int row, const char* role) { return model.data(model.index(row, 0), roles.key(role)); };
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(field(0, "positionID").toString(), "gone");
    EXPECT_EQ(field(0, "chip").toString(), "No live price");
    EXPECT_FALSE(field(0, "clickable").toBool());
    EXPECT_EQ(field(1, "title").toString(), "Market rain");
    EXPECT_EQ(field(1, "chip").toString(), "Sell");
    EXPECT_EQ(field(1, "value").toString(), "$37.00");
    EXPECT_TRUE(field(1, "clickable").toBool());

    // A row already read is worked out again once the ledger changes under it.
    portfolio.act(QStringLiteral("rain"));
    // The same row was read before the sale, so an outdated "Sell" would show here if the model
    // kept its earlier result.
    EXPECT_EQ(field(1, "chip").toString(), "");
    EXPECT_EQ(field(1, "value").toString(), "$0.00");
    EXPECT_FALSE(field(1, "clickable").toBool());
    // Changes a copy and sets it whole, so the model learns of the new position through the state.
    PaperLedger ledger = state->ledger();
    ledger.positions.push_back(practice("newest", "kalshi:RAIN", std::nullopt, 0.3));
    state->setLedger(ledger);
    ASSERT_EQ(model.rowCount(), 3);
    // Added at the end of the ledger, the position comes in as row 0 and pushes the others down.
    EXPECT_EQ(field(0, "positionID").toString(), "newest");
    EXPECT_EQ(field(0, "subtitle").toString(), "Yes at 30¢ · manual · now 37¢");
}

TEST_F(PortfolioPresenterTest, APolymarketTokenOpensThePracticeSellPanelWithTheLoadedSlug) {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = "0xfeed";
    // The position itself holds no slug, so the one expected in the panel can only come from this
    // loaded market.
    market.slug = "will-it-rain";
    Outcome yes;
    yes.name = "Yes";
    yes.price = 0.4;
    yes.tokenID = "111";
    Outcome no;
    no.name = "No";
    no.price = 0.6;
    no.tokenID = "222";
    market.outcomes = {yes, no};
    state->setMarkets({market});
    // Both positions have a token, but only the first belongs to a market the state knows.
    hold({practice("poly", "polymarket:0xfeed", std::string("111"), 0.3),
          practice("elsewhere", "polymarket:0xgone", std::string("333"), 0.3)});
    portfolio.act(QStringLiteral("poly"));
    ASSERT_TRUE(state->selling());
    EXPECT_EQ(state->selling()->tokenID, "111");
    EXPECT_EQ(state->selling()->slug, std::optional<std::string>("will-it-rain"));
    EXPECT_TRUE(state->selling()->practice);
    // Opening the panel sells nothing yet: the position stays open, unlike a Kalshi one, which
    // closes at once.
    EXPECT_EQ(state->ledger().positions.at(0).status, PaperPosition::Status::open);

    // Closed first, so the panel found below must come from the second call.
    state->closeSell();
    portfolio.act(QStringLiteral("elsewhere"));
    ASSERT_TRUE(state->selling()) << "a token still sells, even without a live price";
    // With its market not loaded there is no slug to pass on; the token alone is enough to open
    // the panel.
    EXPECT_EQ(state->selling()->slug, std::nullopt);
}

TEST_F(PortfolioPresenterTest, RowsRunNewestFirstAndStartingOverEmptiesThem) {
    hold({practice("first", "kalshi:A", std::nullopt, 0.2), practice("second", "kalshi:B", std::nullopt, 0.2),
          practice("third", "kalshi:C", std::nullopt, 0.2)});
    const QVariantList rows = portfolio.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).toMap().value("id").toString(), "third");
    EXPECT_EQ(rows.at(2).toMap().value("id").toString(), "first");
    EXPECT_EQ(portfolio.count(), 3);
    portfolio.startOver();
    // Equality with a new ledger covers the cash as well: the 500 set above is gone along with the
    // positions.
    EXPECT_EQ(state->ledger(), PaperLedger());
    EXPECT_EQ(portfolio.count(), 0);
}

}  // namespace
}  // namespace ondrika::testing
