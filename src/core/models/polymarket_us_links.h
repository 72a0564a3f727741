#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/models/endpoints.h"

namespace ondrika::PolymarketUS {

// The exchange's taker fee rate, as a fraction.
inline constexpr double takerFeeRate = 0.11;

// The page of a market on the exchange's website: the sports page under its league, else the
// event page, else (no event slug) the search page for the question. Every inserted piece is
// percent-encoded so that only A-Z a-z 0-9 - . _ ~ stay as they are.
std::optional<std::string> webURL(const std::optional<std::string>& eventSlug,
                                  const std::optional<std::string>& marketSlug,
                                  const std::optional<std::string>& league, const std::string& question,
                                  const Endpoints& endpoints = Endpoints());

// The website's search page for the significant words of a question.
std::string searchURL(const std::string& question, const Endpoints& endpoints = Endpoints());

// The first six significant words of a text, lower-cased and joined by single spaces.
std::string searchWords(std::string_view text);

// A market question from an event title and the market's label: "Base — Label", or the base
// alone when the label is missing, blank or the base itself.
std::string question(const std::string& base, const std::optional<std::string>& label);

}  // namespace ondrika::PolymarketUS
