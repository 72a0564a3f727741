#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/storage/local_store.h"
#include "core/trading/paper_ledger.h"
#include "core/util/encoding.h"
#include "support/decode_failure.h"
#include "support/fixtures.h"
#include "support/time_at.h"
#include "ticket_printers.h"

namespace ondrika {
namespace {

using testing::at;
using testing::errorOf;
using Source = PaperPosition::Source;
using PositionStatus = PaperPosition::Status;

constexpr double nanValue = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const TimePoint monday = at("2026-03-02T10:00:00Z");
const TimePoint tuesday = at("2026-03-03T10:00:00Z");
const TimePoint wednesday = at("2026-03-04T10:00:00Z");

PaperPosition buyToken(PaperLedger& ledger, const std::string& token, double price, double stake, TimePoint when) {
    return ledger.buy("polymarket:1", "Will it rain?", "Yes", token, price, stake, Source::manual, std::nullopt, when);
}

TEST(PaperLedger, AFreshLedgerHasAThousandDollarsAndNoHits) {
    const PaperLedger ledger;
    EXPECT_EQ(ledger.startingBalance, 1000);
    EXPECT_EQ(ledger.cash, 1000);
    EXPECT_TRUE(ledger.positions.empty());
    EXPECT_EQ(ledger.equity({}), 1000);
    EXPECT_EQ(ledger.equity({{"tok", 0.9}, {"polymarket:1|Yes", 0.1}}), 1000);
    EXPECT_EQ(ledger.hitRate(), 0);
    EXPECT_TRUE(ledger.settled().empty());
}

TEST(PaperLedger, ABuyOpensAPositionOfStakeOverPriceShares) {
    PaperLedger ledger;
    const PaperPosition position = ledger.buy("polymarket:7", "Will it snow?", "No", std::string("tok-7"), 0.25, 10,
                                              Source::aiPick, std::string("from the report"), monday);
    EXPECT_TRUE(isUUID(position.id));
    EXPECT_EQ(position.marketID, "polymarket:7");
    EXPECT_EQ(position.marketTitle, "Will it snow?");
    EXPECT_EQ(position.outcomeName, "No");
    EXPECT_EQ(position.tokenID, "tok-7");
    EXPECT_EQ(position.shares, 40);
    EXPECT_EQ(position.entryPrice, 0.25);
    EXPECT_EQ(position.cost(), 10);
    EXPECT_EQ(position.openedAt, monday);
    EXPECT_EQ(position.source, Source::aiPick);
    EXPECT_EQ(position.note, "from the report");
    EXPECT_EQ(position.status, PositionStatus::open);
    EXPECT_EQ(position.exitPrice, std::nullopt);
    EXPECT_EQ(position.closedAt, std::nullopt);
    EXPECT_EQ(ledger.cash, 990);
    EXPECT_EQ(ledger.positions, std::vector<PaperPosition>{position});
    // Every buy gets its own id.
    EXPECT_NE(buyToken(ledger, "tok-7", 0.25, 10, monday).id, position.id);

    // A stake up to a billionth above cash still goes through, and spends it all.
    PaperLedger tight;
    tight.cash = 5;
    EXPECT_NO_THROW(buyToken(tight, "t", 0.5, 5 + 1e-9, monday));
    EXPECT_NEAR(tight.cash, 0, 1e-8);
}

// A ledger with some history: two open positions of one token, one of another, a closed and a won one.
PaperLedger sample() {
    PaperLedger ledger;
    buyToken(ledger, "tok-a", 0.5, 10, monday);    // 20 shares
    buyToken(ledger, "tok-a", 0.25, 5, tuesday);   // 20 shares
    buyToken(ledger, "tok-b", 0.4, 8, monday);     // 20 shares
    const std::string closed = buyToken(ledger, "tok-c", 0.5, 5, monday).id;
    ledger.close(closed, 0.6, tuesday);
    const std::string won = buyToken(ledger, "tok-d", 0.2, 2, monday).id;
    ledger.settle(won, true, tuesday);
    return ledger;
}

TEST(PaperLedger, AnOperationThatFailsLeavesTheLedgerExactlyAsItWas) {
    const PaperLedger before = sample();
    const std::string openID = before.positions[0].id;
    const std::string closedID = before.positions[3].id;
    const std::string wonID = before.positions[4].id;
    struct Case {
        const char* name;
        std::function<void(PaperLedger&)> operation;
        PaperError::Kind error;
    };
    const Case cases[] = {
        {"buy at 0", [](PaperLedger& l) { buyToken(l, "t", 0, 10, monday); }, PaperError::Kind::invalidPrice},
        {"buy at 1", [](PaperLedger& l) { buyToken(l, "t", 1, 10, monday); }, PaperError::Kind::invalidPrice},
        {"buy at NaN", [](PaperLedger& l) { buyToken(l, "t", nanValue, 10, monday); }, PaperError::Kind::invalidPrice},
        {"the price is looked at before the stake", [](PaperLedger& l) { buyToken(l, "t", 1.5, 1e9, monday); },
         PaperError::Kind::invalidPrice},
        {"a stake a cent above cash",
         [](PaperLedger& l) { buyToken(l, "t", 0.5, l.cash + 0.01, monday); }, PaperError::Kind::insufficientCash},
        {"a stake of 0", [](PaperLedger& l) { buyToken(l, "t", 0.5, 0, monday); }, PaperError::Kind::insufficientCash},
        {"a negative stake", [](PaperLedger& l) { buyToken(l, "t", 0.5, -5, monday); },
         PaperError::Kind::insufficientCash},
        {"a stake of NaN", [](PaperLedger& l) { buyToken(l, "t", 0.5, nanValue, monday); },
         PaperError::Kind::insufficientCash},
        {"close at NaN", [&](PaperLedger& l) { l.close(openID, nanValue, wednesday); }, PaperError::Kind::invalidPrice},
        {"close at infinity", [&](PaperLedger& l) { l.close(openID, inf, wednesday); }, PaperError::Kind::invalidPrice},
        {"close below 0", [&](PaperLedger& l) { l.close(openID, -0.1, wednesday); }, PaperError::Kind::invalidPrice},
        {"close above 1", [&](PaperLedger& l) { l.close(openID, 1.5, wednesday); }, PaperError::Kind::invalidPrice},
        {"close an unknown id", [](PaperLedger& l) { l.close(makeUUID(), 0.5, wednesday); },
         PaperError::Kind::notFound},
        {"close a closed position", [&](PaperLedger& l) { l.close(closedID, 0.5, wednesday); },
         PaperError::Kind::notFound},
        {"close a won position", [&](PaperLedger& l) { l.close(wonID, 0.5, wednesday); }, PaperError::Kind::notFound},
        {"settle a closed position", [&](PaperLedger& l) { l.settle(closedID, true, wednesday); },
         PaperError::Kind::notFound},
        {"settle a won position again", [&](PaperLedger& l) { l.settle(wonID, true, wednesday); },
         PaperError::Kind::notFound},
        {"sell at exactly 1", [](PaperLedger& l) { l.sell("tok-a", 1, 1, wednesday); }, PaperError::Kind::invalidPrice},
        {"sell at NaN", [](PaperLedger& l) { l.sell("tok-a", 1, nanValue, wednesday); }, PaperError::Kind::invalidPrice},
        {"sell below 0", [](PaperLedger& l) { l.sell("tok-a", 1, -0.01, wednesday); }, PaperError::Kind::invalidPrice},
        {"sell more than held", [](PaperLedger& l) { l.sell("tok-a", 40 + 1e-6, 0.5, wednesday); },
         PaperError::Kind::notFound},
        {"sell a token with no open positions", [](PaperLedger& l) { l.sell("tok-c", 1, 0.5, wednesday); },
         PaperError::Kind::notFound},
        {"sell 0 shares", [](PaperLedger& l) { l.sell("tok-a", 0, 0.5, wednesday); }, PaperError::Kind::notFound},
        {"sell NaN shares", [](PaperLedger& l) { l.sell("tok-a", nanValue, 0.5, wednesday); }, PaperError::Kind::notFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaperLedger ledger = before;
        const auto error = errorOf<PaperError>([&] { c.operation(ledger); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.error);
        EXPECT_EQ(ledger, before);
    }
    EXPECT_STREQ(PaperError(PaperError::Kind::insufficientCash).what(), "Not enough paper cash.");
    EXPECT_STREQ(PaperError(PaperError::Kind::notFound).what(), "Position not found.");
    EXPECT_STREQ(PaperError(PaperError::Kind::invalidPrice).what(), "Price must be between 0 and 1.");
}

TEST(PaperLedger, ClosingAndSettlingMoveCashByTheExitPrice) {
    PaperLedger ledger;
    const std::string a = buyToken(ledger, "a", 0.25, 10, monday).id;  // 40 shares
    const std::string b = buyToken(ledger, "b", 0.5, 10, monday).id;   // 20 shares
    const std::string c = buyToken(ledger, "c", 0.5, 10, monday).id;   // 20 shares
    const std::string d = buyToken(ledger, "d", 0.5, 10, monday).id;   // 20 shares
    ASSERT_EQ(ledger.cash, 960);

    ledger.settle(a, true, tuesday);
    EXPECT_EQ(ledger.cash, 1000);  // 40 shares pay a dollar each
    EXPECT_EQ(ledger.positions[0].status, PositionStatus::won);
    EXPECT_EQ(ledger.positions[0].exitPrice, 1);
    EXPECT_EQ(ledger.positions[0].closedAt, tuesday);

    ledger.settle(b, false, tuesday);
    EXPECT_EQ(ledger.cash, 1000);
    EXPECT_EQ(ledger.positions[1].status, PositionStatus::lost);
    EXPECT_EQ(ledger.positions[1].exitPrice, 0);

    ledger.close(c, 0.7, wednesday);
    EXPECT_DOUBLE_EQ(ledger.cash, 1014);
    EXPECT_EQ(ledger.positions[2].status, PositionStatus::closed);
    EXPECT_EQ(ledger.positions[2].exitPrice, 0.7);
    EXPECT_EQ(ledger.positions[2].closedAt, wednesday);

    // Both ends of the price range are real exits.
    ledger.close(d, 0, wednesday);
    EXPECT_DOUBLE_EQ(ledger.cash, 1014);

    EXPECT_EQ(ledger.settled(), (std::vector<PaperPosition>{ledger.positions[0], ledger.positions[1]}));
    EXPECT_EQ(ledger.hitRate(), 0.5);
}

TEST(PaperLedger, SellsOldestFirstAndSplitsThePositionThatStaysOpen) {
    PaperLedger ledger;
    // The newer position is first in the list: the order of selling is by opening time.
    const PaperPosition newer = buyToken(ledger, "tok", 0.5, 5, tuesday);  // 10 shares
    const PaperPosition older = buyToken(ledger, "tok", 0.5, 2.5, monday); // 5 shares
    buyToken(ledger, "other", 0.5, 5, monday);
    const double cash = ledger.cash;

    EXPECT_DOUBLE_EQ(ledger.sell("tok", 7, 0.5, wednesday), 3.5);
    EXPECT_DOUBLE_EQ(ledger.cash, cash + 3.5);
    ASSERT_EQ(ledger.positions.size(), 4u);
    // The older one is closed whole.
    EXPECT_EQ(ledger.positions[1].id, older.id);
    EXPECT_EQ(ledger.positions[1].status, PositionStatus::closed);
    EXPECT_EQ(ledger.positions[1].shares, 5);
    EXPECT_EQ(ledger.positions[1].exitPrice, 0.5);
    EXPECT_EQ(ledger.positions[1].closedAt, wednesday);
    // The newer one stays open with 8 shares, and a closed copy of 2 shares is appended.
    EXPECT_EQ(ledger.positions[0].id, newer.id);
    EXPECT_EQ(ledger.positions[0].status, PositionStatus::open);
    EXPECT_DOUBLE_EQ(ledger.positions[0].shares, 8);
    PaperPosition sold = newer;
    sold.id = ledger.positions[3].id;
    sold.shares = 2;
    sold.status = PositionStatus::closed;
    sold.exitPrice = 0.5;
    sold.closedAt = wednesday;
    EXPECT_NE(sold.id, newer.id);
    EXPECT_EQ(ledger.positions[3], sold);
    EXPECT_DOUBLE_EQ(ledger.held("tok"), 8);
    EXPECT_DOUBLE_EQ(ledger.held("other"), 10);
    EXPECT_EQ(ledger.held("none"), 0);
}

TEST(PaperLedger, ASellThatWouldLeaveDustClosesThePositionWhole) {
    struct Case {
        const char* name;
        double sold;
        double credited;
        std::size_t positions;
    };
    const Case cases[] = {
        {"4.995 of 5 shares", 4.995, 2.5, 1},
        {"4.99 of 5 shares leaves a hundredth open", 4.99, 2.495, 2},
        {"a billionth more than held", 5 + 1e-10, 2.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaperLedger ledger;
        buyToken(ledger, "tok", 0.5, 2.5, monday);  // 5 shares
        const double cash = ledger.cash;
        EXPECT_DOUBLE_EQ(ledger.sell("tok", c.sold, 0.5, tuesday), c.credited);
        EXPECT_DOUBLE_EQ(ledger.cash, cash + c.credited);
        EXPECT_EQ(ledger.positions.size(), c.positions);
        EXPECT_EQ(ledger.positions[0].status, c.positions == 1 ? PositionStatus::closed : PositionStatus::open);
    }

    // Positions opened at the same moment go in list order; a net price of 0 is a sale for nothing.
    PaperLedger ledger;
    const std::string first = buyToken(ledger, "tok", 0.5, 2.5, monday).id;
    buyToken(ledger, "tok", 0.5, 2.5, monday);
    EXPECT_EQ(ledger.sell("tok", 5, 0, tuesday), 0);
    EXPECT_EQ(ledger.positions[0].id, first);
    EXPECT_EQ(ledger.positions[0].status, PositionStatus::closed);
    EXPECT_EQ(ledger.positions[1].status, PositionStatus::open);
    EXPECT_EQ(ledger.cash, 995);
    // Positions without a token id never match a sale.
    ledger.buy("polymarket:2", "Q", "Yes", std::nullopt, 0.5, 5, Source::manual, std::nullopt, monday);
    EXPECT_EQ(errorOf<PaperError>([&] { ledger.sell("", 1, 0.5, tuesday); })->kind(), PaperError::Kind::notFound);
}

TEST(PaperLedger, EquityPricesOpenPositionsByKeyAndFallsBackToTheEntryPrice) {
    PaperLedger ledger = sample();  // open: tok-a 20 @0.5, tok-a 20 @0.25, tok-b 20 @0.4
    ledger.buy("kalshi:X", "Q", "No", std::nullopt, 0.5, 10, Source::copyTrade, std::nullopt, monday);  // 20 shares
    const double cash = ledger.cash;
    EXPECT_EQ(ledger.positions.back().key(), "kalshi:X|No");
    EXPECT_EQ(ledger.positions[0].key(), "tok-a");

    EXPECT_DOUBLE_EQ(ledger.equity({}), cash + 10 + 5 + 8 + 10);
    EXPECT_DOUBLE_EQ(ledger.equity({{"tok-a", 0.6}, {"kalshi:X|No", 0.1}, {"tok-c", 0.9}, {"tok-d", 0.0}}),
                     cash + 40 * 0.6 + 8 + 2);

    // What each position is worth at a price, by its state.
    const PaperPosition& open = ledger.positions[0];
    EXPECT_DOUBLE_EQ(open.value(0.6), 12);
    EXPECT_DOUBLE_EQ(ledger.positions[3].value(0.99), 10 * 0.6);  // closed at 0.6
    EXPECT_DOUBLE_EQ(ledger.positions[4].value(0.0), 10);         // won: a dollar a share
    PaperPosition lost = open;
    lost.status = PositionStatus::lost;
    EXPECT_EQ(lost.value(0.9), 0);
    PaperPosition closedWithoutPrice = open;
    closedWithoutPrice.status = PositionStatus::closed;
    EXPECT_EQ(closedWithoutPrice.value(0.9), 0);
}

TEST(PaperLedger, TheDocumentRoundTripsWithOptionalKeysLeftOut) {
    PaperLedger ledger = sample();
    ledger.buy("polymarket:9", "Q", "No", std::nullopt, 0.5, 1, Source::copyTrade, std::string("copied"), monday);
    const Json json = toJson(ledger);
    EXPECT_EQ(paperLedgerFromJson(JsonDocument(json)), ledger);

    const Json open = json["positions"][0];
    EXPECT_FALSE(open.contains("note"));
    EXPECT_FALSE(open.contains("exitPrice"));
    EXPECT_FALSE(open.contains("closedAt"));
    EXPECT_EQ(open["source"], "manual");
    EXPECT_EQ(open["status"], "open");
    EXPECT_EQ(open["openedAt"], "2026-03-02T10:00:00Z");
    EXPECT_EQ(json["positions"][3]["status"], "closed");
    EXPECT_EQ(json["positions"][4]["status"], "won");
    EXPECT_EQ(json["positions"][5]["source"], "copyTrade");
    EXPECT_FALSE(json["positions"][5].contains("tokenID"));
    EXPECT_EQ(json["startingBalance"], 1000);
}

TEST(PaperLedger, AnUnreadableDocumentLoadsAsAFreshLedgerMarkedDamaged) {
    const Json good = toJson(sample());
    const auto withPosition = [&](const char* key, const Json& value) {
        Json json = good;
        json["positions"][0][key] = value;
        return json.dump();
    };
    const auto without = [&](const char* key) {
        Json json = good;
        json["positions"][0].erase(key);
        return json.dump();
    };
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"broken JSON", good.dump().substr(0, 40)},
        {"a source word outside the set", withPosition("source", "friend")},
        {"a status word outside the set", withPosition("status", "pending")},
        {"a status in another case", withPosition("status", "Open")},
        {"an id that is not a UUID", withPosition("id", "42")},
        {"a required key missing", without("entryPrice")},
        {"a share count as text", withPosition("shares", "20")},
        {"no positions", R"({"startingBalance":1000,"cash":1000})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        LocalStore store(folder.path());
        testing::writeFile(store.fileFor(PaperLedger::storeKey), c.text);
        const Loaded<PaperLedger> loaded = PaperLedger::load(store);
        EXPECT_TRUE(loaded.damaged());
        EXPECT_EQ(loaded.value, PaperLedger());
        // Saving the fresh ledger keeps the damaged file aside.
        loaded.value->save(store);
        EXPECT_EQ(testing::namesIn(folder.path()).size(), 2u);
        EXPECT_EQ(PaperLedger::load(store).value, PaperLedger());
    }

    // Decoding names the key that failed.
    Json bad = good;
    bad["positions"][1]["source"] = "friend";
    const auto failure = testing::decodeFailure([&] { paperLedgerFromJson(JsonDocument(bad)); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path(), "positions[1].source");
}

TEST(PaperLedger, SavesAndLoadsThroughTheStore) {
    testing::TempDir folder;
    LocalStore store(folder.path());
    const Loaded<PaperLedger> absent = PaperLedger::load(store);
    EXPECT_EQ(absent.state, DocumentState::absent);
    EXPECT_EQ(absent.value, PaperLedger());

    PaperLedger ledger = sample();
    // A refused close leaves nothing unsavable behind.
    EXPECT_THROW(ledger.close(ledger.positions[0].id, nanValue, wednesday), PaperError);
    ledger.save(store);
    const Loaded<PaperLedger> loaded = PaperLedger::load(store);
    EXPECT_EQ(loaded.state, DocumentState::present);
    EXPECT_EQ(loaded.value, ledger);
}

}  // namespace
}  // namespace ondrika
