/*
 * Translates between tabs, their titles, routes and the words used for them, with no state of its
 * own. A clicked title goes through tab() and then route() to reach a screen, while current() goes
 * the other way to mark a tab. The two are not exact inverses, since several routes share one tab.
 */
#include "app/shell/routes.h"

#include <algorithm>
#include <cctype>

namespace ondrika {

namespace TopBar {

std::string_view title(Tab tab) {
    switch (tab) {
        case Tab::analyse: return "Analyse";
        case Tab::picks: return "Picks";
        case Tab::explore: return "Explore";
        case Tab::money: return "Big money";
        case Tab::portfolio: return "Portfolio";
        case Tab::record: return "Track record";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new tab lacks its case.
    return "Analyse";
}

// Compares against title() itself, so a renamed tab is found by its new text without a second
// table to keep in step.
std::optional<Tab> tab(std::string_view text) {
    for (const Tab candidate : allTabs) {
        if (title(candidate) == text) return candidate;
    }
    return std::nullopt;
}

Route route(Tab tab) {
    switch (tab) {
        case Tab::analyse: return Route::home();
        case Tab::picks: return Route::picks();
        case Tab::explore: return Route::browse();
        case Tab::money: return Route::whales();
        case Tab::portfolio: return Route::portfolio();
        case Tab::record: return Route::engine();
    }
    return Route::home();
}

Tab current(const Route& route) {
    switch (route.kind) {
        // A running or finished analysis keeps the Analyse tab marked, though clicking that tab
        // leads to home.
        case Route::Kind::home:
        case Route::Kind::live:
        case Route::Kind::analysis: return Tab::analyse;
        case Route::Kind::picks: return Tab::picks;
        case Route::Kind::browse: return Tab::explore;
        case Route::Kind::whales: return Tab::money;
        case Route::Kind::portfolio: return Tab::portfolio;
        case Route::Kind::engine: return Tab::record;
    }
    return Tab::analyse;
}

}  // namespace TopBar

Route demoSection(std::string_view word) {
    std::string lower(word);
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes. "PICKS" becomes "picks".
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "picks") return Route::picks();
    if (lower == "whales") return Route::whales();
    if (lower == "portfolio") return Route::portfolio();
    if (lower == "engine") return Route::engine();
    if (lower == "browse") return Route::browse();
    // "live" and "analysis" also end here, although routeName() gives those words.
    return Route::home();
}

std::string_view routeName(const Route& route) {
    switch (route.kind) {
        case Route::Kind::home: return "home";
        case Route::Kind::live: return "live";
        case Route::Kind::analysis: return "analysis";
        case Route::Kind::picks: return "picks";
        case Route::Kind::whales: return "whales";
        case Route::Kind::portfolio: return "portfolio";
        case Route::Kind::engine: return "engine";
        case Route::Kind::browse: return "browse";
    }
    return "home";
}

}  // namespace ondrika
