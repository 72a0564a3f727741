#include "core/trading/polymarket_trader.h"

#include <algorithm>

#include "core/trading/trading_error.h"
#include "core/util/encoding.h"

namespace ondrika {
namespace {

// The book replies' wait: the platform default, the book setting none of its own.
constexpr Seconds kBookTimeout{60};

double balanceOf(const std::string& reply) {
    const JsonDocument parsed = json::parse(reply);
    return json::lenientNumber(parsed, "balance").value_or(0) / 1'000'000;
}

// The best price of one side: the lowest ask or the highest bid among entries priced as numeric text.
std::optional<double> bestPrice(JsonView book, const char* key, bool lowest) {
    const auto levels = json::find(book, key);
    if (!levels) return std::nullopt;
    const auto prices = json::lossyList(*levels, [](JsonView level) {
        const auto text = json::lenientString(level, "price");
        const auto price = text ? json::numberFromText(*text) : std::nullopt;
        if (!price) throw DecodeError("price", "Expected numeric text");
        return *price;
    });
    if (prices.empty()) return std::nullopt;
    return lowest ? *std::min_element(prices.begin(), prices.end()) : *std::max_element(prices.begin(), prices.end());
}

}  // namespace

std::string PolymarketTrader::conditionalAssetType(std::string_view tokenID, bool v2) {
    return v2 || isV2PositionID(tokenID) ? "CONDITIONAL-V2" : "CONDITIONAL";
}

std::string PolymarketTrader::balanceQuery(const std::optional<std::string>& tokenID, bool v2) const {
    const std::string signatureType = std::to_string(rawValue(account.signatureType));
    if (!tokenID) return "asset_type=COLLATERAL&signature_type=" + signatureType;
    if (!isTokenID(*tokenID)) throw TradingError::badNumber(*tokenID);
    return "asset_type=" + percentEncodeQueryValue(conditionalAssetType(*tokenID, v2)) +
           "&token_id=" + percentEncodeQueryValue(*tokenID) + "&signature_type=" + signatureType;
}

double PolymarketTrader::collateralBalance(const CancelToken& cancel) const {
    return balanceOf(l2Request("GET", "/balance-allowance", balanceQuery(std::nullopt, false), std::nullopt, cancel));
}

void PolymarketTrader::updateBalanceAllowance(const CancelToken& cancel) const {
    l2Request("GET", "/balance-allowance/update", balanceQuery(std::nullopt, false), std::nullopt, cancel);
}

double PolymarketTrader::conditionalBalance(const std::string& tokenID, bool v2, const CancelToken& cancel) const {
    return balanceOf(l2Request("GET", "/balance-allowance", balanceQuery(tokenID, v2), std::nullopt, cancel));
}

void PolymarketTrader::updateConditionalAllowance(const std::string& tokenID, bool v2,
                                                  const CancelToken& cancel) const {
    l2Request("GET", "/balance-allowance/update", balanceQuery(tokenID, v2), std::nullopt, cancel);
}

BookInfo PolymarketTrader::book(const std::string& tokenID, const HTTPClient& http, const Endpoints& endpoints,
                                const CancelToken& cancel) {
    if (!isTokenID(tokenID)) throw TradingError::badNumber(tokenID);
    HTTPRequest request;
    request.url = endpoints.polymarketClob + "/book?token_id=" + percentEncodeQueryValue(tokenID);
    request.idleTimeout = kBookTimeout;
    const HTTPResponse response = http.send(request, cancel);
    if (response.status < 200 || response.status > 299) {
        throw TradingError::exchange("HTTP " + std::to_string(response.status) + ": " + message(response.body));
    }
    const JsonDocument document = json::parse(response.body);
    const JsonView reply = document.root();
    // The venue's error object would otherwise read as a default book: tick 0.01, not neg-risk,
    // not V2, and the order would be signed for whatever exchange that implies.
    if (!reply.isObject() || reply.member("error")) throw TradingError::exchange(message(response.body));

    BookInfo info;
    info.tickSize = json::lenientNumber(reply, "tick_size").value_or(0.01);
    info.minOrderSize = json::lenientNumber(reply, "min_order_size").value_or(5);
    info.negRisk = json::lenientBool(reply, "neg_risk").value_or(false);
    info.isV2 = json::lenientString(reply, "version") == "v2";
    info.bestAsk = bestPrice(reply, "asks", true);
    info.bestBid = bestPrice(reply, "bids", false);
    return info;
}

BookInfo PolymarketTrader::book(const std::string& tokenID, const CancelToken& cancel) const {
    return book(tokenID, http, endpoints, cancel);
}

}  // namespace ondrika
