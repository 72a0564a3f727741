#pragma once

#include <cstdint>
#include <optional>

#include "core/models/market.h"

namespace ondrika {

// A patient limit order one cent above the side's best bid, when it would be meaningfully cheaper
// than buying now at the ask plus the taker fee.
struct LimitIdea {
    std::int64_t side = 0;  // the outcome index the order is for, as the caller gave it
    double price = 0;       // suggested limit price
    double cost = 0;        // per share if the order fills, maker fee included
    double saving = 0;      // buying now minus `cost`

    friend bool operator==(const LimitIdea&, const LimitIdea&) = default;

    // None unless the market has exactly two outcomes on a known venue, both quotes with a spread
    // of at least 0.02, and a saving of at least a cent. Side 0 is the first outcome; any other
    // side is the second.
    static std::optional<LimitIdea> make(const Market& market, std::int64_t side);
};

// Stored form: "side", "price", "cost", "saving", all required.
Json toJson(const LimitIdea& idea);
LimitIdea limitIdeaFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
