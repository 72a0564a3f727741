#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/whales/whale_tracker.h"
#include "support/fake_polymarket.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::fakeMarket;
using testing::FakePolymarket;
using testing::FakeReply;

PublicTrade trade(const std::string& wallet, TradeSide side, const std::string& token, double size, double price,
                  double seconds, const std::string& hash = "") {
    PublicTrade result;
    result.wallet = wallet;
    result.side = side;
    result.tokenID = token;
    result.outcome = "Yes";
    result.size = size;
    result.price = price;
    result.timestamp = fromSecondsSinceEpoch(seconds);
    if (!hash.empty()) result.transactionHash = hash;
    return result;
}

TEST(WhaleWindow, SettlementPricesStayOut) {
    struct Case {
        double price;
        bool kept;
    };
    const Case cases[] = {{0.05, false}, {0.051, true}, {0.5, true}, {0.949, true}, {0.95, false}, {0, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        const auto window = WhaleTracker::window({trade("0xa", TradeSide::buy, "t", 10, c.price, 100)}, 10);
        EXPECT_EQ(window.trades.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(window.settlementTrades, c.kept ? 0 : 1);
        EXPECT_EQ(window.fetched, 1);
        EXPECT_EQ(window.since, fromSecondsSinceEpoch(100));
    }
}

TEST(WhaleWindow, FillsOfOneOrderMerge) {
    const auto window = WhaleTracker::window(
        {trade("0xABC", TradeSide::buy, "t", 300, 0.60, 1030, "0xsecond"), trade("0xabc", TradeSide::buy, "t", 100, 0.40, 1000, "0xfirst"),
         trade("0xdef", TradeSide::buy, "t", 50, 0.97, 900)},
        500);
    ASSERT_EQ(window.trades.size(), 1u);
    const auto& merged = window.trades.front();
    EXPECT_EQ(merged.size, 400);
    EXPECT_NEAR(merged.price, 0.55, 1e-12);
    EXPECT_EQ(merged.timestamp, fromSecondsSinceEpoch(1030));
    EXPECT_EQ(merged.transactionHash, "0xfirst");
    EXPECT_EQ(merged.wallet, "0xabc");
    EXPECT_EQ(window.fetched, 3);
    EXPECT_EQ(window.settlementTrades, 2);  // one at a settlement price, one folded fill
    EXPECT_EQ(window.since, fromSecondsSinceEpoch(900));
    EXPECT_FALSE(window.capped);
}

TEST(WhaleWindow, MergeRules) {
    struct Case {
        const char* name;
        std::vector<PublicTrade> trades;
        std::vector<double> sizes;  // merged, oldest first
    };
    const Case cases[] = {
        {"a chain of fills each within the gap", {trade("0xa", TradeSide::buy, "t", 1, 0.5, 0), trade("0xa", TradeSide::buy, "t", 2, 0.5, 50),
                                                   trade("0xa", TradeSide::buy, "t", 4, 0.5, 100)}, {7}},
        {"61 seconds starts a new trade that later fills join",
         {trade("0xa", TradeSide::buy, "t", 1, 0.5, 0), trade("0xa", TradeSide::buy, "t", 2, 0.5, 61),
          trade("0xa", TradeSide::buy, "t", 4, 0.5, 100)}, {1, 6}},
        {"exactly 60 seconds still joins", {trade("0xa", TradeSide::buy, "t", 1, 0.5, 0), trade("0xa", TradeSide::buy, "t", 2, 0.5, 60)}, {3}},
        {"a buy and a sell in the same second stay apart",
         {trade("0xa", TradeSide::buy, "t", 1, 0.5, 10), trade("0xa", TradeSide::sell, "t", 2, 0.5, 10)}, {1, 2}},
        {"other tokens stay apart", {trade("0xa", TradeSide::buy, "t1", 1, 0.5, 10), trade("0xa", TradeSide::buy, "t2", 2, 0.5, 10)}, {1, 2}},
        {"other wallets stay apart", {trade("0xa", TradeSide::buy, "t", 1, 0.5, 10), trade("0xb", TradeSide::buy, "t", 2, 0.5, 10)}, {1, 2}},
        {"input order does not matter", {trade("0xa", TradeSide::buy, "t", 4, 0.5, 50), trade("0xa", TradeSide::buy, "t", 1, 0.5, 0)}, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> sizes;
        for (const auto& merged : WhaleTracker::mergeFills(c.trades, 60)) sizes.push_back(merged.size);
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST(WhaleWindow, ZeroSizedFillsKeepTheirPrice) {
    const auto merged = WhaleTracker::mergeFills(
        {trade("0xa", TradeSide::buy, "t", 0, 0.3, 0), trade("0xa", TradeSide::buy, "t", 0, 0.7, 10)}, 60);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].price, 0.3);
}

TEST(WhaleWindow, NewestFirstAndCapped) {
    const auto window = WhaleTracker::window({trade("0xa", TradeSide::buy, "t1", 1, 0.5, 100), trade("0xb", TradeSide::buy, "t2", 1, 0.5, 300),
                                              trade("0xc", TradeSide::buy, "t3", 1, 0.5, 200)},
                                             3);
    std::vector<std::string> wallets;
    for (const auto& item : window.trades) wallets.push_back(item.wallet);
    EXPECT_EQ(wallets, (std::vector<std::string>{"0xb", "0xc", "0xa"}));
    EXPECT_TRUE(window.capped);

    const WhaleTracker::FeedWindow empty = WhaleTracker::window(std::vector<PublicTrade>{}, 500);
    EXPECT_EQ(empty, WhaleTracker::FeedWindow{});

    std::vector<PublicTrade> many(500, trade("0xa", TradeSide::buy, "t", 1, 0.99, 5));
    EXPECT_TRUE(WhaleTracker::window(many, 500).capped);
    EXPECT_TRUE(WhaleTracker::window(many, 1000).capped);  // the feed never returns more than 500
    EXPECT_FALSE(WhaleTracker::window(std::vector<PublicTrade>(199, many[0]), 200).capped);
    EXPECT_TRUE(WhaleTracker::window(std::vector<PublicTrade>(200, many[0]), 200).capped);
}

TEST(WhaleWindow, FeedReadsTheCashFilteredTradesOnce) {
    FakePolymarket venue;
    venue.server().enqueue("/v2/trades", FakeReply::json(testing::fixtureText("polymarket/trades.json")));
    const WhaleTracker tracker(venue.client());
    const auto window = tracker.window(1000, 500);

    const auto requests = venue.server().requests("/v2/trades");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, (std::vector<std::pair<std::string, std::string>>{
                                     {"filterAmount", "1000"}, {"filterType", "CASH"}, {"limit", "500"}}));
    EXPECT_EQ(window.fetched, 4);
    ASSERT_EQ(window.trades.size(), 2u);  // two fills merged, one at 0.97 left out
    EXPECT_EQ(window.trades[0].size, 4000);
    EXPECT_EQ(window.trades[0].traderName, "Bright-Heron");  // the first fill's, which had an empty name
    EXPECT_EQ(window.trades[1].marketTitle, "Will Bitcoin hit $100k by March 31?");
    EXPECT_FALSE(window.capped);
}

std::string marketsReply(const std::vector<Json>& markets) { return Json(markets).dump(); }

TEST(WhaleOutcomesNow, ParsingPairsPricesWithTokens) {
    struct Case {
        const char* name;
        std::string data;
        std::map<std::string, WhaleTracker::OutcomeNow> result;
    };
    const Case cases[] = {
        {"a settled closed market", marketsReply({fakeMarket("1", "Q", {"Yes", "No"}, {"1", "0"}, {"a", "b"}, true)}),
         {{"a", {1, true}}, {"b", {0, true}}}},
        {"a closed market at even prices is not settled", marketsReply({fakeMarket("1", "Q", {"Yes", "No"}, {"0.5", "0.5"}, {"a", "b"}, true)}),
         {{"a", {0.5, false}}, {"b", {0.5, false}}}},
        {"an open market never is", marketsReply({fakeMarket("1", "Q", {"Yes", "No"}, {"1", "0"}, {"a", "b"}, false)}),
         {{"a", {1, false}}, {"b", {0, false}}}},
        {"two winners is not settled", marketsReply({fakeMarket("1", "Q", {"A", "B"}, {"1", "1"}, {"a", "b"}, true)}),
         {{"a", {1, false}}, {"b", {1, false}}}},
        {"prices and tokens that do not pair are skipped", marketsReply({fakeMarket("1", "Q", {"Yes", "No"}, {"1"}, {"a", "b"}, true)}), {}},
        {"an unreadable price drops out before pairing", marketsReply({fakeMarket("1", "Q", {"Yes", "No"}, {"x", "0.4"}, {"a"}, false)}),
         {{"a", {0.4, false}}}},
        {"a later market overwrites", marketsReply({fakeMarket("1", "Q", {"Yes"}, {"0.2"}, {"a"}), fakeMarket("2", "Q", {"Yes"}, {"0.3"}, {"a"})}),
         {{"a", {0.3, false}}}},
        {"not JSON", "<html>", {}},
        {"not a list", R"({"a": 1})", {}},
        {"a list with something else than objects", R"([{"outcomePrices":"[\"1\"]","clobTokenIds":"[\"a\"]"}, 5])", {}},
        {"closed written as text is not closed", R"([{"closed":"true","outcomePrices":"[\"1\",\"0\"]","clobTokenIds":"[\"a\",\"b\"]"}])",
         {{"a", {1, false}}, {"b", {0, false}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhaleTracker::parseOutcomesNow(c.data), c.result);
    }
}

TEST(WhaleOutcomesNow, FortyFiveIdsGoInThreeChunksOpenThenClosed) {
    FakePolymarket venue;
    std::vector<std::string> ids;
    std::vector<Json> markets;
    for (int i = 0; i < 45; ++i) {
        const std::string id = "tok" + std::to_string(i);
        ids.push_back(id);
        markets.push_back(fakeMarket(std::to_string(i), "Q", {"Yes"}, {"0.25"}, {id}));
    }
    // tok0 is in an open and a closed market: the open one's answer comes first and wins.
    markets.push_back(fakeMarket("99", "Q", {"Yes"}, {"1"}, {"tok0"}, true));
    venue.setMarkets(markets);
    ids.push_back("tok3");  // a duplicate
    ids.push_back("");      // an empty id

    const auto now = WhaleTracker(venue.client()).outcomesNow(ids);
    EXPECT_EQ(now.size(), 45u);
    EXPECT_EQ(now.at("tok0"), (WhaleTracker::OutcomeNow{0.25, false}));

    const auto requests = venue.server().requests("/markets");
    ASSERT_EQ(requests.size(), 6u);
    std::vector<std::size_t> chunkSizes;
    std::set<std::string> asked;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].queryValue("closed"), i % 2 == 0 ? "false" : "true");
        EXPECT_EQ(requests[i].queryValue("limit"), "100");
        // In this order: "closed", "limit", then the ids.
        ASSERT_GE(requests[i].query.size(), 3u);
        EXPECT_EQ(requests[i].query[0].first, "closed");
        EXPECT_EQ(requests[i].query[1].first, "limit");
        for (std::size_t item = 2; item < requests[i].query.size(); ++item) {
            EXPECT_EQ(requests[i].query[item].first, "clob_token_ids");
        }
        const auto tokens = requests[i].queryValues("clob_token_ids");
        chunkSizes.push_back(tokens.size());
        asked.insert(tokens.begin(), tokens.end());
        EXPECT_EQ(requests[i].query.size(), tokens.size() + 2);
    }
    EXPECT_EQ(chunkSizes, (std::vector<std::size_t>{20, 20, 20, 20, 5, 5}));
    EXPECT_EQ(asked.size(), 45u);
    EXPECT_EQ(asked.count(""), 0u);
    EXPECT_EQ(venue.server().peakConcurrency(), 1);
}

