#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/price_point.h"
#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

// A crypto coin's spot context for a market about its price.
struct SpotPrice {
    std::string asset;   // the exchange symbol
    std::string name;    // the coin's name
    double price = 0;    // US dollars
    std::string source;  // where the price came from
    TimePoint at;
    std::optional<double> strike;  // the dollar line named in the question
    std::optional<double> volatility;  // annualised, from hourly closes
    std::optional<std::int64_t> volatilityDays;
    std::optional<double> roughYes;  // a rough model chance of Yes
    std::optional<std::string> roughKind;
    std::optional<std::string> wanted;  // the exchange the rules name, when another stood in for it

    // (strike - price) / price: positive when the strike lies above the spot price.
    std::optional<double> distance() const;
    friend bool operator==(const SpotPrice&, const SpotPrice&) = default;
};

// Timing and movement facts of one market. Prices are the first outcome's, on the 0-to-1 scale.
struct MarketFacts {
    enum class GameState { upcoming, live, finished };
    static constexpr GameState allGameStates[] = {GameState::upcoming, GameState::live, GameState::finished};

    std::optional<TimePoint> openedAt;
    std::optional<TimePoint> startsAt;  // the game's start
    std::optional<GameState> game;
    std::optional<std::string> score;  // pieces separated by "|"
    std::optional<double> move24h;     // price now minus price a day ago
    std::optional<double> move7d;
    std::optional<SpotPrice> spot;
    std::optional<double> high24h;
    std::optional<double> low24h;
    std::optional<TimePoint> dayStart;  // time of the first of the day's points
    std::optional<double> burstFrom;    // the day's chosen move within 6 hours ...
    std::optional<double> burstTo;
    std::optional<TimePoint> burstStart;
    std::optional<TimePoint> burstEnd;

    // burstTo - burstFrom when both are present; positive for an upward burst.
    std::optional<double> burst() const;
    bool live() const { return game == GameState::live; }
    // A move of 0.1 over the day, a day range of 0.1 or a burst of 0.08 (the last two less 1e-9).
    bool sharpMove() const;
    // The score with a trailing series length put in words: "2-1|Bo5" gives "2-1, best of 5".
    std::optional<std::string> scoreText() const;

    // Reads the day's price history into the day's high, low, start and chosen burst. Points of
    // the last 86400 s (both ends included) are sorted by time, the current price appended when it
    // is above 0; with fewer than three points nothing changes. Other fields are never touched.
    void applyDay(const std::vector<PricePoint>& history, double priceNow, TimePoint now);

    friend bool operator==(const MarketFacts&, const MarketFacts&) = default;
};

const char* rawValue(MarketFacts::GameState state);  // "upcoming", "live", "finished"

// Stored forms: absent optionals are left out; missing or null reads as absent; unknown keys are
// ignored. A "game" word outside the three, a malformed "spot" or a SpotPrice missing one of
// "asset", "name", "price", "source", "at" fails.
Json toJson(const SpotPrice& spot);
Json toJson(const MarketFacts& facts);
SpotPrice spotPriceFromJson(JsonView json);      // throws DecodeError naming the key
MarketFacts marketFactsFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
