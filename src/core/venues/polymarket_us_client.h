#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/endpoints.h"
#include "core/models/market.h"
#include "core/networking/http_client.h"
#include "core/util/cancel.h"
#include "core/venues/polymarket_us_records.h"

namespace ondrika {

// The read-only client of the Polymarket US exchange's public gateway. A small immutable value:
// copy it freely and call it from any thread. HTTP, transport and reading errors (a DecodeError
// naming the field) reach the caller unchanged.
class PolymarketUSClient {
public:
    // Quotes are read in consecutive batches of this many.
    static constexpr std::size_t quoteBatchSize = 4;

    explicit PolymarketUSClient(HTTPClient http = HTTPClient(), const Endpoints& endpoints = Endpoints());

    HTTPClient http;
    std::string base;  // the gateway root; every request is this plus a path

    // The busiest events' markets: `events` events by volume, each event's markets by price of
    // Yes (highest first, stable) cut to `perEvent`, all cut to `limit`, the first `enrich` of
    // them with live quotes. Fails when the event list cannot be read.
    std::vector<Market> markets(int events, int perEvent, int limit, int enrich, const CancelToken& cancel = {}) const;

    // The listable markets of one event, in the event's order, as the event reply prices them.
    std::vector<Market> eventMarkets(const std::string& slug, const CancelToken& cancel = {}) const;

    // One market by its slug, with its live quote when that can be read; none when it is closed,
    // inactive, hidden or cannot be priced (then no quote is asked for).
    std::optional<Market> market(const std::string& slug, const CancelToken& cancel = {}) const;

    // The best bid and offer of one market.
    USBBO bbo(const std::string& slug, const CancelToken& cancel = {}) const;

    // The same markets in the same order, the first `count` with their quotes applied where a
    // quote could be read (by venueID, the market's slug). Never throws but Cancelled.
    std::vector<Market> enriched(std::vector<Market> markets, std::size_t count, const CancelToken& cancel = {}) const;

    // A slug as one percent-encoded path segment; none for "", "." and "..", which a URL would
    // read as no segment or a step up the path. A slug is user input when it comes from a link.
    static std::optional<std::string> pathSegment(std::string_view slug);

private:
    // The gateway root plus `prefix` and the slug as one segment, plus `suffix`. Throws
    // HTTPError::invalidURL for a slug that cannot be a segment.
    std::string slugURL(std::string_view prefix, const std::string& slug, std::string_view suffix = {}) const;
};

}  // namespace ondrika
