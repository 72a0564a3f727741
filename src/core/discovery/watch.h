#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/discovery/opportunity.h"

// The keys that keep the background watch from telling the same event twice: the watch remembers
// the keys it has alerted and alerts only for a new one. Pure functions; nothing is stored here.
namespace ondrika::Watch {

// One alert step of a price move: five points of probability.
inline constexpr double step = 0.05;

// "move:<id>:<whole steps moved>" (negative for a fall); none for a move of less than one step.
// Prices a whole number of steps apart count as that many steps, though their difference in
// binary floating point lands a hair short of it.
std::optional<std::string> moveKey(std::string_view id, double from, double to);
// "<title>: 40% → 55% <since> (+15 points)."
std::string moveText(std::string_view title, double from, double to, std::string_view since);
// "story:<id>:<link>".
std::string storyKey(std::string_view id, std::string_view link);
// "mistake:<the mistake's id>".
std::string mistakeKey(const Opportunity& opportunity);

}  // namespace ondrika::Watch
