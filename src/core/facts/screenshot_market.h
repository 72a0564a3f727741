#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/market.h"

namespace ondrika {

// What a screenshot's text says about its market: the venue it comes from, the question, and a
// stand-alone market to search with when no loaded market matches it. Text from the recognizer
// is outside input; every operation is pure and never fails.
namespace ScreenshotMarket {

// The venues looked for in a screenshot, in this order; the first found names it.
inline constexpr std::array<std::string_view, 15> knownVenues = {
    "Polymarket", "Kalshi",     "Opinion", "Probable", "Manifold",  "Limitless", "PredictIt", "Myriad",
    "Hedgehog",   "Drift",      "Novig",   "Crypto.com", "Robinhood", "Betfair",  "Smarkets"};

// The words that open a question, compared with a line's first word in lower case.
inline constexpr std::array<std::string_view, 16> questionWords = {
    "will", "who", "what", "which", "when", "how", "is", "are", "does", "do", "did", "can", "should", "would",
    "has",  "have"};

// The venue name of a screenshot that names none of the known venues.
inline constexpr std::string_view unknownVenue = "an unknown venue";

// The first known venue written anywhere in the text, ignoring case ("kalshi" inside a longer
// word counts), spelled as in the list.
std::optional<std::string> venueName(std::string_view text);

// The market's question: the longest line ending in "?" of more than two words with letters,
// taken together with the lines above it back to one that opens with a question word (at most
// four lines up, never across a price, a volume or another question); failing that, the longest
// line of more than three such words without a price sign.
std::optional<std::string> question(std::string_view text);

// A market built from the screenshot alone, and the venue it names.
struct SearchMarket {
    Market market;
    std::string venueName;  // a known venue, or "an unknown venue"
    friend bool operator==(const SearchMarket&, const SearchMarket&) = default;
};

// The search market: venue other, id "screenshot-" and a number from the question (the same
// question gives the same id while the application runs), the question, the venue name as its
// category, and Yes at the first price strictly between 0 and 1 (shared with the second when the
// two make up a whole dollar within 0.06) and No at the rest. None without a question or a price.
std::optional<SearchMarket> build(std::string_view text);

}  // namespace ScreenshotMarket

}  // namespace ondrika
