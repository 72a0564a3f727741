#include "core/scoring/resolution.h"

#include <algorithm>
#include <exception>
#include <set>

#include "core/util/encoding.h"
#include "core/util/text.h"
#include "core/venues/kalshi_client.h"
#include "core/venues/polymarket_client.h"
#include "core/venues/polymarket_records.h"

namespace ondrika {
namespace {

constexpr std::size_t polymarketBatch = 20;
constexpr std::size_t kalshiBatch = 50;

std::vector<std::vector<std::string>> batches(const std::set<std::string>& items, std::size_t size) {
    std::vector<std::vector<std::string>> result;
    for (const std::string& item : items) {
        if (result.empty() || result.back().size() == size) result.emplace_back();
        result.back().push_back(item);
    }
    return result;
}

// Adds the entries not yet answered; an earlier answer keeps its value.
void merge(Winners& into, const Winners& from) {
    for (const auto& [key, won] : from) into.emplace(key, won);
}

}  // namespace

namespace PolymarketResolution {

Winners resolutions(const PolymarketClient& client, const std::vector<std::string>& tokenIDs,
                    const CancelToken& cancel) {
    const std::set<std::string> distinct(tokenIDs.begin(), tokenIDs.end());
    Winners result;
    for (const auto& batch : batches(distinct, polymarketBatch)) {
        // The items go in the address itself, in this order (a query map would be sorted by name).
        std::string url = client.gammaBase() + "/markets?closed=true&limit=100";
        for (const std::string& id : batch) url += "&clob_token_ids=" + percentEncodeQueryValue(id);
        merge(result, parseWinners(client.http.data(url, {}, {}, cancel)));
    }
    return result;
}

Winners parseWinners(std::string_view body) {
    const auto document = json::tryParse(body);
    if (!document) return {};
    const JsonView markets = *document;
    if (!json::isArrayOf(markets, JsonView::Type::object)) return {};
    Winners result;
    for (const JsonView market : markets.elements()) {
        const auto prices = GammaMarketDTO::stringArray(json::lenientString(market, "outcomePrices"));
        const auto tokens = GammaMarketDTO::stringArray(json::lenientString(market, "clobTokenIds"));
        if (tokens.size() != prices.size()) continue;
        const bool settled = std::count(prices.begin(), prices.end(), "1") == 1 &&
                             std::all_of(prices.begin(), prices.end(), [](const std::string& p) { return p == "1" || p == "0"; });
        if (!settled) continue;
        for (std::size_t i = 0; i < tokens.size(); ++i) result[tokens[i]] = prices[i] == "1";
    }
    return result;
}

}  // namespace PolymarketResolution

namespace KalshiResolution {

std::string gradeKey(std::string_view ticker) { return std::string(keyPrefix) + std::string(ticker); }

Winners resolutions(const KalshiClient& client, const std::vector<std::string>& keys, const CancelToken& cancel) {
    std::set<std::string> tickers;
    for (const std::string& key : keys) {
        if (key.starts_with(keyPrefix)) tickers.insert(key.substr(keyPrefix.size()));
    }
    Winners result;
    std::exception_ptr lastFailure;
    for (const auto& batch : batches(tickers, kalshiBatch)) {
        std::string joined;
        for (const std::string& ticker : batch) joined += (joined.empty() ? "" : ",") + ticker;
        try {
            merge(result, parseResults(client.http.data(client.base + "/markets", {{"tickers", joined}, {"limit", "100"}},
                                                        {}, cancel)));
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            lastFailure = std::current_exception();
        }
    }
    if (result.empty() && lastFailure) std::rethrow_exception(lastFailure);
    return result;
}

Winners parseResults(std::string_view body) {
    const auto document = json::tryParse(body);
    if (!document) return {};
    const auto markets = document->root().member("markets");
    if (!markets || !json::isArrayOf(*markets, JsonView::Type::object)) return {};
    Winners result;
    for (const JsonView market : markets->elements()) {
        const auto ticker = json::lenientString(market, "ticker");
        const auto status = json::lenientString(market, "status");
        const auto outcome = json::lenientString(market, "result");
        if (!ticker || !status || !outcome) continue;
        const std::string state = Text::lowercase(*status);
        if (state != "finalized" && state != "settled") continue;
        const std::string answer = Text::lowercase(*outcome);
        if (answer != "yes" && answer != "no") continue;
        result[gradeKey(*ticker)] = answer == "yes";
    }
    return result;
}

}  // namespace KalshiResolution
}  // namespace ondrika
