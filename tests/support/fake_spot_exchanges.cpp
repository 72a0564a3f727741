/*
 * Serves spot prices and hourly candles from two local servers, filled by the setters and read by
 * the request handlers under one mutex. The setters turn a bare symbol into the exchange's own
 * key, "BTC" into "BTCUSDT" or "BTC-USD", and the handlers look up the key found in the request,
 * so an unset symbol ends in that exchange's error reply. Binance requests are told apart by fixed
 * paths, while Coinbase carries the product inside the path and is taken apart in one fallback.
 * Candles are built anew for each request from the stored closes, with open, high and low equal to
 * the close.
 */
#include "support/fake_spot_exchanges.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "core/util/json.h"

namespace ondrika::testing {
namespace {

// Eight decimals at all times, so 0.1 goes out as "0.10000000".
std::string decimalText(double value) { return fmt::format("{:.8f}", value); }

FakeReply binanceError() { return FakeReply::json(R"({"code":-1121,"msg":"Invalid symbol."})", 400); }

FakeReply coinbaseNotFound() {
    return FakeReply::json(R"({"errors":[{"id":"not_found","message":"Invalid currency"}]})", 404);
}

constexpr std::string_view kPricesPrefix = "/v2/prices/";
constexpr std::string_view kCandlesPrefix = "/api/v3/brokerage/market/products/";

}  // namespace

FakeSpotExchanges::FakeSpotExchanges() {
    binance_.setHandler("/api/v3/ticker/price", [this](const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        const auto pair = request.queryValue("symbol").value_or("");
        const auto found = binancePrices_.find(pair);
        if (found == binancePrices_.end()) return binanceError();
        return FakeReply::json(Json{{"symbol", pair}, {"price", found->second}}.dump());
    });
    binance_.setHandler("/api/v3/klines", [this](const RecordedRequest& request) { return binanceKlines(request); });
    coinbase_.setFallback([this](const RecordedRequest& request) { return coinbaseReply(request); });
}

// `base` is a copy; its other addresses pass through unchanged, which lets a caller chain this
// onto endpoints it has already filled.
Endpoints FakeSpotExchanges::endpoints(Endpoints base) const {
    base.binanceAPI = binance_.baseURL();
    base.coinbaseAPI = coinbase_.baseURL();
    return base;
}

HTTPClient FakeSpotExchanges::http() const {
    HTTPClient::Options options;
    options.sleeper = sleeper_;
    return HTTPClient(options);
}

void FakeSpotExchanges::setBinancePrice(const std::string& symbol, const std::string& price) {
    std::lock_guard lock(mutex_);
    binancePrices_[symbol + "USDT"] = price;
}

void FakeSpotExchanges::setBinanceCloses(const std::string& symbol, std::vector<double> closes) {
    std::lock_guard lock(mutex_);
    binanceCloses_[symbol + "USDT"] = std::move(closes);
}

void FakeSpotExchanges::setCoinbasePrice(const std::string& symbol, const std::string& amount) {
    std::lock_guard lock(mutex_);
    coinbasePrices_[symbol + "-USD"] = amount;
}

void FakeSpotExchanges::setCoinbaseCloses(const std::string& symbol, const std::vector<double>& closes,
                                          std::int64_t lastStart) {
    std::lock_guard lock(mutex_);
    auto& candles = coinbaseCandles_[symbol + "-USD"];
    candles.clear();
    const auto count = static_cast<std::int64_t>(closes.size());
    for (std::int64_t i = 0; i < count; ++i) {
        // Counts back from the last candle, an hour at a time: three closes with `lastStart` 7200
        // start at 0, 3600 and 7200.
        candles.emplace_back(lastStart - (count - 1 - i) * 3600, closes[static_cast<std::size_t>(i)]);
    }
}

FakeReply FakeSpotExchanges::binanceKlines(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    const auto pair = request.queryValue("symbol").value_or("");
    const auto found = binanceCloses_.find(pair);
    if (found == binanceCloses_.end()) return binanceError();
    // Text that is not a number reads as 0, which yields an empty candle list and no error.
    const auto limit = static_cast<std::size_t>(std::atoll(request.queryValue("limit").value_or("500").c_str()));
    const auto& closes = found->second;
    // Keeps the newest closes: five closes with a limit of 2 start at index 3.
    const std::size_t first = closes.size() > limit ? closes.size() - limit : 0;
    Json candles = Json::array();
    const std::int64_t openTime = 1767225600000;  // milliseconds, as the exchange counts
    for (std::size_t i = first; i < closes.size(); ++i) {
        // The time follows the index in the full list, not in the reply, so a smaller limit leaves
        // each candle's time as it was. The candle at index 2 opens 7200000 ms after the first,
        // and each closes 1 ms before the next opens.
        const std::int64_t open = openTime + static_cast<std::int64_t>(i) * 3600000;
        const std::string close = decimalText(closes[i]);
        candles.push_back(Json::array({open, close, close, close, close, "12.5", open + 3599999, "1250000.0", 4321,
                                       "6.2", "620000.0", "0"}));
    }
    return FakeReply::json(candles.dump());
}

FakeReply FakeSpotExchanges::coinbaseReply(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    const std::string& path = request.path;
    // The product is what remains between prefix and suffix: "/v2/prices/BTC-USD/spot" has 23
    // characters, less 11 and 5, which leaves the 7 of "BTC-USD".
    if (path.starts_with(kPricesPrefix) && path.ends_with("/spot")) {
        const std::string product =
            path.substr(kPricesPrefix.size(), path.size() - kPricesPrefix.size() - std::string_view("/spot").size());
        const auto found = coinbasePrices_.find(product);
        if (found == coinbasePrices_.end()) return coinbaseNotFound();
        const std::string base = product.substr(0, product.find('-'));
        return FakeReply::json(Json{{"data", {{"amount", found->second}, {"base", base}, {"currency", "USD"}}}}.dump());
    }
    if (path.starts_with(kCandlesPrefix) && path.ends_with("/candles")) {
        const std::string product = path.substr(
            kCandlesPrefix.size(), path.size() - kCandlesPrefix.size() - std::string_view("/candles").size());
        const auto found = coinbaseCandles_.find(product);
        if (found == coinbaseCandles_.end()) return coinbaseNotFound();
        const auto start = std::atoll(request.queryValue("start").value_or("0").c_str());
        // Without an `end` the range closes at 0, so candles starting later are left out.
        const auto end = std::atoll(request.queryValue("end").value_or("0").c_str());
        Json candles = Json::array();
        // Stored oldest first, so walking backwards gives the newest-first order of the reply.
        for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
            if (it->first < start || it->first > end) continue;
            const std::string close = decimalText(it->second);
            candles.push_back({{"start", std::to_string(it->first)}, {"low", close}, {"high", close},
                               {"open", close}, {"close", close}, {"volume", "355.82896243"}});
        }
        return FakeReply::json(Json{{"candles", candles}}.dump());
    }
    return coinbaseNotFound();
}

}  // namespace ondrika::testing
