// The fake world that `make demo` runs against: its markets can be traded, as the venue's can.
#include <gtest/gtest.h>

#include "core/trading/polymarket_trader.h"
#include "core/venues/polymarket_client.h"
#include "support/fake_world.h"

namespace ondrika {
namespace {

TEST(WorldBooks, EveryOutcomeOfTheSampleMarketsHasABookThatAddsUpToADollar) {
    testing::FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", std::chrono::system_clock::now()};
    const Endpoints endpoints = world.endpoints();
    const PolymarketClient client(world.http(), endpoints);
    const auto markets = client.markets(20, 0, PolymarketClient::MarketOrder::volume24h);
    ASSERT_FALSE(markets.empty());
    for (const Market& market : markets) {
        SCOPED_TRACE(market.question);
        ASSERT_EQ(market.outcomes.size(), 2u);
        std::vector<BookInfo> books;
        for (const auto& outcome : market.outcomes) {
            ASSERT_TRUE(outcome.tokenID);
            // Shaped like the venue's ids, so that the order-book reads are not refused.
            EXPECT_TRUE(PolymarketTrader::isTokenID(*outcome.tokenID)) << *outcome.tokenID;
            books.push_back(PolymarketTrader::book(*outcome.tokenID, world.http(), endpoints));
        }
        for (std::size_t side = 0; side < 2; ++side) {
            ASSERT_TRUE(books[side].bestBid && books[side].bestAsk);
            EXPECT_LT(*books[side].bestBid, *books[side].bestAsk);
            // The book sits at the market's own price.
            EXPECT_NEAR((*books[side].bestBid + *books[side].bestAsk) / 2, market.outcomes[side].price, 0.02);
        }
        // Buying both sides costs a little more than a dollar, selling both brings a little less.
        EXPECT_NEAR(*books[0].bestAsk + *books[1].bestAsk, 1.0, 0.03);
        EXPECT_GE(*books[0].bestAsk + *books[1].bestAsk, 1.0);
        EXPECT_NEAR(*books[0].bestBid + *books[1].bestBid, 1.0, 0.03);
        EXPECT_LE(*books[0].bestBid + *books[1].bestBid, 1.0);
    }
}

}  // namespace
}  // namespace ondrika
