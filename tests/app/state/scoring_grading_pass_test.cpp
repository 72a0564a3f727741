/*
 * Calls the static functions of GradingPass directly, with no application state and no server: one
 * gathers the token keys to look up, one turns the winners into settlements, and one words the
 * notification. The keys gathered from log and ledger are the same strings by which the winners
 * map is read, so a position settles only through its own token. The two helpers fill in a few
 * fields and leave the rest at their defaults.
 */
#include "app/state/grading_pass.h"

#include <gtest/gtest.h>

namespace ondrika {
namespace {

// A row without `won` is pending; true and false both mean graded.
LoggedPrediction row(const std::string& key, std::optional<bool> won = std::nullopt) {
    LoggedPrediction row;
    row.id = "row-" + key;
    row.marketID = "polymarket:" + key;
    row.leadTokenID = key;
    row.leadWon = won;
    return row;
}

PaperPosition position(const std::string& id, std::optional<std::string> token,
                       PaperPosition::Status status = PaperPosition::Status::open) {
    PaperPosition position;
    position.id = id;
    position.tokenID = std::move(token);
    position.shares = 10;
    position.entryPrice = 0.5;
    position.status = status;
    return position;
}

TEST(GradingKeys, PendingRowsThenOpenPositionsEachKeyOnceAndNeverEmpty) {
    struct Case {
        const char* name;
        std::vector<LoggedPrediction> log;
        std::vector<PaperPosition> positions;
        std::vector<std::string> keys;
    };
    // In the last case the log gives b and kalshi:KX-1, the row graded false is skipped, and the
    // second b is a repeat. The ledger then adds c, skips b as already present, and adds a.
    const Case cases[] = {
        {"nothing pending", {row("a", true)}, {position("p", "b", PaperPosition::Status::won)}, {}},
        {"a prediction and a position on one token make one key", {row("t")}, {position("p", "t")}, {"t"}},
        {"an empty key is never sent", {row("")}, {position("p", std::string())}, {}},
        {"a position without a token", {}, {position("p", std::nullopt)}, {}},
        {"closed positions are not asked about",
         {},
         {position("p", "x", PaperPosition::Status::closed), position("q", "y", PaperPosition::Status::lost)},
         {}},
        {"log order, then ledger order",
         {row("b"), row("kalshi:KX-1"), row("graded", false), row("b")},
         {position("p", "c"), position("q", "b"), position("r", "a")},
         {"b", "kalshi:KX-1", "c", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaperLedger ledger;
        ledger.positions = c.positions;
        EXPECT_EQ(GradingPass::keys(c.log, ledger), c.keys);
    }
}

TEST(GradingSettlements, OnlyOpenPositionsWithATokenTheWinnersAnswer) {
    PaperLedger ledger;
    ledger.positions = {position("won", "a"),
                        position("unresolved", "b"),
                        position("no token", std::nullopt),
                        position("already closed", "a", PaperPosition::Status::closed),
                        position("lost", "c")};
    // Token b has no entry, which leaves its position open, while c has an entry of false, which
    // settles its position as lost.
    const Winners winners = {{"a", true}, {"c", false}};
    const std::vector<GradingPass::Settlement> expected = {{"won", true}, {"lost", false}};
    EXPECT_EQ(GradingPass::settlements(ledger, winners), expected);
    EXPECT_TRUE(GradingPass::settlements(ledger, {}).empty());
}

TEST(GradingSettlements, OneSentenceForAnyCount) {
    EXPECT_EQ(GradingPass::settledBody(3), "3 positions resolved. See Paper Trading.");
    EXPECT_EQ(GradingPass::settledBody(1), "1 position resolved. See Paper Trading.");
    // Counts from a thousand up are grouped with a comma.
    EXPECT_EQ(GradingPass::settledBody(1200), "1,200 positions resolved. See Paper Trading.");
}

}  // namespace
}  // namespace ondrika
