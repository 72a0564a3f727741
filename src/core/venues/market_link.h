#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/models/endpoints.h"
#include "core/util/web_address.h"

namespace ondrika {

// A link to a market page of one of the three venues, read from pasted text. Slugs, events and
// tickers are the link's path segments, percent-decoded and otherwise as written (the ticker
// upper-cased): they are user input, never trusted as a path.
struct MarketLink {
    // An event page of the Polymarket website, with one of its markets when the link names one.
    struct PolymarketEvent {
        std::string slug;
        std::optional<std::string> market;
        friend bool operator==(const PolymarketEvent&, const PolymarketEvent&) = default;
    };
    // A single-market page of the Polymarket website.
    struct PolymarketMarket {
        std::string slug;
        friend bool operator==(const PolymarketMarket&, const PolymarketMarket&) = default;
    };
    // A market page of the Kalshi website; the ticker in upper case.
    struct Kalshi {
        std::string ticker;
        friend bool operator==(const Kalshi&, const Kalshi&) = default;
    };
    // An event or sports page of the Polymarket US website, with the market it names, if any.
    struct PolymarketUS {
        std::string event;
        std::optional<std::string> market;
        friend bool operator==(const PolymarketUS&, const PolymarketUS&) = default;
    };

    std::variant<PolymarketEvent, PolymarketMarket, Kalshi, PolymarketUS> value;
    friend bool operator==(const MarketLink&, const MarketLink&) = default;

    // The first link in the text that names a venue's market page; links to other sites, and
    // venue links of another shape, are passed over. The website domains come from `endpoints`.
    static std::optional<MarketLink> find(std::string_view text, const Endpoints& endpoints = Endpoints());

    // The market page a web address names, or none. A host belongs to a venue when it is the
    // venue's website domain or one of its subdomains; hosts are tried for Polymarket, then
    // Polymarket US, then Kalshi. Path words and the query item name are compared exactly.
    static std::optional<MarketLink> parse(const WebAddress& url, const Endpoints& endpoints = Endpoints());
};

}  // namespace ondrika