TEST(WhaleOutcomesNow, TokenIdsTravelEncodedAndFailedRequestsAreSkipped) {
    FakePolymarket venue;
    const std::string odd = "a&closed=true#frag b/é";
    venue.setMarkets({fakeMarket("1", "Q", {"Yes"}, {"0.4"}, {odd}), fakeMarket("2", "Q", {"Yes"}, {"1"}, {"plain"}, true)});
    // The first request (open markets) fails outright; the closed one still runs.
    venue.server().enqueue("/markets", FakeReply::json("{}", 404));

    const auto now = WhaleTracker(venue.client()).outcomesNow({odd, "plain"});
    EXPECT_EQ(now, (std::map<std::string, WhaleTracker::OutcomeNow>{{"plain", {1, true}}}));
    const auto requests = venue.server().requests("/markets");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].queryValues("clob_token_ids"), (std::vector<std::string>{odd, "plain"}));
    EXPECT_EQ(requests[0].queryValues("closed"), (std::vector<std::string>{"false"}));

    venue.server().resetRecords();
    EXPECT_EQ(WhaleTracker(venue.client()).outcomesNow({odd}).at(odd), (WhaleTracker::OutcomeNow{0.4, false}));
}

TEST(WhaleOutcomesNow, CancellationIsNotSwallowed) {
    FakePolymarket venue;
    CancelToken cancel;
    cancel.cancel();
    EXPECT_THROW(WhaleTracker(venue.client()).outcomesNow({"a"}, cancel), Cancelled);
    EXPECT_TRUE(WhaleTracker(venue.client()).outcomesNow({}).empty());
}

