// The Kalshi share of the market list: a fixed plan of market pages, then series details and
// open events for the series that survive the filter and the per-series cap.

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <thread>

#include "core/util/batches.h"
#include "core/venues/kalshi_client.h"

namespace ondrika {

namespace {

// One market request's outcome: its page's markets, or the error it failed with.
struct PageResult {
    std::optional<std::vector<KalshiMarketDTO>> markets;
    std::exception_ptr error;
};

bool passesQuoteFilter(const KalshiMarketDTO& market) {
    if (!market.yesBid || !market.yesAsk || !market.volume24h) return false;
    const double bid = *market.yesBid;
    const double ask = *market.yesAsk;
    // The spread is compared on the doubles without tolerance: 0.55 - 0.45 does not pass.
    // A NaN volume fails the comparison and so the filter.
    return bid > 0 && bid < ask && ask < 1 && ask - bid <= 0.1 && *market.volume24h >= 100;
}

double dollarVolume(const KalshiMarketDTO& market) {
    const double price =
        market.lastPrice ? *market.lastPrice : (market.yesBid.value_or(0) + market.yesAsk.value_or(0)) * 0.5;
    return market.volume24h.value_or(0) * price;
}

template <class Key, class Value>
const Value* find(const std::map<Key, Value>& map, const std::optional<Key>& key) {
    if (!key) return nullptr;
    const auto it = map.find(*key);
    return it == map.end() ? nullptr : &it->second;
}

template <class T>
std::optional<T> copyOf(const T* value) {
    return value ? std::optional<T>(*value) : std::nullopt;
}

// The events reply: a required "events" list whose unreadable events are skipped.
std::vector<KalshiEventInfo> eventsFromJson(JsonView json) {
    return json::lossyList(json::require(json, "events"), kalshiEventFromJson);
}

}  // namespace

KalshiClient::KalshiClient(HTTPClient http, const Endpoints& endpoints, const Clock& clock)
    : http(std::move(http)), base(endpoints.kalshiAPI), clock(&clock) {}

const std::vector<std::string>& KalshiClient::featuredSeries() {
    static const std::vector<std::string> series = {
        // Games, matches and fights.
        "KXNFLGAME", "KXNBAGAME", "KXNHLGAME", "KXNCAAFGAME", "KXNCAAMBGAME", "KXMLBGAME", "KXEPLGAME",
        "KXUCLGAME", "KXLALIGAGAME", "KXSERIEAGAME", "KXUFCFIGHT", "KXCS2GAME", "KXDOTA2GAME",
        "KXATPCHALLENGERMATCH", "KXT20MATCH", "KXODIMATCH",
        // Crypto.
        "KXBTCD", "KXBTC", "KXETHD", "KXSOLD", "KXXRPD",
        // Rates, prices and indices.
        "KXFEDDECISION", "KXFED", "KXRATECUTCOUNT", "KXCPI", "KXPAYROLLS", "KXAAAGASW", "KXINXU",
        "KXNASDAQ100U", "KXGOLDD", "KXWTI",
        // Politics, culture and weather.
        "KXAPRPOTUS", "KXTRUTHSOCIAL", "KXNCAAFNEXTCOACH", "KXRT", "KXHIGHNY", "KXRAIN"};
    return series;
}

std::vector<KalshiMarketDTO> KalshiClient::collectPages(const std::vector<QueryItems>& queries,
                                                        const CancelToken& cancel) const {
    const std::string url = base + "/markets";
    const auto results = Batches::run(queries, batchSize, cancel, [&](const QueryItems& query, const CancelToken& token) {
        PageResult result;
        try {
            result.markets = http.decode(url, query, kalshiPageFromJson, token).markets;
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });

    // Within a batch the replies are taken in request order, which keeps the listing the same
    // from run to run whatever order the replies come back in.
    std::vector<KalshiMarketDTO> collected;
    std::size_t failures = 0;
    std::exception_ptr lastError;
    for (const auto& result : results) {
        if (result.markets) {
            collected.insert(collected.end(), result.markets->begin(), result.markets->end());
        } else {
            ++failures;
            lastError = result.error;
        }
    }
    if (collected.empty() && failures == queries.size() && lastError) std::rethrow_exception(lastError);
    return collected;
}

KalshiClient::Listing KalshiClient::markets(int limit, const std::optional<std::string>& cursor, int perSeries,
                                            const CancelToken& cancel) const {
    std::vector<QueryItems> queries;
    for (const auto& series : featuredSeries())
        queries.push_back({{"series_ticker", series}, {"status", "open"}, {"limit", "1000"}});
    queries.push_back({{"status", "open"}, {"limit", "1000"}, {"cursor", cursor}, {"mve_filter", "exclude"}});

    const std::vector<KalshiMarketDTO> collected = collectPages(queries, cancel);

    std::vector<KalshiMarketDTO> kept;
    std::set<std::string> keptTickers;
    for (const auto& market : collected) {
        if (passesQuoteFilter(market) && keptTickers.insert(market.ticker).second) kept.push_back(market);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const KalshiMarketDTO& a, const KalshiMarketDTO& b) {
        return dollarVolume(a) > dollarVolume(b);
    });

    std::vector<KalshiMarketDTO> selected;
    std::map<std::string, int> perKey;
    for (const auto& market : kept) {
        if (static_cast<long>(selected.size()) >= limit) break;
        int& count = perKey[seriesKey(market).value_or(market.ticker)];
        if (count >= perSeries) continue;
        ++count;
        selected.push_back(market);
    }

    std::set<std::string> seriesSet;
    for (const auto& market : selected) {
        if (auto key = seriesKey(market)) seriesSet.insert(std::move(*key));
    }

    // Series details and open events side by side, each in its own batches.
    std::map<std::string, KalshiSeries> series;
    std::map<std::string, KalshiEventInfo> openEvents;
    std::exception_ptr seriesFailure;
    {
        std::thread seriesThread([&] {
            try {
                series = seriesInfo(seriesSet, cancel);
            } catch (...) {
                seriesFailure = std::current_exception();
            }
        });
        try {
            openEvents = events(seriesSet, cancel);
        } catch (...) {
            seriesThread.join();
            throw;
        }
        seriesThread.join();
    }
    if (seriesFailure) std::rethrow_exception(seriesFailure);

    // Siblings come from every collected record, also those the filter or the cap left out.
    std::map<std::string, std::vector<KalshiMarketDTO>> siblings;
    std::set<std::string> seen;
    for (const auto& market : collected) {
        if (!seen.insert(market.ticker).second || !market.eventTicker) continue;
        siblings[*market.eventTicker].push_back(market);
    }

    std::vector<Market> mapped;
    static const std::vector<KalshiMarketDTO> none;
    for (const auto& market : selected) {
        const auto* family = find(siblings, market.eventTicker);
        if (auto result = market.toMarket(copyOf(find(series, seriesKey(market))),
                                          copyOf(find(openEvents, market.eventTicker)), family ? *family : none))
            mapped.push_back(std::move(*result));
    }
    return {withGameTimes(std::move(mapped), clock->now(), cancel), std::nullopt};
}

std::map<std::string, KalshiSeries> KalshiClient::seriesInfo(const std::set<std::string>& tickers,
                                                             const CancelToken& cancel) const {
    std::map<std::string, KalshiSeries> result;
    if (tickers.empty()) return result;
    const std::vector<std::string> list(tickers.begin(), tickers.end());
    const auto replies =
        Batches::run(list, batchSize, cancel, [&](const std::string& ticker, const CancelToken& token) {
            std::optional<KalshiSeries> series;
            // A ticker that is not a plain path segment is never requested.
            const auto segment = pathSegment(ticker);
            if (!segment) return series;
            try {
                const JsonDocument reply = json::parse(http.data(base + "/series/" + *segment, {}, {}, token));
                series = json::nested(reply, "series", kalshiSeriesFromJson);
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception&) {
            }
            return series;
        });
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (replies[i]) result.emplace(list[i], *replies[i]);
    }
    return result;
}

std::map<std::string, KalshiEventInfo> KalshiClient::events(const std::set<std::string>& series,
                                                            const CancelToken& cancel) const {
    std::map<std::string, KalshiEventInfo> result;
    if (series.empty()) return result;
    const std::vector<std::string> list(series.begin(), series.end());
    const std::string url = base + "/events";
    const auto replies =
        Batches::run(list, batchSize, cancel, [&](const std::string& ticker, const CancelToken& token) {
            try {
                return http.decode(url, {{"series_ticker", ticker}, {"status", "open"}, {"limit", "200"}},
                                   eventsFromJson, token);
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception&) {
                return std::vector<KalshiEventInfo>();
            }
        });
    for (const auto& reply : replies) {
        for (const auto& event : reply) result.insert_or_assign(event.eventTicker, event);
    }
    return result;
}

}  // namespace ondrika
