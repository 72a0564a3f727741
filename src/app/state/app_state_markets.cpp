// The market list: the three venues' markets, loaded at once.
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/state/app_state.h"
#include "app/state/off_thread.h"

namespace ondrika {
namespace {

// Polymarket's busiest markets of the last day.
constexpr int polymarketLimit = 300;
// Kalshi: one page, at most this many of one series.
constexpr int kalshiLimit = 200;
constexpr int kalshiPerSeries = 12;
// Polymarket US: the busiest events, a few markets of each, quotes for the first ones.
constexpr int usEvents = 50;
constexpr int usPerEvent = 8;
constexpr int usLimit = 300;
constexpr int usEnriched = 60;

// A venue that may fail: its failure (or its cancellation) contributes no markets.
template <class Load>
std::vector<Market> bestEffort(Load load) {
    try {
        return load();
    } catch (const std::exception&) {
        return {};
    }
}

struct IndexedList {
    std::vector<Market> markets;
    MarketMatcher::Index index;
};

}  // namespace

QCoro::Task<> AppState::refreshMarkets() {
    setMarketsLoading(true);

    // The venue calls run on workers with copies of the clients; every load is a child of one
    // token, so a Polymarket failure stops the other two.
    const CancelToken refresh;
    const bool includeKalshi = settings_.includeKalshi;
    const bool includeUS = settings_.includePolymarketUS;
    auto polymarketLoad = offThread([client = polymarket_, cancel = refresh.child()] {
        return client.markets(polymarketLimit, 0, PolymarketClient::MarketOrder::volume24h, std::nullopt, cancel);
    });
    auto kalshiLoad = offThread([client = kalshi_, cancel = refresh.child(), includeKalshi] {
        if (!includeKalshi) return std::vector<Market>{};
        return bestEffort(
            [&] { return client.markets(kalshiLimit, std::nullopt, kalshiPerSeries, cancel).markets; });
    });
    auto usLoad = offThread([client = polymarketUS_, cancel = refresh.child(), includeUS] {
        if (!includeUS) return std::vector<Market>{};
        return bestEffort([&] { return client.markets(usEvents, usPerEvent, usLimit, usEnriched, cancel); });
    });

    std::optional<std::vector<Market>> polymarket;
    std::string failure;
    try {
        polymarket = co_await polymarketLoad;
    } catch (const std::exception& error) {
        failure = error.what();
    }

    if (!polymarket) {
        // The other two are stopped and awaited before the refresh ends; what they bring is dropped.
        refresh.cancel();
        co_await kalshiLoad;
        co_await usLoad;
        setLastError("Couldn't load markets. Check your internet connection. (" + failure + ")");
    } else {
        std::vector<Market> merged = std::move(*polymarket);
        std::vector<Market> kalshi = co_await kalshiLoad;
        std::vector<Market> us = co_await usLoad;
        merged.reserve(merged.size() + kalshi.size() + us.size());
        for (auto* part : {&kalshi, &us}) {
            merged.insert(merged.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
        }
        // Ranking typed text needs each question worked out once per list: off the GUI thread.
        auto indexing = offThread([merged = std::move(merged)]() mutable {
            MarketMatcher::Index index(merged);
            return IndexedList{std::move(merged), std::move(index)};
        });
        IndexedList list = co_await indexing;
        publishMarkets(std::move(list.markets), std::move(list.index));
        setMarketsUpdatedAt(clock_->now());
        setLastError(std::nullopt);
    }
    setMarketsLoading(false);
}

}  // namespace ondrika
