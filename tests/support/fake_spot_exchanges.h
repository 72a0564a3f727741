#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "support/fake_http_server.h"
#include "support/fakes.h"

namespace ondrika::testing {

// Loopback stand-ins for the Binance and Coinbase public price APIs, one server each, answering
// as the exchanges do: prices as decimal text, Binance candles as arrays of numbers and text,
// Coinbase's price inside {"data": {...}} and its candles as objects of text, newest first,
// within the asked "start" and "end" (seconds since 1970, both ends included).
//   Binance  /api/v3/ticker/price?symbol=BTCUSDT        {"symbol": ..., "price": "..."} or 400
//            /api/v3/klines?symbol=BTCUSDT&interval=1h&limit=N   the newest N set closes
//   Coinbase /v2/prices/BTC-USD/spot                      {"data": {"amount", "base", "currency"}} or 404
//            /api/v3/brokerage/market/products/BTC-USD/candles   {"candles": [...]}
// Unknown symbols get the exchanges' error replies. Each server can also be scripted directly.
class FakeSpotExchanges {
public:
    FakeSpotExchanges();

    // The two base addresses put into `base`.
    Endpoints endpoints(Endpoints base = Endpoints()) const;
    // An HTTP client whose retry pauses return at once.
    HTTPClient http() const;
    FakeHTTPServer& binance() { return binance_; }
    FakeHTTPServer& coinbase() { return coinbase_; }

    void setBinancePrice(const std::string& symbol, const std::string& price);
    // Hourly closes, oldest first.
    void setBinanceCloses(const std::string& symbol, std::vector<double> closes);
    void setCoinbasePrice(const std::string& symbol, const std::string& amount);
    // Hourly candles of these closes, oldest first, the last one starting at `lastStart`.
    void setCoinbaseCloses(const std::string& symbol, const std::vector<double>& closes, std::int64_t lastStart);

    // Requests to either server, in the order each server saw them.
    std::size_t requestCount() const { return binance_.requestCount() + coinbase_.requestCount(); }

private:
    FakeReply binanceKlines(const RecordedRequest& request) const;
    FakeReply coinbaseReply(const RecordedRequest& request) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> binancePrices_;  // by pair, "BTCUSDT"
    std::map<std::string, std::vector<double>> binanceCloses_;
    std::map<std::string, std::string> coinbasePrices_;  // by product, "BTC-USD"
    std::map<std::string, std::vector<std::pair<std::int64_t, double>>> coinbaseCandles_;
    FakeSleeper sleeper_;
    FakeHTTPServer binance_;
    FakeHTTPServer coinbase_;
};

}  // namespace ondrika::testing
