/*
 * Puts an app state at the moment each trading picture shows, by opening a buy or a sell on it.
 * The practice functions borrow the market of the newest report, while the others use one fixed
 * rain market. Both real-money functions first run a shared step that sets the location, the time
 * of its check and the cash. Settings, ledger and positions are set before the panel opens.
 */
#include "app/support/trading_screens.h"

#include "app/state/app_state.h"
#include "core/trading/paper_ledger.h"

namespace ondrika::testing {

namespace {

// A two-outcome Polymarket market whose tokens the fake exchange answers for.
Market rainMarket() {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = "rain-london";
    market.slug = "will-it-rain-in-london-tomorrow";
    market.question = "Will it rain in London tomorrow?";
    // Yes at 0.44 lies midway between the bid and ask below, and the two prices add up to 1.
    // sellReal repeats token 3101, the question and the slug by hand, so change them together.
    market.outcomes = {{"Yes", 0.44, "3101"}, {"No", 0.56, "3102"}};
    market.bestBid = 0.43;
    market.bestAsk = 0.45;
    market.takerFeeRate = 0.02;
    return market;
}

BuyRequest rainRequest(std::int64_t side) {
    BuyRequest request;
    request.id = "5d1f7a2e-8b3c-4e6f-9a1d-2c3b4e5f6a7b";
    request.market = rainMarket();
    request.side = side;
    return request;
}

// Real money open: the location allowed a moment ago and the cash read.
void located(AppState& state) {
    state.setGeo(Geoblock::Status::allowed("GB"));
    // Read from the state's own clock, so the check has no age by that clock.
    state.geoCheckedAt = state.clock().now();
    state.setTradingBalance(248.5);
}

}  // namespace

namespace TradingScreens {

void buyPractice(AppState& state) {
    // The state needs at least one report: front() on an empty list is undefined.
    const AnalysisReport& newest = state.reports().front();
    state.openBuy(newest.market, std::nullopt, newest);
}

void buyReal(AppState& state) {
    AppSettings settings = state.settings();
    settings.buyReal = true;
    state.setSettings(std::move(settings));
    located(state);
    state.setBuying(rainRequest(1));
}

void buyResult(AppState& state) {
    // The view presses Buy once it is drawn (see TradingResultScreen.qml).
    state.setBuying(rainRequest(0));
}

void sellPractice(AppState& state) {
    const AnalysisReport& newest = state.reports().front();
    const Market& market = newest.market;
    PaperLedger ledger = state.ledger();
    PaperPosition position;
    position.id = "0c6a1b7e-3d2f-4a5b-9c8d-7e6f5a4b3c2d";
    position.marketID = market.venueID;
    position.marketTitle = market.question;
    position.outcomeName = market.outcomes.at(0).name;
    position.tokenID = market.outcomes.at(0).tokenID;
    position.shares = 42.8;
    position.entryPrice = 0.41;
    position.openedAt = state.clock().now();
    // Added to a copy of the ledger, so positions already held stay.
    ledger.positions.push_back(position);
    state.setLedger(std::move(ledger));
    // The token id is optional and read unchecked here, so the first outcome must carry one. The
    // last argument is true for practice shares; sellReal passes false.
    state.openSell(*position.tokenID, market.question, position.outcomeName, market.slug, true);
}

void sellReal(AppState& state) {
    located(state);
    WalletPosition held;
    held.tokenID = "3101";
    held.outcome = "Yes";
    held.marketTitle = "Will it rain in London tomorrow?";
    held.size = 25.4;
    state.setMyPositions({held});
    state.openSell("3101", held.marketTitle, "Yes", std::string("will-it-rain-in-london-tomorrow"), false);
}

}  // namespace TradingScreens

}  // namespace ondrika::testing
