#include "core/models/market.h"

#include <cctype>
#include <cmath>
#include <functional>

#include "core/models/polymarket_us_links.h"
#include "core/util/encoding.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

struct VenueRow {
    Venue venue;
    const char* raw;
    const char* display;
};

constexpr VenueRow kVenues[] = {
    {Venue::polymarket, "polymarket", "Polymarket"},
    {Venue::kalshi, "kalshi", "Kalshi"},
    {Venue::polymarketUS, "polymarketus", "Polymarket US"},
    {Venue::other, "other", "Other venue"},
};

struct GameStatusRow {
    GameStatus status;
    const char* raw;
};

constexpr GameStatusRow kGameStatuses[] = {
    {GameStatus::upcoming, "upcoming"},
    {GameStatus::live, "live"},
    {GameStatus::ended, "ended"},
};

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// 0 and -0 compare equal, so they must hash alike.
std::size_t hashDouble(double value) { return std::hash<double>()(value == 0 ? 0.0 : value); }

template <class T>
std::size_t hashOptional(const std::optional<T>& value) {
    if (!value) return 0x51ed270b;
    if constexpr (std::is_same_v<T, double>) return hashDouble(*value) + 1;
    else if constexpr (std::is_same_v<T, TimePoint>) return std::hash<long long>()(value->time_since_epoch().count()) + 1;
    else if constexpr (std::is_enum_v<T>) return std::hash<int>()(static_cast<int>(*value)) + 1;
    else return std::hash<T>()(*value) + 1;
}

Venue venueFromJson(JsonView object, std::string_view key) {
    const std::string text = json::requireString(object, key);
    const auto venue = VenueInfo::fromRaw(text);
    if (!venue) throw DecodeError(std::string(key), "Unknown venue " + text);
    return *venue;
}

}  // namespace

namespace VenueInfo {

const char* rawValue(Venue venue) {
    for (const auto& row : kVenues) {
        if (row.venue == venue) return row.raw;
    }
    return "other";
}

const char* displayName(Venue venue) {
    for (const auto& row : kVenues) {
        if (row.venue == venue) return row.display;
    }
    return "Other venue";
}

std::optional<Venue> fromRaw(std::string_view text) {
    for (const auto& row : kVenues) {
        if (text == row.raw) return row.venue;
    }
    return std::nullopt;
}

}  // namespace VenueInfo

namespace GameStatusInfo {

const char* rawValue(GameStatus status) {
    for (const auto& row : kGameStatuses) {
        if (row.status == status) return row.raw;
    }
    return "upcoming";
}

std::optional<GameStatus> fromRaw(std::string_view text) {
    for (const auto& row : kGameStatuses) {
        if (text == row.raw) return row.status;
    }
    return std::nullopt;
}

}  // namespace GameStatusInfo

std::string Market::id() const { return std::string(VenueInfo::rawValue(venue)) + ":" + venueID; }

std::optional<double> Market::spread() const {
    if (!bestBid || !bestAsk) return std::nullopt;
    // A NaN fails this comparison and gives no spread.
    if (!(*bestBid <= *bestAsk)) return std::nullopt;
    return *bestAsk - *bestBid;
}

std::optional<double> Market::timeToResolution(TimePoint now) const {
    if (!endDate) return std::nullopt;
    return secondsBetween(now, *endDate);
}

std::optional<std::string> Market::webURL(const Endpoints& endpoints) const {
    switch (venue) {
        case Venue::kalshi:
            // Tickers are plain letters, digits, dots and hyphens; anything else gets no link
            // rather than a link whose path it could bend.
            for (const char c : venueID) {
                const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
                if (!plain) return std::nullopt;
            }
            return endpoints.kalshiWeb + "/markets/" + Text::lowercase(venueID);
        case Venue::polymarket:
            if (!slug) return std::nullopt;
            // Encoded as one path segment: a slug with a space still links, one with "/" or "?"
            // cannot reach another page.
            return endpoints.polymarketWeb + "/market/" + percentEncodePathSegment(*slug);
        case Venue::polymarketUS:
            return PolymarketUS::webURL(eventSlug, slug, league, question, endpoints);
        case Venue::other:
            return std::nullopt;
    }
    return std::nullopt;
}

Json toJson(const Outcome& outcome) {
    Json object = Json::object();
    object["name"] = outcome.name;
    json::put(object, "price", outcome.price);
    json::putOptional(object, "tokenID", outcome.tokenID);
    return object;
}

Outcome outcomeFromJson(JsonView object) {
    Outcome outcome;
    outcome.name = json::requireString(object, "name");
    outcome.price = json::requireNumber(object, "price");
    outcome.tokenID = json::optionalString(object, "tokenID");
    return outcome;
}

