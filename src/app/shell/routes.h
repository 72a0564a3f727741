#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/navigation.h"

// The main window's ways between screens: the top bar's six tabs and the routes they stand for,
// and the screen a word of the environment asks the window to open on.
namespace ondrika {

namespace TopBar {

// The tabs, in the order of the strip.
enum class Tab { analyse, picks, explore, money, portfolio, record };

inline constexpr std::array<Tab, 6> allTabs{Tab::analyse, Tab::picks,     Tab::explore,
                                            Tab::money,   Tab::portfolio, Tab::record};

// "Analyse", "Picks", "Explore", "Big money", "Portfolio", "Track record".
std::string_view title(Tab tab);
// The tab of exactly this title (case counts); none for any other text.
std::optional<Tab> tab(std::string_view title);
// The route a click on the tab sets.
Route route(Tab tab);
// The tab that shows `route` as current.
Tab current(const Route& route);

}  // namespace TopBar

// The route a demo section word opens, looked up without regard to case: "picks", "whales",
// "portfolio", "engine", "browse"; home for any other word, the empty one included.
Route demoSection(std::string_view word);

// The route's case as one word ("home", "live", "analysis", "picks"...).
std::string_view routeName(const Route& route);

}  // namespace ondrika
