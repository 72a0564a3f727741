#include "core/models/market.h"

#include <cctype>
#include <cmath>
#include <functional>

#include "core/models/polymarket_us_links.h"
#include "core/util/encoding.h"
#include "core/util/json_table.h"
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

// The `wanted` column of the first row whose `column` holds the value, or nullopt; the raw words
// compare as text.
template <class Row, std::size_t N, class Column, class Value, class Wanted>
std::optional<Wanted> columnWhere(const Row (&rows)[N], Column Row::*column, const Value& value,
                                  Wanted Row::*wanted) {
    for (const auto& row : rows) {
        if (row.*column == value) return row.*wanted;
    }
    return std::nullopt;
}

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

}  // namespace

namespace VenueInfo {

const char* rawValue(Venue venue) {
    return columnWhere(kVenues, &VenueRow::venue, venue, &VenueRow::raw).value_or("other");
}

const char* displayName(Venue venue) {
    return columnWhere(kVenues, &VenueRow::venue, venue, &VenueRow::display).value_or("Other venue");
}

std::optional<Venue> fromRaw(std::string_view text) {
    return columnWhere(kVenues, &VenueRow::raw, text, &VenueRow::venue);
}

}  // namespace VenueInfo

namespace GameStatusInfo {

const char* rawValue(GameStatus status) {
    return columnWhere(kGameStatuses, &GameStatusRow::status, status, &GameStatusRow::raw).value_or("upcoming");
}

std::optional<GameStatus> fromRaw(std::string_view text) {
    return columnWhere(kGameStatuses, &GameStatusRow::raw, text, &GameStatusRow::status);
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

namespace {

const auto kOutcomeFields = json::fields(json::field("name", &Outcome::name), json::field("price", &Outcome::price),
                                         json::field("tokenID", &Outcome::tokenID));

}  // namespace

Json toJson(const Outcome& outcome) { return json::write(outcome, kOutcomeFields); }
Outcome outcomeFromJson(JsonView object) { return json::read<Outcome>(object, kOutcomeFields); }

namespace {

const auto kMarketFields = json::fields(
    json::field("venue", &Market::venue, json::word(VenueInfo::rawValue, VenueInfo::fromRaw, "Unknown venue ")),
    json::field("venueID", &Market::venueID), json::field("conditionID", &Market::conditionID),
    json::field("slug", &Market::slug), json::field("question", &Market::question),
    json::field("details", &Market::details), json::field("category", &Market::category),
    json::field("outcomes", &Market::outcomes, json::nestedRecord<Outcome>(toJson, outcomeFromJson)),
    json::field("volumeTotal", &Market::volumeTotal), json::field("volume24h", &Market::volume24h),
    json::field("liquidity", &Market::liquidity), json::field("bestBid", &Market::bestBid),
    json::field("bestAsk", &Market::bestAsk), json::field("priceChange24h", &Market::priceChange24h),
    json::field("endDate", &Market::endDate), json::field("imageURL", &Market::imageURL),
    json::field("takerFeeRate", &Market::takerFeeRate), json::field("feesUnstated", &Market::feesUnstated, json::Flag{}),
    json::field("eventTitle", &Market::eventTitle), json::field("groupLabel", &Market::groupLabel),
    json::field("eventSlug", &Market::eventSlug), json::field("exclusive", &Market::exclusive),
    json::field("exhaustive", &Market::exhaustive), json::field("league", &Market::league),
    json::field("gameStartTime", &Market::gameStartTime),
    json::field("gameStatus", &Market::gameStatus,
                json::word(GameStatusInfo::rawValue, GameStatusInfo::fromRaw, "Unknown game status ")));

}  // namespace

Json toJson(const Market& market) { return json::write(market, kMarketFields); }
Market marketFromJson(JsonView object) { return json::read<Market>(object, kMarketFields); }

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
