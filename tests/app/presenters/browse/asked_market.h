#pragma once

#include <gtest/gtest.h>

#include "app/state/app_state.h"

namespace ondrika::testing {

// A tap on a market started its analysis: the live analysis is of that market and on screen. The
// analysis is stopped again, so the test's world is left idle.
inline void expectAskedAbout(AppState& state, const Market& market) {
    EXPECT_EQ(state.route(), Route::live());
    ASSERT_TRUE(state.live());
    EXPECT_EQ(state.live()->market, market);
    state.stopAnalysis();
}

}  // namespace ondrika::testing
