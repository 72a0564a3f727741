// The dim over a collect panel that is sending: the frame's one click closes the other panels and
// leaves that one, whose collection tells its outcome there.
#include <gtest/gtest.h>

#include "app/shell/shell.h"
#include "app/presenters/collect/collect_panel.h"
#include "app/state/trading_fixture.h"
#include "core/collect/polygon_contracts.h"
#include "core/trading/eth_encoding.h"

namespace ondrika::testing {
namespace {

// Runs a collection from its panel while the window's frame tries to close everything. Panel and
// frame share one state: the panel is prepared and starts sending, the frame closes the panels,
// and the state shows which requests remain. The collection is then driven to its end and the same
// close is repeated, this time clearing it.
const std::string kDimmedCondition = "0x" + std::string(62, 'a') + "c1";

class ShellCollect : public TradingState {
protected:
    // The plain-key account connected with one market of $10 to collect, settled on chain.
    void tenDollarsToCollect() {
        connectAndLocate();
        setSettings([](AppSettings& s) { s.collectWinnings = true; });
        world.polymarket().setPositions({{
            {"proxy_wallet", kAddress},   {"condition_id", kDimmedCondition}, {"token_id", kToken},
            {"opposite_token_id", "42"},  {"outcome_index", 0},               {"outcome", "Yes"},
            {"title", "Will it rain?"},   {"slug", "will-it-rain"},           {"current_size", "10"},
            {"current_price", 1},         {"avg_price", "0.41"},              {"negative_risk", false},
            {"redeemable", true},         {"status", "REDEEMABLE"},
        }});
        // The fake chain has to agree with the listed position: 10 shares at six decimals are
        // 10'000'000 units.
        world.chain().setBalance(PolygonContracts::conditionalTokens, *UInt256Bytes::fromDecimal(kToken), 10'000'000);
        // Outcome 0, the one held, pays 1/1 and the other 0/1, so the 10'000'000 units are worth
        // the same amount of collateral.
        world.chain().setPayouts(hexBytes(kDimmedCondition), {1, 0}, 1);
        world.chain().setCollateral(10'000'000);
        run(state->refreshWinnings());
    }
};

TEST_F(ShellCollect, theDimLeavesACollectPanelThatIsSendingUntilItsCollectionEnds) {
    tenDollarsToCollect();
    ASSERT_TRUE(state->winning(kDimmedCondition));
    state->openCollect({kDimmedCondition});
    CollectPanel panel;
    panel.setState(state.get());
    panel.start();
    run(panel.prepared());
    ASSERT_EQ(panel.phase(), "ready") << panel.messages().join(" ").toStdString();
    Shell shell(*state);
    BuyRequest buy;
    buy.id = "buy-1";
    // An open buy request gives the close something to clear, which proves that it acted at all.
    state->setBuying(buy);

    // The collection is not run to its end here, so the panel is still sending when the frame
    // closes the others.
    panel.collect();
    ASSERT_EQ(panel.phase(), "sending");
    shell.closePanels();
    EXPECT_FALSE(state->buying()) << "the other panels close";
    EXPECT_EQ(state->collecting(), std::vector<std::string>{kDimmedCondition}) << "the sending one stays";

    run(state->settleCollections());
    EXPECT_EQ(panel.phase(), "done") << panel.messages().join(" ").toStdString();
    shell.closePanels();
    EXPECT_FALSE(state->collecting()) << "once it has ended, the dim closes it";
}

}  // namespace
}  // namespace ondrika::testing
