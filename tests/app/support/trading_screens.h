#pragma once

namespace ondrika {
class AppState;
}

namespace ondrika::testing {

// What the trading panels' pictures show, set on a fixture's state before it is drawn.
namespace TradingScreens {
void buyPractice(AppState& state);   // the newest report's market, from its pick
void buyReal(AppState& state);       // real money, first order not yet acknowledged
void buyResult(AppState& state);     // a real buy's result (the panel's result view)
void sellPractice(AppState& state);  // practice shares of the newest report's market
void sellReal(AppState& state);      // real shares of the watched wallet
}  // namespace TradingScreens

}  // namespace ondrika::testing
