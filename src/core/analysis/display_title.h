#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrika {

// Compact titles of market questions for tiles, lists, the tray text and notifications.
namespace DisplayTitle {

// The verb after a central bank, and its third-person form ("cut" -> "cuts").
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 10> bankVerbs = {{
    {"increase", "raises"},
    {"raise", "raises"},
    {"hike", "hikes"},
    {"decrease", "cuts"},
    {"cut", "cuts"},
    {"lower", "lowers"},
    {"hold", "holds"},
    {"keep", "keeps"},
    {"pause", "pauses"},
    {"leave", "leaves"},
}};

// The verb after a crypto coin, and its third-person form ("dip below" -> "dips below").
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 14> coinVerbs = {{
    {"reach", "reaches"},
    {"hit", "hits"},
    {"touch", "touches"},
    {"dip to", "dips to"},
    {"dip below", "dips below"},
    {"fall to", "falls to"},
    {"fall below", "falls below"},
    {"drop to", "drops to"},
    {"drop below", "drops below"},
    {"climb to", "climbs to"},
    {"rise to", "rises to"},
    {"rise above", "rises above"},
    {"close above", "closes above"},
    {"close below", "closes below"},
}};

// The compact title of a question. "Will ..." questions of four shapes are rewritten as
// statements: a level ("Bitcoin above $100,000 on June 30"), "there be" ("A US recession in
// 2025"), a central bank's rate move ("Fed cuts rates in March") and a coin's price move
// ("Bitcoin reaches $150,000"). Other "Will " questions come back trimmed and unchanged; any other
// title only loses one trailing "?". Matching is case-sensitive. Never fails.
std::string shortTitle(std::string_view title);

// The first match of `pattern` (ICU, case-sensitive) in `text`: the whole match, then every group,
// with "" for a group that took no part. None when the pattern does not compile, nothing matches
// or the search runs past its time limit.
std::optional<std::vector<std::string>> match(std::string_view pattern, std::string_view text);

}  // namespace DisplayTitle

}  // namespace ondrika
