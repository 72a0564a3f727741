#include "core/venues/polymarket_us_client.h"

#include <algorithm>

#include "core/util/batches.h"
#include "core/util/encoding.h"

namespace ondrika {

PolymarketUSClient::PolymarketUSClient(HTTPClient http, const Endpoints& endpoints)
    : http(std::move(http)), base(endpoints.polymarketUSGateway) {}

std::optional<std::string> PolymarketUSClient::pathSegment(std::string_view slug) {
    if (slug.empty() || slug == "." || slug == "..") return std::nullopt;
    return percentEncodePathSegment(slug);
}

std::string PolymarketUSClient::slugURL(std::string_view prefix, const std::string& slug,
                                        std::string_view suffix) const {
    const auto segment = pathSegment(slug);
    if (!segment) throw HTTPError::invalidURL(base + std::string(prefix) + slug + std::string(suffix));
    return base + std::string(prefix) + *segment + std::string(suffix);
}

std::vector<Market> PolymarketUSClient::markets(int events, int perEvent, int limit, int enrich,
                                                const CancelToken& cancel) const {
    const QueryItems query = {{"active", "true"},
                              {"closed", "false"},
                              {"limit", std::to_string(events)},
                              {"orderBy", "volume"},
                              {"orderDirection", "desc"}};
    const auto page = http.decode(base + "/v1/events", query, usEventsPageFromJson, cancel);

    const auto cap = [](int value) { return static_cast<std::size_t>(std::max(value, 0)); };
    std::vector<Market> joined;
    for (const auto& event : page) {
        auto markets = event.toMarkets();
        std::stable_sort(markets.begin(), markets.end(),
                         [](const Market& a, const Market& b) { return a.leadPrice() > b.leadPrice(); });
        if (markets.size() > cap(perEvent)) markets.resize(cap(perEvent));
        joined.insert(joined.end(), std::make_move_iterator(markets.begin()), std::make_move_iterator(markets.end()));
    }
    if (joined.size() > cap(limit)) joined.resize(cap(limit));
    return enriched(std::move(joined), cap(enrich), cancel);
}

std::vector<Market> PolymarketUSClient::eventMarkets(const std::string& slug, const CancelToken& cancel) const {
    return http.decode(slugURL("/v1/events/slug/", slug), {}, usEventOneFromJson, cancel).toMarkets();
}

std::optional<Market> PolymarketUSClient::market(const std::string& slug, const CancelToken& cancel) const {
    auto mapped = http.decode(slugURL("/v1/market/slug/", slug), {}, usMarketOneFromJson, cancel).toMarket(nullptr);
    if (!mapped) return std::nullopt;
    return enriched({std::move(*mapped)}, 1, cancel).front();
}

USBBO PolymarketUSClient::bbo(const std::string& slug, const CancelToken& cancel) const {
    return http.decode(slugURL("/v1/markets/", slug, "/bbo"), {}, usBBOPageFromJson, cancel);
}

std::vector<Market> PolymarketUSClient::enriched(std::vector<Market> markets, std::size_t count,
                                                 const CancelToken& cancel) const {
    const std::vector<std::string> slugs = [&] {
        std::vector<std::string> firsts;
        for (std::size_t i = 0; i < markets.size() && i < count; ++i) firsts.push_back(markets[i].venueID);
        return firsts;
    }();
    const auto quotes =
        Batches::run(slugs, quoteBatchSize, cancel, [&](const std::string& slug, const CancelToken& token) {
            try {
                return std::optional<USBBO>(bbo(slug, token));
            } catch (const Cancelled&) {
                throw;
            } catch (const Error&) {
                // A quote that cannot be read leaves its market as it was.
                return std::optional<USBBO>();
            }
        });
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        if (quotes[i]) markets[i] = quotes[i]->applied(std::move(markets[i]));
    }
    return markets;
}

}  // namespace ondrika