TEST(WhaleLeaders, PlausibleLeadersAndNames) {
    const std::vector<LeaderboardEntry> rows = {
        {1, "0xa", "a", 100, 1000}, {2, "0xb", "b", 100, 0}, {3, "0xc", "c", 2000, 1000}, {4, "0xd", "d", 1000, 1000}, {5, "0xe", "e", -50, 10}};
    std::vector<std::int64_t> kept;
    for (const auto& row : WhaleTracker::plausibleLeaders(rows)) kept.push_back(row.rank);
    EXPECT_EQ(kept, (std::vector<std::int64_t>{1, 4, 5}));

    const std::string wallet = "0x56687bf447db6ffa42ffe2204a05edaa20f55839";
    struct Case {
        const char* name;
        std::optional<std::string> trader;
        std::string wallet;
        std::string shown;
    };
    const Case cases[] = {
        {"a real name, trimmed", std::string("  whale-one \n"), wallet, "whale-one"},
        {"no name", std::nullopt, wallet, "0x5668…5839"},
        {"a blank name", std::string("   "), wallet, "0x5668…5839"},
        {"the wallet's start and a number", std::string("0x56687bf4-1712345678"), wallet, "0x5668…5839"},
        {"the wallet's start in capitals", std::string("0X56687BF4"), wallet, "0x5668…5839"},
        {"another bare address", std::string("0x1111111111222222222233333333334444444444-7"), wallet, "0x5668…5839"},
        {"a short wallet is shown whole", std::nullopt, "0x12345678", "0x12345678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhaleTracker::displayName(c.trader, c.wallet), c.shown);
    }
}

TEST(WhaleFlow, NetFlowTowardTheLeadOutcome) {
    auto yes = trade("0xa", TradeSide::buy, "t1", 1000, 0.30, 1);
    auto no = trade("0xb", TradeSide::buy, "t2", 500, 0.70, 2);
    no.outcome = "No";
    auto soldNo = no;
    soldNo.side = TradeSide::sell;
    auto soldYes = yes;
    soldYes.side = TradeSide::sell;
    struct Case {
        const char* name;
        std::vector<PublicTrade> trades;
        std::optional<std::string> lead;
        double flow;
    };
    const Case cases[] = {
        {"buys of both sides", {yes, no}, std::string("yes"), 300 - 350},
        {"no lead outcome", {yes, no}, std::nullopt, 0},
        {"selling the other side pushes toward the lead", {soldNo}, std::string("Yes"), 350},
        {"selling the lead pushes away", {soldYes}, std::string("YES"), -300},
        {"nothing traded", {}, std::string("Yes"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(WhaleTracker::netFlow(c.trades, c.lead), c.flow, 1e-9);
    }
}

TEST(WhaleFlow, TheFlowOfAFeedWithAbsurdTradesStaysFinite) {
    // Decoding drops the trade at a price of 1e300 (its notional alone is past any double); the
    // two huge but real buys add up past the largest double, where the flow stops.
    FakePolymarket venue;
    venue.setTrades({testing::fakeTrade("0xa", "BUY", "t", 10, 1e300, 100), testing::fakeTrade("0xb", "BUY", "t", 1e308, 0.9, 200),
                     testing::fakeTrade("0xc", "BUY", "t", 1e308, 0.9, 300), testing::fakeTrade("0xd", "BUY", "t", 100, 0.5, 400)});
    const auto trades = venue.client().trades(100, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(trades.size(), 3u);
    const double flow = WhaleTracker::netFlow(trades, std::string("Yes"));
    EXPECT_TRUE(std::isfinite(flow));
    EXPECT_EQ(flow, std::numeric_limits<double>::max());

    auto sold = trades;
    for (auto& trade : sold) trade.side = TradeSide::sell;
    EXPECT_EQ(WhaleTracker::netFlow(sold, std::string("Yes")), -std::numeric_limits<double>::max());

    auto absurd = trade("0xe", TradeSide::buy, "t", 1e300, 1e300, 1);
    EXPECT_EQ(WhaleTracker::netFlow({absurd, trade("0xf", TradeSide::buy, "t", 100, 0.5, 2)}, std::string("Yes")), 50)
        << "a trade of no finite value handed in directly counts for nothing";
}

TEST(WhaleFlow, AlreadyLost) {
    const auto bought = trade("0xa", TradeSide::buy, "t", 1, 0.5, 1);
    EXPECT_FALSE(WhaleTracker::alreadyLost(bought, std::nullopt));
    EXPECT_TRUE(WhaleTracker::alreadyLost(bought, WhaleTracker::OutcomeNow{0.01, false}));
    EXPECT_TRUE(WhaleTracker::alreadyLost(bought, WhaleTracker::OutcomeNow{0.99, false}));
    EXPECT_FALSE(WhaleTracker::alreadyLost(bought, WhaleTracker::OutcomeNow{0.5, true}));
}

TEST(WhaleWallets, NewTradesAreThoseAfterTheLastSeen) {
    FakePolymarket venue;
    venue.setTrades({testing::fakeTrade("0xAbC", "BUY", "t", 10, 0.5, 300), testing::fakeTrade("0xabc", "SELL", "t", 10, 0.5, 100),
                     testing::fakeTrade("0xabc", "BUY", "t", 10, 0.5, 200), testing::fakeTrade("0xother", "BUY", "t", 10, 0.5, 400)});
    TrackedWallet wallet;
    wallet.address = "0xABC";
    wallet.lastSeenTimestamp = 100;
    const auto fresh = WhaleTracker(venue.client()).newTrades(wallet);
    std::vector<double> times;
    for (const auto& item : fresh) times.push_back(secondsSinceEpoch(item.timestamp));
    EXPECT_EQ(times, (std::vector<double>{200, 300}));
    const auto requests = venue.server().requests("/v2/trades");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, (std::vector<std::pair<std::string, std::string>>{{"limit", "50"}, {"user", "0xABC"}}));
}

TEST(WhaleWallets, ProfileSumsOpenPositions) {
    FakePolymarket venue;
    auto position = [](double value, double pnl) {
        return Json{{"proxy_wallet", "0xw"}, {"token_id", "t"}, {"condition_id", "c"}, {"current_value", value}, {"total_pnl", pnl}};
    };
    venue.setPositions({position(100, 10), position(50, -5), position(25, 0)});
    const WhaleTracker tracker(venue.client());
    const auto profile = tracker.profile("0xw");
    EXPECT_EQ(profile.openPositions, 3);
    EXPECT_EQ(profile.openValue, 175);
    EXPECT_EQ(profile.unrealizedPnL, 5);
    EXPECT_NEAR(profile.winningShare, 1.0 / 3, 1e-12);
    EXPECT_EQ(venue.server().requests("/v2/positions")[0].queryValue("limit"), "200");
    EXPECT_EQ(tracker.profile("0xnobody"), WhaleTracker::WalletProfile{});
}

TEST(WhaleWallets, FeedErrorsReachTheCaller) {
    FakePolymarket venue;
    venue.server().enqueue("/v2/trades", FakeReply::json(R"({"error":"bad"})", 400));
    EXPECT_THROW(WhaleTracker(venue.client()).window(1000, 500), HTTPError);
    venue.server().enqueue("/v2/positions", FakeReply::json(R"({"positions":[]})"));
    EXPECT_THROW(WhaleTracker(venue.client()).profile("0xw"), DecodeError);
}

}  // namespace
}  // namespace ondrika
