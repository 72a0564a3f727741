#include "core/facts/market_facts_gatherer.h"

#include <gtest/gtest.h>

namespace ondrika {
namespace {

using Coin = MarketFactsGatherer::Coin;

Market market(const std::string& question, std::optional<std::string> groupLabel = std::nullopt) {
    Market m;
    m.question = question;
    m.groupLabel = std::move(groupLabel);
    return m;
}

TEST(MarketFactsGathererCoin, FindsTheFirstCoinOfTheTableWithTheLinesOfTheWording) {
    struct Case {
        const char* name;
        Market market;
        std::optional<Coin> expected;
    };
    const Case cases[] = {
        {"no coin", market("Will the Fed cut rates?"), std::nullopt},
        {"the ticker and a line; the day and the year are no lines",
         market("Will BTC reach $150,000 by December 31, 2026?"), Coin{"BTC", "Bitcoin", 150000, {150000}}},
        {"a day above the line is no strike", market("Will XRP reach $3 by June 30?"), Coin{"XRP", "XRP", 3, {3}}},
        {"a day written before its month", market("Will ETH hit $5,000 by the 15th of March?"),
         Coin{"ETH", "Ethereum", 5000, {5000}}},
        {"a day range", market("Will SOL close above $180 on Mar 3-5?"), Coin{"SOL", "Solana", 180, {180}}},
        {"only a day: no line, so none", market("Bitcoin ETF approved by January 10?"), std::nullopt},
        {"a number that is no day stays", market("Will Bitcoin dip to 30 thousand?"),
         Coin{"BTC", "Bitcoin", 30000, {30000}}},
        {"up or down without a number", market("Bitcoin up or down today?"), Coin{"BTC", "Bitcoin", std::nullopt, {}}},
        {"a coin without a line and not up or down", market("Will an Ethereum ETF be approved?"), std::nullopt},
        {"Bitcoin comes first in the table", market("Will Ethereum flip Bitcoin above $5k?"),
         Coin{"BTC", "Bitcoin", 5000, {5000}}},
        {"the group label is read too", market("Solana price on Friday?", "↑ 250"),
         Coin{"SOL", "Solana", 250, {250}}},
        {"XRP is found by its ticker", market("Will XRP close under $2?"), Coin{"XRP", "XRP", 2, {2}}},
        {"Dogecoin in words, a scale word", market("Dogecoin to 1 billion market cap?"),
         Coin{"DOGE", "Dogecoin", 1e9, {1e9}}},
        {"a year with a fraction stays, tiny amounts go", market("Will ETH be at 2050.5 or 0.005?"),
         Coin{"ETH", "Ethereum", 2050.5, {2050.5}}},
        {"only a year: no line, so none", market("Will Bitcoin be legal tender in 2027?"), std::nullopt},
        {"empty", market(""), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarketFactsGatherer::coin(c.market), c.expected);
    }
}

}  // namespace
}  // namespace ondrika
