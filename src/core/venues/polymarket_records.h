#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/market.h"
#include "core/models/trades.h"
#include "core/util/clock.h"
#include "core/util/json.h"

// The records in which Polymarket's public market-data and data services answer, and how each
// becomes one of the shared records. Each field is read with one of three strengths:
//  - required: present, not null, of its type, else the record (and the whole reply) fails;
//  - strict: missing or null leaves it absent, a wrong type fails the record;
//  - lenient: anything unreadable leaves it absent.
// Every failure is a DecodeError whose path names the field ("[3].question").
namespace ondrika {

// One market of the market-data API. The venue writes outcome names, prices and token ids as
// JSON text inside strings, and numbers sometimes as strings.
struct GammaMarketDTO {
    struct EventDTO {
        std::optional<std::string> title;
        std::optional<std::string> category;
        std::optional<std::string> slug;
        std::optional<bool> negRiskAugmented;
        std::optional<bool> live;
        std::optional<bool> ended;
        friend bool operator==(const EventDTO&, const EventDTO&) = default;
    };

    std::string id;                           // a string, an integer in decimal, else "0"
    std::optional<bool> closed;               // lenient
    std::optional<bool> active;               // lenient
    std::optional<bool> negRisk;              // lenient
    std::string question;                     // required
    std::optional<std::string> conditionId;   // strict
    std::optional<std::string> slug;          // strict
    std::optional<std::string> description;   // strict
    std::optional<std::string> category;      // strict; else the tag labels joined by ", "
    std::optional<std::string> endDate;       // strict, text read as a time by the mapping
    std::optional<std::string> image;         // strict
    std::optional<std::string> outcomes;      // strict: JSON text of a list of names
    std::optional<std::string> outcomePrices; // strict: JSON text of a list of price texts
    std::optional<std::string> clobTokenIds;  // strict: JSON text of a list of token ids
    std::optional<double> volume;             // "volumeNum", else "volume"; lenient flexible
    std::optional<double> volume24hr;         // lenient flexible
    std::optional<double> liquidity;          // "liquidityNum", else "liquidity"; lenient flexible
    std::optional<double> bestBid;            // lenient flexible
    std::optional<double> bestAsk;            // lenient flexible
    std::optional<double> oneDayPriceChange;  // lenient flexible
    std::optional<std::vector<EventDTO>> events;  // lenient: one bad event drops the list
    std::optional<double> takerFeeRate;       // from "feesEnabled" and "feeSchedule"
    bool feesUnstated = false;                // "feesEnabled" true with no readable rate
    std::optional<std::string> groupItemTitle;  // lenient
    std::optional<TimePoint> gameStart;       // "gameStartTime", else "eventStartTime"

    friend bool operator==(const GammaMarketDTO&, const GammaMarketDTO&) = default;

    // A JSON list of strings sent inside a string; an empty list for anything else. Never throws.
    static std::vector<std::string> stringArray(const std::optional<std::string>& text);
    // stringArray of price texts, each read as a whole decimal number; texts that do not read are
    // left out (order kept).
    static std::vector<double> numberArray(const std::optional<std::string>& text);
    // "2026-03-01 18:30:00+00" (date, one blank, time, offset in hours with optional minutes).
    static std::optional<TimePoint> parseSpaced(std::string_view text);

    // The shared market, or none when the outcome names and prices cannot be paired.
    // `now` decides the game status.
    std::optional<Market> toMarket(TimePoint now) const;
    std::optional<GameStatus> gameStatus(TimePoint now) const;
};

GammaMarketDTO gammaMarketFromJson(JsonView json);
// A whole market-data reply: a JSON array of markets; one bad market fails it.
std::vector<GammaMarketDTO> gammaMarketsFromJson(JsonView json);

// A whole market-data reply mapped straight onto markets, as the market list reads it: the same
// checks and failures as gammaMarketsFromJson and the same markets as toMarket of each record,
// with no record built on the way (only the texts a market keeps are copied out of the reply).
struct GammaMarketPage {
    std::vector<Market> markets;  // the records that map, in reply order
    std::size_t records = 0;      // every record of the reply, mapped or not
};
GammaMarketPage gammaMarketPageFromJson(JsonView json, TimePoint now);

// One event of the market-data API's event list.
struct GammaEventDTO {
    std::optional<std::string> title;
    std::optional<std::string> slug;
    std::optional<bool> negRiskAugmented;
    std::optional<std::vector<GammaMarketDTO>> markets;  // one bad market fails the event
    friend bool operator==(const GammaEventDTO&, const GammaEventDTO&) = default;
};

GammaEventDTO gammaEventFromJson(JsonView json);

// One trade of the public trade feed. Numbers must be JSON numbers.
struct DataTradeDTO {
    std::string proxy_wallet;
    std::string side;
    std::string token_id;
    std::string condition_id;
    double size = 0;
    double price = 0;
    double timestamp = 0;  // seconds since 1970-01-01 00:00 UTC
    std::optional<std::string> title;
    std::optional<std::string> slug;
    std::optional<std::string> outcome;
    std::optional<std::string> name;
    std::optional<std::string> pseudonym;
    std::optional<std::string> transaction_hash;

    // None when the side is neither buy nor sell (in any letter case), the price lies outside
    // 0...1, or the size is not a finite number above 0.
    std::optional<PublicTrade> toTrade() const;
};

// One open position of a wallet.
struct DataPositionDTO {
    std::string proxy_wallet;
    std::string token_id;
    std::string condition_id;
    std::optional<double> current_size;
    std::optional<double> avg_price;
    std::optional<double> current_price;
    std::optional<double> current_value;
    std::optional<double> total_pnl;
    std::optional<double> percent_pnl;
    std::optional<std::string> title;
    std::optional<std::string> slug;
    std::optional<std::string> outcome;

    WalletPosition toPosition() const;
};

// One row of the profit leaderboard.
struct LeaderboardDTO {
    std::int64_t rank = 0;
    std::string user_id;
    double pnl = 0;
    std::optional<double> volume;
    std::optional<std::string> user_name;

    // The name is user_name when present (even empty), else the shortened wallet.
    LeaderboardEntry toEntry() const;
};

DataTradeDTO dataTradeFromJson(JsonView json);
DataPositionDTO dataPositionFromJson(JsonView json);
LeaderboardDTO leaderboardRowFromJson(JsonView json);

// The envelope of every data-API reply: the records in its required "data" array.
template <class Decode>
auto dataPageFromJson(JsonView json, Decode decode) {
    return json::requireList(json, "data", decode);
}

}  // namespace ondrika
