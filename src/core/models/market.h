#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/models/endpoints.h"
#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

enum class Venue { polymarket, kalshi, polymarketUS, other };

namespace VenueInfo {
// "polymarket", "kalshi", "polymarketus", "other": the JSON form and the id.
const char* rawValue(Venue venue);
// "Polymarket", "Kalshi", "Polymarket US", "Other venue".
const char* displayName(Venue venue);
// Exact, case-sensitive match of the raw value.
std::optional<Venue> fromRaw(std::string_view text);
inline constexpr Venue allCases[] = {Venue::polymarket, Venue::kalshi, Venue::polymarketUS, Venue::other};
// The venues with a live market-data client, in this order.
inline constexpr Venue live[] = {Venue::polymarket, Venue::kalshi, Venue::polymarketUS};
}  // namespace VenueInfo

enum class GameStatus { upcoming, live, ended };

namespace GameStatusInfo {
const char* rawValue(GameStatus status);
std::optional<GameStatus> fromRaw(std::string_view text);
}  // namespace GameStatusInfo

// One outcome of a market; `price` is a probability between 0 and 1 (not clamped).
struct Outcome {
    std::string name;
    double price = 0;
    std::optional<std::string> tokenID;

    // The token id when there is one, else the name.
    const std::string& id() const { return tokenID ? *tokenID : name; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// One tradeable market on one venue. Prices are probabilities; money is dollars on every venue
// (volumes counted in contracts or shares are converted when the venue's record is mapped).
struct Market {
    Venue venue = Venue::polymarket;
    std::string venueID;
    std::optional<std::string> conditionID;
    std::optional<std::string> slug;
    std::string question;
    std::string details;
    std::optional<std::string> category;
    std::vector<Outcome> outcomes;
    double volumeTotal = 0;
    double volume24h = 0;
    double liquidity = 0;
    std::optional<double> bestBid;
    std::optional<double> bestAsk;
    std::optional<double> priceChange24h;
    std::optional<TimePoint> endDate;
    std::optional<std::string> imageURL;
    std::optional<double> takerFeeRate;
    // The venue says fees apply but states no rate: no edge can be priced. Stored only when true.
    bool feesUnstated = false;
    std::optional<std::string> eventTitle;
    std::optional<std::string> groupLabel;
    std::optional<std::string> eventSlug;
    std::optional<bool> exclusive;
    std::optional<bool> exhaustive;
    std::optional<std::string> league;
    std::optional<TimePoint> gameStartTime;
    std::optional<GameStatus> gameStatus;

    // "<venue raw value>:<venueID>", e.g. "polymarket:12345"; stored documents key markets by it.
    std::string id() const;
    bool isBinary() const { return outcomes.size() == 2; }
    // The first outcome's price; 0 without outcomes.
    double leadPrice() const { return outcomes.empty() ? 0 : outcomes.front().price; }
    // bestAsk - bestBid when both are present and the bid is not above the ask.
    std::optional<double> spread() const;
    // Seconds from `now` to endDate (negative once passed).
    std::optional<double> timeToResolution(TimePoint now) const;
    // The market's public page on its venue, when it has one.
    std::optional<std::string> webURL(const Endpoints& endpoints = Endpoints()) const;

    friend bool operator==(const Market&, const Market&) = default;
};

// Stored JSON forms: strict, absent optionals left out, dates as whole-second ISO 8601 text.
Json toJson(const Outcome& outcome);
Json toJson(const Market& market);
Outcome outcomeFromJson(JsonView json);  // throws DecodeError naming the key
Market marketFromJson(JsonView json);    // throws DecodeError naming the key

std::size_t hashValue(const Outcome& outcome);
std::size_t hashValue(const Market& market);

}  // namespace ondrika

template <>
struct std::hash<ondrika::Outcome> {
    std::size_t operator()(const ondrika::Outcome& outcome) const { return ondrika::hashValue(outcome); }
};
template <>
struct std::hash<ondrika::Market> {
    std::size_t operator()(const ondrika::Market& market) const { return ondrika::hashValue(market); }
};
