#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/market.h"
#include "core/util/json.h"

// The records in which the Polymarket US gateway answers, and how they become shared markets.
// Reading is lenient: a field whose value is missing, null or of another type reads as absent,
// numbers may be JSON numbers or numeric strings, and lists skip the elements that cannot be
// read. Only what is marked required (or strict: present and of the wrong type) fails a record,
// with a DecodeError whose path names the field.
namespace ondrika {

struct USEventDTO;

// A price as the gateway wraps it: {"value": "0.55", "currency": "USD"}; only the value is read.
struct USQuote {
    std::optional<double> value;
    friend bool operator==(const USQuote&, const USQuote&) = default;
};

// One market of the exchange. Prices are probabilities (the dollar price of one share).
struct USMarketDTO {
    // One side of the market; the long side carries the price of Yes.
    struct Side {
        std::optional<bool> isLong;  // "long"
        std::optional<double> price;
        friend bool operator==(const Side&, const Side&) = default;
    };

    std::string slug;  // required
    std::optional<std::string> question;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> category;
    std::optional<std::string> endDate;  // the date as written
    std::optional<std::string> image;    // the address of the market's picture
    std::optional<bool> active;
    std::optional<bool> closed;
    std::optional<bool> hidden;
    std::optional<double> bestBid;    // the value of "bestBidQuote"
    std::optional<double> bestAsk;    // the value of "bestAskQuote"
    std::optional<double> longPrice;  // the price of the first long side of "marketSides"
    friend bool operator==(const USMarketDTO&, const USMarketDTO&) = default;

    // The market, or none when it is closed, inactive, hidden or has no usable price. `event`
    // gives the question its base text and the market its event fields.
    std::optional<Market> toMarket(const USEventDTO* event) const;
};

// One event of the exchange with its markets.
struct USEventDTO {
    struct Tag {
        struct League {
            std::optional<std::string> slug;  // strict
            friend bool operator==(const League&, const League&) = default;
        };
        std::optional<League> league;  // strict
        friend bool operator==(const Tag&, const Tag&) = default;
    };

    std::optional<std::string> slug;
    std::optional<std::string> title;
    std::optional<std::string> category;
    // The league slug of the primary tag, else of the first tag in "tags" that has one.
    std::optional<std::string> league;
    std::vector<USMarketDTO> markets;  // the markets that could be read, in the event's order
    friend bool operator==(const USEventDTO&, const USEventDTO&) = default;

    // The event's listable markets, each mapped with this event, in the event's order.
    std::vector<Market> toMarkets() const;
};

// The best bid and offer of one market, with the shares traded and resting at the top.
struct USBBO {
    std::optional<double> bestBid;
    std::optional<double> bestAsk;
    std::optional<double> current;       // "currentPx"
    std::optional<double> sharesTraded;
    std::optional<double> bidShares;
    std::optional<double> askShares;
    friend bool operator==(const USBBO&, const USBBO&) = default;

    // A copy of the market with this quote on it: bid and ask replaced (also by nothing), the
    // outcomes repriced from the mid of a sane book or else the current price, the total volume
    // in dollars from the shares traded when known (at the current price, else the new lead
    // price), and the liquidity at the top of the book.
    Market applied(Market market) const;
};

USQuote usQuoteFromJson(JsonView json);                // fails when not an object
USMarketDTO::Side usMarketSideFromJson(JsonView json);  // fails when not an object
USMarketDTO usMarketFromJson(JsonView json);           // fails when not an object or without a string "slug"
USEventDTO::Tag usEventTagFromJson(JsonView json);     // fails on a league or slug of the wrong type
USEventDTO usEventFromJson(JsonView json);             // fails only when not an object
USBBO usBBOFromJson(JsonView json);                    // fails only when not an object

// The replies, each with its one required key.
std::vector<USEventDTO> usEventsPageFromJson(JsonView json);  // "events": a list, bad events skipped
USEventDTO usEventOneFromJson(JsonView json);                 // "event"
USMarketDTO usMarketOneFromJson(JsonView json);               // "market"
USBBO usBBOPageFromJson(JsonView json);                       // "marketData"

}  // namespace ondrika
