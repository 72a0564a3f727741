#include "core/venues/polymarket_history.h"

#include <algorithm>
#include <cmath>

#include "core/venues/polymarket_records.h"

namespace ondrika::PolymarketHistory {
namespace {

// The venue's lists of strings come JSON-encoded inside a string field.
std::vector<std::string> packedStrings(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return GammaMarketDTO::stringArray(it->get<std::string>());
}

Json parsed(std::string_view body) { return Json::parse(body, nullptr, false); }

std::vector<PricePoint> history(const PolymarketClient& client, const std::string& tokenID, const char* interval,
                                int fidelityMinutes, const CancelToken& cancel) {
    const QueryItems query = {
        {"market", tokenID}, {"interval", interval}, {"fidelity", std::to_string(fidelityMinutes)}};
    return parseHistory(client.http.data(client.clobBase() + "/prices-history", query, {}, cancel));
}

}  // namespace

ResolvedPage resolvedMarkets(const PolymarketClient& client, const std::optional<std::string>& cursor, int limit,
                             double minVolume, const CancelToken& cancel) {
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(minVolume) || minVolume >= 9223372036854775808.0 || minVolume < -9223372036854775808.0) {
        throw Error("The smallest volume of resolved markets must be a finite whole number of dollars.");
    }
    const QueryItems query = {{"closed", "true"},
                              {"limit", std::to_string(limit)},
                              {"order", "endDate"},
                              {"ascending", "false"},
                              {"volume_num_min", std::to_string(static_cast<std::int64_t>(std::trunc(minVolume)))},
                              {"after_cursor", cursor}};
    const Json reply = parsed(client.http.data(client.gammaBase() + "/markets/keyset", query, {}, cancel));
    ResolvedPage page;
    if (!reply.is_object()) return page;
    const auto next = reply.find("next_cursor");
    if (next != reply.end() && next->is_string() && !next->get_ref<const std::string&>().empty()) {
        page.next = next->get<std::string>();
    }
    const auto markets = reply.find("markets");
    if (markets != reply.end() && markets->is_array()) page.markets = parseResolved(markets->dump());
    return page;
}

std::vector<ResolvedMarket> parseResolved(std::string_view body) {
    const Json markets = parsed(body);
    if (!markets.is_array() || !std::all_of(markets.begin(), markets.end(), [](const Json& m) { return m.is_object(); })) {
        return {};
    }
    std::vector<ResolvedMarket> result;
    for (const Json& market : markets) {
        const auto outcomes = packedStrings(market, "outcomes");
        const auto tokens = packedStrings(market, "clobTokenIds");
        const auto prices = packedStrings(market, "outcomePrices");
        if (outcomes.size() != 2 || tokens.size() != 2) continue;
        auto sorted = prices;
        std::sort(sorted.begin(), sorted.end());
        if (sorted != std::vector<std::string>{"0", "1"}) continue;
        const auto question = market.find("question");
        if (question == market.end() || !question->is_string()) continue;
        result.push_back({question->get<std::string>(), tokens[0], prices[0] == "1"});
    }
    return result;
}

std::vector<PricePoint> priceHistory(const PolymarketClient& client, const std::string& tokenID,
                                     int fidelityMinutes, const CancelToken& cancel) {
    return history(client, tokenID, "max", fidelityMinutes, cancel);
}

std::vector<PricePoint> dayHistory(const PolymarketClient& client, const std::string& tokenID,
                                   const CancelToken& cancel) {
    return history(client, tokenID, "1d", 10, cancel);
}

std::vector<PricePoint> recentHistory(const PolymarketClient& client, const std::string& tokenID,
                                      const CancelToken& cancel) {
    return history(client, tokenID, "1m", 240, cancel);
}

std::vector<PricePoint> parseHistory(std::string_view body) {
    const Json reply = parsed(body);
    if (!reply.is_object()) return {};
    const auto points = reply.find("history");
    if (points == reply.end() || !points->is_array()) return {};
    if (!std::all_of(points->begin(), points->end(), [](const Json& point) { return point.is_object(); })) return {};
    std::vector<PricePoint> result;
    for (const Json& point : *points) {
        const auto t = point.find("t");
        const auto p = point.find("p");
        if (t == point.end() || p == point.end() || !t->is_number() || !p->is_number()) continue;
        result.push_back({fromSecondsSinceEpoch(t->get<double>()), p->get<double>()});
    }
    return result;
}

}  // namespace ondrika::PolymarketHistory
