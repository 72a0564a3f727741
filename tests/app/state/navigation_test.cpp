/*
 * Checks two small value types: routes, which must compare and hash well enough to serve as keys
 * in a set, and a live analysis, whose running state follows from its error and report.
 */
#include "app/state/navigation.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace ondrika {
namespace {

TEST(Navigation, RoutesAreOneScreenEachAndAnAnalysisIsItsReport) {
    const Route routes[] = {Route::home(),     Route::live(),   Route::analysis("A1"), Route::analysis("B2"),
                            Route::picks(),    Route::whales(), Route::portfolio(),    Route::engine(),
                            Route::browse()};
    std::unordered_set<Route> seen;
    for (const Route& route : routes) {
        EXPECT_TRUE(seen.insert(route).second) << "two routes taken for one";
        // Equal routes must hash alike, or a set could miss a route it already holds.
        EXPECT_EQ(std::hash<Route>{}(route), std::hash<Route>{}(Route(route)));
    }
    EXPECT_EQ(Route::analysis("A1"), Route::analysis("A1"));
    EXPECT_TRUE(seen.count(Route::analysis("A1")));
    EXPECT_FALSE(seen.count(Route::analysis("C3")));
}

TEST(Navigation, ALiveAnalysisRunsUntilItHasAReportOrAnError) {
    LiveAnalysis live;
    EXPECT_TRUE(live.running());
    live.error = "Stopped. Nothing was saved.";
    EXPECT_FALSE(live.running());
    // Cleared first, so that the report alone is what ends the run in the last check.
    live.error.reset();
    live.report = AnalysisReport{};
    EXPECT_FALSE(live.running());
}

}  // namespace
}  // namespace ondrika
