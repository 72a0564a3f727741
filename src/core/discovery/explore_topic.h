#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/models/market.h"

namespace ondrika {

// The browse topics, in the order the chips show them: three views over the whole catalogue, then
// six subjects.
enum class ExploreTopic { trending, endingSoon, movers, politics, sports, crypto, economy, world, culture };

namespace ExploreTopicInfo {

inline constexpr ExploreTopic allCases[] = {
    ExploreTopic::trending, ExploreTopic::endingSoon, ExploreTopic::movers,  ExploreTopic::politics,
    ExploreTopic::sports,   ExploreTopic::crypto,     ExploreTopic::economy, ExploreTopic::world,
    ExploreTopic::culture};

// The chip title: "Trending", "Ending soon", "Big movers", "Politics", ...
const char* rawValue(ExploreTopic topic);
// Exact match of a title; anything else is no topic.
std::optional<ExploreTopic> fromRaw(std::string_view text);
// True for the six subjects.
bool isSubject(ExploreTopic topic);

// The subject named by a venue's category text: its comma-separated pieces in order, trimmed of
// spaces and tabs and lower-cased; the first known one wins.
std::optional<ExploreTopic> fromCategory(const std::optional<std::string>& category);
// Lower-cased, every character but letters, digits, "&", "/", "$" and "-" made a space, single
// spaces, and one space at each end, so that a padded keyword matches whole words only.
std::string words(std::string_view text);
// The venue's category first, else the first keyword found (subjects in the order sports, crypto,
// economy, world, politics, culture) in the question and event title.
std::optional<ExploreTopic> subject(const Market& market);

}  // namespace ExploreTopicInfo
}  // namespace ondrika
