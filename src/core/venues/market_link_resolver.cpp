#include "core/venues/market_link_resolver.h"

#include <algorithm>
#include <exception>

namespace ondrika {
namespace {

std::vector<Market> byVolume(std::vector<Market> markets) {
    std::stable_sort(markets.begin(), markets.end(),
                     [](const Market& a, const Market& b) { return a.volume24h > b.volume24h; });
    return markets;
}

std::vector<Market> byLeadPrice(std::vector<Market> markets) {
    std::stable_sort(markets.begin(), markets.end(),
                     [](const Market& a, const Market& b) { return a.leadPrice() > b.leadPrice(); });
    return markets;
}

std::vector<Market> atMostOne(std::optional<Market> market) {
    if (!market) return {};
    return {std::move(*market)};
}

// `read()`, or nothing when it fails; cancellation always goes through.
template <class Read>
auto unlessFailing(Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const Cancelled&) {
        throw;
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The markets of a Polymarket US link: the named market, else the event's markets, else the
// market whose slug the event's is.
std::vector<Market> polymarketUSMarkets(const PolymarketUSClient& client, const MarketLink::PolymarketUS& page,
                                        const CancelToken& cancel) {
    std::vector<Market> markets;
    std::exception_ptr eventFailure;
    try {
        markets = client.eventMarkets(page.event, cancel);
    } catch (const Cancelled&) {
        throw;
    } catch (const Error&) {
        eventFailure = std::current_exception();
    }

    if (page.market) {
        const auto named = std::find_if(markets.begin(), markets.end(),
                                        [&](const Market& market) { return market.slug == page.market; });
        if (named != markets.end()) return client.enriched({*named}, 1, cancel);
        auto market = client.market(*page.market, cancel);
        if (market && !market->eventSlug) market->eventSlug = page.event;
        return atMostOne(std::move(market));
    }
    if (markets.empty()) {
        // The link's event may be a market's slug.
        auto market = unlessFailing([&] { return client.market(page.event, cancel); });
        if (market && *market) return {std::move(**market)};
        if (eventFailure) std::rethrow_exception(eventFailure);
        return {};
    }
    if (markets.size() == 1) return client.enriched(std::move(markets), 1, cancel);
    return byLeadPrice(std::move(markets));
}

}  // namespace

std::vector<Market> MarketLinkResolver::resolve(const MarketLink& link, const CancelToken& cancel) const {
    // A closed market gives nothing: the link then reads as one to a closed market, never as an
    // open one priced at its settled price.
    if (const auto* page = std::get_if<MarketLink::PolymarketMarket>(&link.value))
        return atMostOne(polymarket.pageMarket(page->slug, cancel).open);

    if (const auto* page = std::get_if<MarketLink::PolymarketEvent>(&link.value)) {
        if (page->market) {
            // A market that is not found, or cannot be read, leaves the whole event to choose from;
            // one that has closed is what the link names, and it cannot be analysed.
            auto found = unlessFailing([&] { return polymarket.pageMarket(*page->market, cancel); });
            if (found && found->closed) return {};
            if (found && found->open) return {std::move(*found->open)};
        }
        return byVolume(polymarket.eventMarkets(page->slug, cancel));
    }

    if (const auto* page = std::get_if<MarketLink::Kalshi>(&link.value))
        return byVolume(kalshi.markets(page->ticker, cancel));

    return polymarketUSMarkets(polymarketUS, std::get<MarketLink::PolymarketUS>(link.value), cancel);
}

}  // namespace ondrika
