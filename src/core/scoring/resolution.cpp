#include "core/scoring/resolution.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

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

// Adds the entries not yet answered; an earlier answer keeps its value, and a key with a winner
// is never also void.
void merge(Grades& into, const Grades& from) {
    for (const auto& [key, won] : from.winners) {
        if (!into.voided.contains(key)) into.winners.emplace(key, won);
    }
    for (const auto& key : from.voided) {
        if (!into.winners.contains(key)) into.voided.insert(key);
    }
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    return text;
}

// The tickers of every market object in a Kalshi markets reply; none for another shape.
std::optional<std::set<std::string>> kalshiTickers(std::string_view body) {
    const auto document = json::tryParse(body);
    if (!document) return std::nullopt;
    const auto markets = document->root().member("markets");
    if (!markets || !markets->isArray()) return std::nullopt;
    std::set<std::string> tickers;
    for (const JsonView market : markets->elements()) {
        if (const auto ticker = json::lenientString(market, "ticker")) tickers.insert(*ticker);
    }
    return tickers;
}

}  // namespace

namespace PolymarketResolution {

Winners resolutions(const PolymarketClient& client, const std::vector<std::string>& tokenIDs,
                    const CancelToken& cancel) {
    return grades(client, tokenIDs, cancel).winners;
}

Grades grades(const PolymarketClient& client, const std::vector<std::string>& tokenIDs, const CancelToken& cancel) {
    const std::set<std::string> distinct(tokenIDs.begin(), tokenIDs.end());
    Grades result;
    for (const auto& batch : batches(distinct, polymarketBatch)) {
        merge(result, parseGrades(client.http.data(client.marketsOfTokensURL(true, batch), {}, {}, cancel)));
    }
    return result;
}

Winners parseWinners(std::string_view body) { return parseGrades(body).winners; }

Grades parseGrades(std::string_view body) {
    const auto document = json::tryParse(body);
    if (!document) return {};
    const JsonView markets = *document;
    if (!json::isArrayOf(markets, JsonView::Type::object)) return {};
    Grades result;
    for (const JsonView market : markets.elements()) {
        const auto prices = GammaMarketDTO::stringArray(json::lenientString(market, "outcomePrices"));
        const auto tokens = GammaMarketDTO::stringArray(json::lenientString(market, "clobTokenIds"));
        if (tokens.size() != prices.size() || tokens.empty()) continue;
        const bool settled = std::count(prices.begin(), prices.end(), "1") == 1 &&
                             std::all_of(prices.begin(), prices.end(), [](const std::string& p) { return p == "1" || p == "0"; });
        if (settled) {
            for (std::size_t i = 0; i < tokens.size(); ++i) result.winners[tokens[i]] = prices[i] == "1";
            continue;
        }
        // A closed market that paid every outcome the same (a 50/50 split, or nothing at all) has
        // no winner and never will.
        const auto all = [&](const char* price) {
            return std::all_of(prices.begin(), prices.end(), [&](const std::string& p) { return p == price; });
        };
        if (json::lenientBool(market, "closed").value_or(false) && prices.size() >= 2 && (all("0.5") || all("0"))) {
            result.voided.insert(tokens.begin(), tokens.end());
        }
    }
    return result;
}

}  // namespace PolymarketResolution

namespace KalshiResolution {

std::string gradeKey(std::string_view ticker) { return std::string(keyPrefix) + std::string(ticker); }

Winners resolutions(const KalshiClient& client, const std::vector<std::string>& keys, const CancelToken& cancel) {
    return grades(client, keys, cancel).winners;
}

Grades grades(const KalshiClient& client, const std::vector<std::string>& keys, const CancelToken& cancel) {
    std::set<std::string> tickers;
    for (const std::string& key : keys) {
        if (key.starts_with(keyPrefix)) tickers.insert(key.substr(keyPrefix.size()));
    }
    Grades result;
    std::exception_ptr lastFailure;
    const auto read = [&](const std::string& path, const std::vector<std::string>& batch) -> std::optional<std::string> {
        try {
            auto body = client.http.data(client.base + path, {{"tickers", joined(batch)}, {"limit", "100"}}, {}, cancel);
            merge(result, parseGrades(body));
            return body;
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            lastFailure = std::current_exception();
            return std::nullopt;
        }
    };
    for (const auto& batch : batches(tickers, kalshiBatch)) {
        const auto live = read("/markets", batch);
        if (!live) continue;
        const auto listed = kalshiTickers(*live);
        if (!listed) continue;
        std::vector<std::string> moved;
        for (const std::string& ticker : batch) {
            if (!listed->contains(ticker)) moved.push_back(ticker);
        }
        if (!moved.empty()) read("/historical/markets", moved);
    }
    if (result.winners.empty() && result.voided.empty() && lastFailure) std::rethrow_exception(lastFailure);
    return result;
}

Winners parseResults(std::string_view body) { return parseGrades(body).winners; }

Grades parseGrades(std::string_view body) {
    const auto document = json::tryParse(body);
    if (!document) return {};
    const auto markets = document->root().member("markets");
    if (!markets || !json::isArrayOf(*markets, JsonView::Type::object)) return {};
    Grades result;
    for (const JsonView market : markets->elements()) {
        const auto ticker = json::lenientString(market, "ticker");
        const auto status = json::lenientString(market, "status");
        const auto outcome = json::lenientString(market, "result");
        if (!ticker || !status || !outcome) continue;
        const std::string state = Text::lowercase(*status);
        if (state != "finalized" && state != "settled") continue;
        const std::string answer = Text::lowercase(*outcome);
        if (answer == "yes" || answer == "no") result.winners[gradeKey(*ticker)] = answer == "yes";
        // Settled with no side winning: voided, or paid out at a value between 0 and 1.
        else if (answer.empty() || answer == "scalar") result.voided.insert(gradeKey(*ticker));
    }
    return result;
}

}  // namespace KalshiResolution
}  // namespace ondrika
