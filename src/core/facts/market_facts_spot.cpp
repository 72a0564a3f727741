// The spot context of a market about a crypto coin: prices and hourly closes from Binance and
// Coinbase, the question's strike, the coin's volatility and the rough chance of Yes.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "core/facts/market_facts_gatherer.h"
#include "core/facts/vol_estimate.h"
#include "core/util/encoding.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

constexpr std::size_t kMostCloses = 720;            // the newest 30 days of hourly closes
constexpr std::int64_t kCandleWindow = 864000;      // 240 hours: one Coinbase candle page
constexpr int kCandlePages = 3;
constexpr double kSecondsPerYear = 31536000;        // a 365-day year
constexpr double kStrikeReach = 20;                 // a line beyond 20 times the price is no line

// A number sent as decimal text (or, leniently, as a JSON number).
std::optional<double> decimal(std::optional<JsonView> value) {
    if (!value) return std::nullopt;
    if (value->isString()) return json::numberFromText(value->string());
    if (value->isNumber() && std::isfinite(value->number())) return value->number();
    return std::nullopt;
}

std::optional<double> positive(std::optional<double> price) {
    if (price && *price > 0) return price;
    return std::nullopt;
}

// The reply body of one read, or none when it failed for any reason but cancellation.
std::optional<JsonDocument> readJSON(const HTTPClient& http, const std::string& url, const QueryItems& query,
                                     const CancelToken& cancel) {
    try {
        return json::tryParse(http.data(url, query, {}, cancel));
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool plausibleLine(double line, double price) { return price / kStrikeReach < line && line < price * kStrikeReach; }

}  // namespace

std::optional<double> MarketFactsGatherer::binancePrice(const std::string& symbol, const CancelToken& cancel) const {
    const auto reply = readJSON(http, endpoints.binanceAPI + "/api/v3/ticker/price", {{"symbol", symbol + "USDT"}}, cancel);
    if (!reply) return std::nullopt;
    return positive(decimal(reply->root().member("price")));
}

std::vector<double> MarketFactsGatherer::binanceHourly(const std::string& symbol, const CancelToken& cancel) const {
    const QueryItems query = {{"symbol", symbol + "USDT"}, {"interval", "1h"}, {"limit", std::to_string(kMostCloses)}};
    const auto reply = readJSON(http, endpoints.binanceAPI + "/api/v3/klines", query, cancel);
    std::vector<double> closes;
    if (!reply) return closes;
    // Each candle: [open time, open, high, low, close, volume, ...], prices as text.
    for (const JsonView candle : reply->root().elements()) {
        if (!candle.isArray() || candle.size() <= 4) continue;
        auto element = candle.elements().begin();
        for (int i = 0; i < 4; ++i) ++element;
        if (const auto close = decimal(*element)) closes.push_back(*close);
    }
    return closes;
}

std::optional<double> MarketFactsGatherer::coinbasePrice(const std::string& symbol, const CancelToken& cancel) const {
    const auto reply = readJSON(
        http, endpoints.coinbaseAPI + "/v2/prices/" + percentEncodePathSegment(symbol + "-USD") + "/spot", {}, cancel);
    if (!reply) return std::nullopt;
    const auto data = reply->root().member("data");
    if (!data) return std::nullopt;
    return positive(decimal(data->member("amount")));
}

std::vector<double> MarketFactsGatherer::coinbaseHourly(const std::string& symbol, const CancelToken& cancel) const {
    const std::string url = endpoints.coinbaseAPI + "/api/v3/brokerage/market/products/" +
                            percentEncodePathSegment(symbol + "-USD") + "/candles";
    const auto now = static_cast<std::int64_t>(std::floor(secondsSinceEpoch(clock->now())));
    std::map<double, double> closeByStart;
    for (int page = 0; page < kCandlePages; ++page) {
        const std::int64_t end = now - page * kCandleWindow;
        const QueryItems query = {
            {"granularity", "ONE_HOUR"}, {"start", std::to_string(end - kCandleWindow)}, {"end", std::to_string(end)}};
        const auto reply = readJSON(http, url, query, cancel);
        if (!reply) break;
        const auto candles = reply->root().member("candles");
        if (!candles || !json::isArrayOf(*candles, JsonView::Type::object)) break;
        for (const JsonView candle : candles->elements()) {
            const auto start = decimal(candle.member("start"));
            const auto close = decimal(candle.member("close"));
            if (start && close) closeByStart[*start] = *close;
        }
    }
    std::vector<double> closes;
    closes.reserve(closeByStart.size());
    for (const auto& [start, close] : closeByStart) closes.push_back(close);
    return closes;
}

std::optional<SpotPrice> MarketFactsGatherer::spot(const Market& market, TimePoint now, const CancelToken& cancel) const {
    const auto found = coin(market);
    if (!found) return std::nullopt;

    std::optional<double> price;
    std::string source;
    std::optional<std::string> wanted;
    std::vector<double> closes;
    if (Text::lowercase(market.details).find("binance") != std::string::npos) {
        price = binancePrice(found->symbol, cancel);
        if (price) {
            source = "Binance " + found->symbol + "/USDT";
            closes = binanceHourly(found->symbol, cancel);
            if (closes.empty()) closes = coinbaseHourly(found->symbol, cancel);
        } else {
            wanted = "Binance";
        }
    }
    if (!price) {
        price = coinbasePrice(found->symbol, cancel);
        if (!price) return std::nullopt;
        source = "Coinbase";
        closes = coinbaseHourly(found->symbol, cancel);
    }
    if (closes.size() > kMostCloses) closes.erase(closes.begin(), closes.end() - kMostCloses);

    SpotPrice spot;
    spot.asset = found->symbol;
    spot.name = found->name;
    spot.price = *price;
    spot.source = source;
    spot.at = now;
    spot.wanted = wanted;
    if (found->strike && plausibleLine(*found->strike, *price)) spot.strike = found->strike;
    spot.volatility = VolEstimate::volatility(closes);
    if (spot.volatility) {
        spot.volatilityDays = std::max<std::int64_t>(1, std::llround(static_cast<double>(closes.size()) / 24));
    }

    // A rough chance only for a Yes/No question about one plausible line with a time left to run.
    const auto plausible = std::count_if(found->lines.begin(), found->lines.end(),
                                         [&](double line) { return plausibleLine(line, *price); });
    const auto kind = VolEstimate::kind(market.question);
    const bool yesNo = market.outcomes.size() == 2 && Text::lowercase(market.outcomes[0].name) == "yes";
    if (spot.strike && plausible == 1 && yesNo && kind && market.endDate && spot.volatility) {
        const double years = secondsBetween(now, *market.endDate) / kSecondsPerYear;
        if (years > 0) {
            spot.roughYes = VolEstimate::chance(*kind, *price, *spot.strike, *spot.volatility, years);
            if (spot.roughYes) spot.roughKind = *kind == VolEstimate::Kind::touch ? "touch" : "close";
        }
    }
    return spot;
}

}  // namespace ondrika
