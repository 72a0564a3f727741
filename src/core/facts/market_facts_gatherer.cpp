#include "core/facts/market_facts_gatherer.h"

#include <algorithm>

#include "core/matching/market_matcher.h"

namespace ondrika {
namespace {

struct CoinRow {
    const char* word;  // as the matcher's words write it (it maps "btc" to "bitcoin", and so on)
    const char* symbol;
    const char* name;
};

// Searched in this order: a question naming two coins is about the first one found here.
constexpr CoinRow kCoins[] = {
    {"bitcoin", "BTC", "Bitcoin"},
    {"ethereum", "ETH", "Ethereum"},
    {"solana", "SOL", "Solana"},
    {"ripple", "XRP", "XRP"},
    {"dogecoin", "DOGE", "Dogecoin"},
};

}  // namespace

std::optional<MarketFactsGatherer::Coin> MarketFactsGatherer::coin(const Market& market) {
    const std::string text = market.question + " " + market.groupLabel.value_or("");
    const auto words = MarketMatcher::tokens(text);
    if (words.empty()) return std::nullopt;
    const auto row = std::find_if(std::begin(kCoins), std::end(kCoins),
                                  [&](const CoinRow& coin) { return words.count(coin.word) > 0; });
    if (row == std::end(kCoins)) return std::nullopt;

    Coin coin{.symbol = row->symbol, .name = row->name, .strike = std::nullopt, .lines = {}};
    for (const double amount : MarketMatcher::numbers(text)) {
        if (amount >= 0.01 && !MarketMatcher::isYear(amount)) coin.lines.push_back(amount);
    }
    if (coin.lines.empty()) {
        if (words.count("up") && words.count("down")) return coin;
        return std::nullopt;
    }
    coin.strike = coin.lines.back();  // the set gave them in ascending order
    return coin;
}

}  // namespace ondrika
