#include "core/venues/market_link.h"

#include <vector>

#include "core/util/link_finder.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

// The host of a website root such as "https://polymarket.com"; empty when it has none.
std::string domainOf(const std::string& website) {
    const auto address = parseWebAddress(website);
    return address ? address->host : std::string();
}

// One venue's website domains: its own, which people paste, and the configured one when that
// differs (a local stand-in, where links are followed to the configured address all the same).
struct VenueDomains {
    VenueDomains(const std::string& own, const std::string& configured)
        : own(domainOf(own)), configured(domainOf(configured)) {}
    std::string own;
    std::string configured;
};

// The three venues' website domains.
struct Domains {
    explicit Domains(const Endpoints& endpoints)
        : polymarket(Endpoints().polymarketWeb, endpoints.polymarketWeb),
          polymarketUS(Endpoints().polymarketUSWeb, endpoints.polymarketUSWeb),
          kalshi(Endpoints().kalshiWeb, endpoints.kalshiWeb) {}
    VenueDomains polymarket;
    VenueDomains polymarketUS;
    VenueDomains kalshi;
};

// The domain itself or any of its subdomains ("www.kalshi.com"), but not a host that merely ends
// in the same letters ("notkalshi.com").
bool belongsTo(const std::string& host, const std::string& domain) {
    if (domain.empty()) return false;
    if (host == domain) return true;
    return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

bool belongsTo(const std::string& host, const VenueDomains& domains) {
    return belongsTo(host, domains.own) || belongsTo(host, domains.configured);
}

std::optional<MarketLink> polymarketLink(std::vector<std::string> segments) {
    // A first segment of two characters is the site's language ("/es/event/...").
    if (!segments.empty() && Text::graphemeCount(segments.front()) == 2) segments.erase(segments.begin());
    if (segments.size() < 2) return std::nullopt;
    if (segments[0] == "event") {
        std::optional<std::string> market;
        if (segments.size() > 2) market = segments[2];
        return MarketLink{MarketLink::PolymarketEvent{segments[1], market}};
    }
    if (segments[0] == "market") return MarketLink{MarketLink::PolymarketMarket{segments[1]}};
    return std::nullopt;
}

std::optional<MarketLink> polymarketUSLink(const std::vector<std::string>& segments, const WebAddress& url) {
    std::optional<std::string> queryMarket = url.queryValue("marketSlug");
    if (queryMarket && queryMarket->empty()) queryMarket.reset();
    if (segments.size() > 1 && segments[0] == "event") {
        std::optional<std::string> market = queryMarket;
        if (!market && segments.size() > 2) market = segments[2];
        return MarketLink{MarketLink::PolymarketUS{segments[1], market}};
    }
    if (segments.size() >= 3 && segments[0] == "sports")
        return MarketLink{MarketLink::PolymarketUS{segments.back(), queryMarket}};
    return std::nullopt;
}

std::optional<MarketLink> kalshiLink(const std::vector<std::string>& segments) {
    if (segments.size() < 2 || segments[0] != "markets") return std::nullopt;
    return MarketLink{MarketLink::Kalshi{Text::uppercase(segments.back())}};
}

std::optional<MarketLink> parseWith(const WebAddress& url, const Domains& domains) {
    if (url.host.empty()) return std::nullopt;
    std::vector<std::string> segments;
    for (const auto& segment : url.pathSegments) {
        if (!segment.empty()) segments.push_back(segment);
    }
    if (belongsTo(url.host, domains.polymarket)) return polymarketLink(std::move(segments));
    if (belongsTo(url.host, domains.polymarketUS)) return polymarketUSLink(segments, url);
    if (belongsTo(url.host, domains.kalshi)) return kalshiLink(segments);
    return std::nullopt;
}

}  // namespace

std::optional<MarketLink> MarketLink::parse(const WebAddress& url, const Endpoints& endpoints) {
    return parseWith(url, Domains(endpoints));
}

std::optional<MarketLink> MarketLink::find(std::string_view text, const Endpoints& endpoints) {
    const Domains domains(endpoints);
    for (const auto& link : LinkFinder::find(text)) {
        if (auto parsed = parseWith(link.address, domains)) return parsed;
    }
    return std::nullopt;
}

}  // namespace ondrika