Json toJson(const Market& market) {
    Json object = Json::object();
    object["venue"] = VenueInfo::rawValue(market.venue);
    object["venueID"] = market.venueID;
    json::putOptional(object, "conditionID", market.conditionID);
    json::putOptional(object, "slug", market.slug);
    object["question"] = market.question;
    object["details"] = market.details;
    json::putOptional(object, "category", market.category);
    Json outcomes = Json::array();
    for (const auto& outcome : market.outcomes) outcomes.push_back(toJson(outcome));
    object["outcomes"] = std::move(outcomes);
    json::put(object, "volumeTotal", market.volumeTotal);
    json::put(object, "volume24h", market.volume24h);
    json::put(object, "liquidity", market.liquidity);
    json::put(object, "bestBid", market.bestBid);
    json::put(object, "bestAsk", market.bestAsk);
    json::put(object, "priceChange24h", market.priceChange24h);
    json::putDate(object, "endDate", market.endDate);
    json::putOptional(object, "imageURL", market.imageURL);
    json::put(object, "takerFeeRate", market.takerFeeRate);
    if (market.feesUnstated) object["feesUnstated"] = true;
    json::putOptional(object, "eventTitle", market.eventTitle);
    json::putOptional(object, "groupLabel", market.groupLabel);
    json::putOptional(object, "eventSlug", market.eventSlug);
    json::putOptional(object, "exclusive", market.exclusive);
    json::putOptional(object, "exhaustive", market.exhaustive);
    json::putOptional(object, "league", market.league);
    json::putDate(object, "gameStartTime", market.gameStartTime);
    if (market.gameStatus) object["gameStatus"] = GameStatusInfo::rawValue(*market.gameStatus);
    return object;
}

Market marketFromJson(JsonView object) {
    Market market;
    market.venue = venueFromJson(object, "venue");
    market.venueID = json::requireString(object, "venueID");
    market.conditionID = json::optionalString(object, "conditionID");
    market.slug = json::optionalString(object, "slug");
    market.question = json::requireString(object, "question");
    market.details = json::requireString(object, "details");
    market.category = json::optionalString(object, "category");
    market.outcomes = json::requireList(object, "outcomes", outcomeFromJson);
    market.volumeTotal = json::requireNumber(object, "volumeTotal");
    market.volume24h = json::requireNumber(object, "volume24h");
    market.liquidity = json::requireNumber(object, "liquidity");
    market.bestBid = json::optionalNumber(object, "bestBid");
    market.bestAsk = json::optionalNumber(object, "bestAsk");
    market.priceChange24h = json::optionalNumber(object, "priceChange24h");
    market.endDate = json::optionalDate(object, "endDate");
    market.imageURL = json::optionalString(object, "imageURL");
    market.takerFeeRate = json::optionalNumber(object, "takerFeeRate");
    market.feesUnstated = json::optionalBool(object, "feesUnstated").value_or(false);
    market.eventTitle = json::optionalString(object, "eventTitle");
    market.groupLabel = json::optionalString(object, "groupLabel");
    market.eventSlug = json::optionalString(object, "eventSlug");
    market.exclusive = json::optionalBool(object, "exclusive");
    market.exhaustive = json::optionalBool(object, "exhaustive");
    market.league = json::optionalString(object, "league");
    market.gameStartTime = json::optionalDate(object, "gameStartTime");
    if (const auto status = json::optionalString(object, "gameStatus")) {
        market.gameStatus = GameStatusInfo::fromRaw(*status);
        if (!market.gameStatus) throw DecodeError("gameStatus", "Unknown game status " + *status);
    }
    return market;
}

std::size_t hashValue(const Outcome& outcome) {
    std::size_t seed = std::hash<std::string>()(outcome.name);
    combine(seed, hashDouble(outcome.price));
    combine(seed, hashOptional(outcome.tokenID));
    return seed;
}

std::size_t hashValue(const Market& market) {
    std::size_t seed = std::hash<int>()(static_cast<int>(market.venue));
    combine(seed, std::hash<std::string>()(market.venueID));
    combine(seed, hashOptional(market.conditionID));
    combine(seed, hashOptional(market.slug));
    combine(seed, std::hash<std::string>()(market.question));
    combine(seed, std::hash<std::string>()(market.details));
    combine(seed, hashOptional(market.category));
    for (const auto& outcome : market.outcomes) combine(seed, hashValue(outcome));
    combine(seed, hashDouble(market.volumeTotal));
    combine(seed, hashDouble(market.volume24h));
    combine(seed, hashDouble(market.liquidity));
    combine(seed, hashOptional(market.bestBid));
    combine(seed, hashOptional(market.bestAsk));
    combine(seed, hashOptional(market.priceChange24h));
    combine(seed, hashOptional(market.endDate));
    combine(seed, hashOptional(market.imageURL));
    combine(seed, hashOptional(market.takerFeeRate));
    combine(seed, std::hash<bool>()(market.feesUnstated));
    combine(seed, hashOptional(market.eventTitle));
    combine(seed, hashOptional(market.groupLabel));
    combine(seed, hashOptional(market.eventSlug));
    combine(seed, hashOptional(market.exclusive));
    combine(seed, hashOptional(market.exhaustive));
    combine(seed, hashOptional(market.league));
    combine(seed, hashOptional(market.gameStartTime));
    combine(seed, hashOptional(market.gameStatus));
    return seed;
}

}  // namespace ondrika
