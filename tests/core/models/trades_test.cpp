#include <gtest/gtest.h>

#include "core/models/trades.h"
#include "core/util/dates.h"

namespace ondrika {
namespace {

PublicTrade makeTrade() {
    PublicTrade trade;
    trade.venue = Venue::polymarket;
    trade.wallet = "0xa";
    trade.side = TradeSide::buy;
    trade.tokenID = "7";
    trade.conditionID = "0xc";
    trade.outcome = "Yes";
    trade.marketTitle = "Will it rain?";
    trade.size = 200;
    trade.price = 0.35;
    trade.timestamp = fromSecondsSinceEpoch(900);
    return trade;
}

TEST(PublicTrade, IdentityAndNotional) {
    struct Case {
        const char* name;
        double seconds;
        std::optional<std::string> hash;
        const char* id;
    };
    const Case cases[] = {
        {"whole seconds keep a fraction", 900, std::nullopt, "0xa-7-900.0"},
        {"quarter second", 900.25, std::nullopt, "0xa-7-900.25"},
        {"a transaction hash wins", 900, "0xhash", "0xhash"},
        {"even an empty one", 900, "", ""},
        {"a recent time", 1765000000, std::nullopt, "0xa-7-1765000000.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublicTrade trade = makeTrade();
        trade.timestamp = fromSecondsSinceEpoch(c.seconds);
        trade.transactionHash = c.hash;
        EXPECT_EQ(trade.id(), c.id);
    }
    EXPECT_DOUBLE_EQ(makeTrade().notional(), 70);
}

TEST(TradeSide, ReadsOnlyTheExactUpperCaseWords) {
    EXPECT_EQ(TradeSideInfo::fromRaw("SELL"), TradeSide::sell);
    EXPECT_EQ(TradeSideInfo::fromRaw("BUY"), TradeSide::buy);
    EXPECT_EQ(TradeSideInfo::fromRaw("Sell"), std::nullopt);
    EXPECT_EQ(TradeSideInfo::fromRaw("sell"), std::nullopt);
}

TEST(WalletRecords, IdsAndLabels) {
    WalletPosition position;
    position.wallet = "0xa";
    position.tokenID = "7";
    EXPECT_EQ(position.id(), "0xa-7");

    TrackedWallet upper{"0xAbC", "0xAbC", {}, false, 25, 0};
    TrackedWallet lower = upper;
    lower.address = "0xabc";
    EXPECT_EQ(upper.id(), "0xabc");
    EXPECT_EQ(upper.id(), lower.id());
    EXPECT_NE(upper, lower);

    EXPECT_EQ(walletLabel("0x12345678"), "0x12345678");
    EXPECT_EQ(walletLabel("0x1234567890abcdef"), "0x1234\u2026cdef");
    // Characters, not bytes: ten accented letters stay whole, and a longer name is cut between them.
    EXPECT_EQ(walletLabel("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
              "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
    EXPECT_EQ(walletLabel("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9abcde\u00e8\u00e8\u00e8\u00e8"),
              "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u2026\u00e8\u00e8\u00e8\u00e8");
}

TEST(TradeRecordsJson, RoundTrip) {
    PublicTrade trade = makeTrade();
    trade.traderName = "whale";
    trade.transactionHash = "0xhash";
    EXPECT_EQ(publicTradeFromJson(JsonDocument(toJson(trade))), trade);

    const WalletPosition position{"0xa", "7", "0xc", "Rain?", std::nullopt, "Yes", 10, 0.4, 0.5, 5, 1, 25};
    EXPECT_EQ(walletPositionFromJson(JsonDocument(toJson(position))), position);

    const LeaderboardEntry entry{3, "0xa", "whale", 1200.5, 99000};
    const Json entryJson = toJson(entry);
    EXPECT_TRUE(entryJson["rank"].is_number_integer());
    EXPECT_EQ(leaderboardEntryFromJson(JsonDocument(entryJson)), entry);
}

TEST(TrackedWalletJson, StoredListIsStrictAndLosesFractions) {
    TrackedWallet wallet{"0xAbC", "0xAbC", *DateParsing::parse("2026-12-03T18:30:00.250Z"), true, 25, 1765000000.5};
    const TrackedWallet back = trackedWalletFromJson(JsonDocument(toJson(wallet)));
    EXPECT_EQ(back.addedAt, DateParsing::parse("2026-12-03T18:30:00Z"));
    EXPECT_DOUBLE_EQ(back.lastSeenTimestamp, 1765000000.5);

    Json list = Json::array({toJson(wallet), toJson(wallet)});
    list[1].erase("paperCopyStake");
    try {
        json::list(JsonDocument(list), trackedWalletFromJson);
        ADD_FAILURE() << "a wallet without its stake must fail the list";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "[1].paperCopyStake");
    }
}

TEST(TradeRecordsJson, WrongRawValuesFail) {
    Json trade = toJson(makeTrade());
    trade["side"] = "Buy";
    EXPECT_THROW(publicTradeFromJson(JsonDocument(trade)), DecodeError);
    trade = toJson(makeTrade());
    trade["venue"] = "Kalshi";
    EXPECT_THROW(publicTradeFromJson(JsonDocument(trade)), DecodeError);
}

}  // namespace
}  // namespace ondrika
