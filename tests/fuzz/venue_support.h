#pragma once

// What the venue targets share: a reply parsed once, and a shared market record's round trip.

#include <optional>

#include "core/models/market.h"
#include "fuzz_check.h"

namespace ondrika::fuzz {

// The reply as JSON, or none when it is not JSON (the clients stop there with a DecodeError).
inline std::optional<JsonDocument> reply(std::string_view input) { return json::tryParse(input); }

inline void marketRoundTrip(const Market& market) {
    roundTrip(market, [](const Market& m) { return toJson(m); }, [](JsonView j) { return marketFromJson(j); });
}

inline void marketRoundTrip(const std::optional<Market>& market) {
    if (market) marketRoundTrip(*market);
}

}  // namespace ondrika::fuzz
