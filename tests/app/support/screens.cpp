#include "app/support/screens.h"

#include "app/support/piece_markets.h"
#include "app/state/app_state.h"
// ---- Collect panel and winnings card
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtQuick/QQuickItem>

#include <stdexcept>

#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "core/collect/polygon_contracts.h"
#include "core/trading/eth_encoding.h"
#include "support/chain_values.h"
// ---- End of collect panel and winnings card
// ---- Portfolio and track record
#include <algorithm>
#include <chrono>
// ---- End of portfolio and track record

namespace ondrika::testing {

namespace {

const QUrl rootView(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml"));
const QUrl topBar(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/TopBar.qml"));

// The built-in model, 42 % downloaded.
void downloading(AppState& state) {
    LocalModel model;
    model.id = "gemma-3-4b";
    model.displayName = "Gemma 3 4B";
    model.sizeBytes = 3'200'000'000;
    state.setModelStatus(ModelStatus::downloading(model, 1'344'000'000));
}

// ---- Collect panel and winnings card
// Two resolved markets the connected account won, listed by the data service and settled on the
// chain, and the winnings read.
const std::string rainCondition = "0x" + std::string(62, 'a') + "c1";
const std::string snowCondition = "0x" + std::string(62, 'b') + "d2";

Json wonPosition(const std::string& wallet, const std::string& condition, const std::string& token,
                 const std::string& title, double shares) {
    return {
        {"proxy_wallet", wallet},
        {"condition_id", condition}, {"token_id", token}, {"opposite_token_id", "42"}, {"outcome_index", 0},
        {"outcome", "Yes"}, {"title", title}, {"slug", "some-market"}, {"current_size", std::to_string(shares)},
        {"current_price", 1}, {"avg_price", "0.41"}, {"negative_risk", false}, {"redeemable", true},
        {"status", "REDEEMABLE"},
    };
}

void awaitTask(QCoro::Task<> task) {
    bool finished = false;
    auto body = [&]() -> QCoro::Task<> {
        co_await task;
        finished = true;
    };
    QCoro::Task<> running = body();
    waitUntil([&] { return finished; }, "the state");
}

void wonTwoMarkets(FixtureState& fixture) {
    FakeWorld& world = fixture.world();
    // The connected key as a plain account: it pays its own network fee in POL.
    AppSettings settings = fixture.state().settings();
    settings.tradingAccountType = 0;
    fixture.state().setSettings(settings);
    const std::string wallet = fixture.state().tradingAccount().account.funder;
    const std::string rainToken = "71321045679252212594626385532706912750332728571942532289631379312455583992563";
    const std::string snowToken = "123456789";
    world.polymarket().setPositions({wonPosition(wallet, rainCondition, rainToken, "Will it rain in London tomorrow?", 1234.5),
                                     wonPosition(wallet, snowCondition, snowToken, "Will it snow in Oslo on Friday?", 40)});
    world.chain().setBalance(PolygonContracts::conditionalTokens, *UInt256Bytes::fromDecimal(rainToken), 1'234'500'000);
    world.chain().setBalance(PolygonContracts::conditionalTokens, *UInt256Bytes::fromDecimal(snowToken), 40'000'000);
    world.chain().setPayouts(hexBytes(rainCondition), {1, 0}, 1);
    world.chain().setPayouts(hexBytes(snowCondition), {1, 0}, 1);
    world.chain().setCollateral(1'274'500'000);
    awaitTask(fixture.state().refreshWinnings());
}

// The collect panel's controller in the frame.
QObject& collectController(QQuickItem& root) {
    const auto panels = itemsNamed(root, QStringLiteral("collectPanel"));
    if (panels.isEmpty()) throw std::runtime_error("no collect panel");
    auto* controller = panels.front()->property("controller").value<QObject*>();
    if (!controller) throw std::runtime_error("no collect controller");
    return *controller;
}

void collectPlanShown(QQuickItem& root) {
    QObject& controller = collectController(root);
    waitUntil([&] { return controller.property("phase").toString() != QStringLiteral("loading"); }, "the plan");
}

void collectDone(QQuickItem& root) {
    collectPlanShown(root);
    QObject& controller = collectController(root);
    QMetaObject::invokeMethod(&controller, "collect");
    waitUntil([&] { return controller.property("phase").toString() == QStringLiteral("done") ||
                           controller.property("phase").toString() == QStringLiteral("failed"); },
              "the collection");
}
// ---- End of collect panel and winnings card
// ---- Portfolio and track record
// Thirty practice positions of every status and source, some priced by the loaded markets.
void practicePositions(AppState& state) {
    state.setRoute(Route::portfolio());
    PaperLedger ledger;
    const TimePoint opened = FixtureState::now - std::chrono::hours(24 * 30);
    using S = PaperPosition::Status;
    const S statuses[] = {S::open, S::open, S::won, S::open, S::lost, S::closed};
    const PaperPosition::Source sources[] = {PaperPosition::Source::manual, PaperPosition::Source::aiPick,
                                             PaperPosition::Source::copyTrade};
    for (int i = 0; i < 30; ++i) {
        PaperPosition position;
        position.id = "practice-" + std::to_string(i);
        position.marketID = "kalshi:KX-PRACTICE-" + std::to_string(i);
        position.marketTitle = "Practice market number " + std::to_string(i + 1);
        position.outcomeName = i % 2 == 0 ? "Yes" : "No";
        position.shares = 20 + i;
        position.entryPrice = 0.2 + 0.02 * i;
        position.openedAt = opened + std::chrono::hours(i);
        position.source = sources[i % 3];
        position.status = statuses[i % 6];
        ledger.positions.push_back(position);
        ledger.cash -= position.cost();
        if (position.status == S::won) ledger.cash += position.shares;
    }
    state.setLedger(ledger);
}

// The watched wallet is the connected account's own: its open positions and its two winnings.
void ownWalletWatched(FixtureState& fixture) {
    wonTwoMarkets(fixture);
    AppState& state = fixture.state();
    const std::string wallet = state.tradingAccount().account.funder;
    std::vector<Json> positions = {
        wonPosition(wallet, rainCondition, "71321045679252212594626385532706912750332728571942532289631379312455583992563",
                    "Will it rain in London tomorrow?", 1234.5),
        wonPosition(wallet, snowCondition, "123456789", "Will it snow in Oslo on Friday?", 40),
    };
    // The wallet's own read takes its figures as numbers.
    for (Json& won : positions) {
        won["current_size"] = std::stod(won["current_size"].get<std::string>());
        won["avg_price"] = 0.41;
    }
    positions[0]["current_value"] = 1234.5;
    positions[1]["current_value"] = 40;
    const char* titles[] = {"Will the Fed cut rates in March?", "Will Arsenal win the league?",
                            "Will Bitcoin close above $100k on Friday?"};
    for (int i = 0; i < 3; ++i) {
        positions.push_back({{"proxy_wallet", wallet}, {"token_id", "tok-own-" + std::to_string(i)},
                             {"condition_id", "0x" + std::string(62, 'd') + "0" + std::to_string(i)},
                             {"title", titles[i]}, {"outcome", i == 1 ? "No" : "Yes"}, {"current_size", 150 - 40 * i},
                             {"avg_price", 0.42 + 0.1 * i}, {"current_price", 0.55 - 0.12 * i},
                             {"current_value", (150 - 40 * i) * (0.55 - 0.12 * i)}, {"total_pnl", 3},
                             {"percent_pnl", 30.9 - 35 * i}});
    }
    fixture.world().polymarket().setPositions(positions);
    AppSettings settings = state.settings();
    settings.myWallet = wallet;
    state.setSettings(settings);
    awaitTask(state.refreshMyPositions(false));
    state.setRoute(Route::portfolio());
}

// A finished engine check, and another one under way.
void checkUnderWay(AppState& state) {
    state.setRoute(Route::engine());
    Backtest::Result result;
    result.markets = 6000;
    result.samples = 61234;
    result.testSamples = 18370;
    result.marketBrier = 0.1831;
    result.engineBrier = 0.1840;
    result.improvement = -0.0009;
    result.ranAt = FixtureState::now - std::chrono::hours(30);
    for (int i = 0; i < 8; ++i) {
        const double low = i * 0.125;
        result.buckets.push_back({.low = low, .high = low + 0.125, .count = 900, .avgPrice = low + 0.06,
                                  .yesRate = std::min(1.0, low + 0.05 + 0.01 * (i % 3))});
    }
    state.setBacktest(result);
    state.setBacktestProgress(std::pair<std::string, double>{"Reading price histories (812 of 2,400)", 0.34});
}
// ---- End of portfolio and track record

}  // namespace

void waitUntil(const std::function<bool()>& done, const char* what) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 20000) throw std::runtime_error(std::string("gave up waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

const QList<RegisteredScreen>& registeredScreens() {
    static const QList<RegisteredScreen> screens{
        {QStringLiteral("gallery/controls"), QUrl(QStringLiteral("qrc:/gallery/ControlsGallery.qml")), {1100, 1040}, {}},
        {QStringLiteral("gallery/controls@2x"), QUrl(QStringLiteral("qrc:/gallery/ControlsGallery.qml")), {1100, 1040}, {}, 2},
        {QStringLiteral("gallery/motion"), QUrl(QStringLiteral("qrc:/gallery/MotionGallery.qml")), {1100, 620}, {}},
        {QStringLiteral("gallery/page-1100"), QUrl(QStringLiteral("qrc:/gallery/PageGallery.qml")), {1100, 760}, {}},
        {QStringLiteral("gallery/page-1300"), QUrl(QStringLiteral("qrc:/gallery/PageGallery.qml")), {1300, 760}, {}},
        {QStringLiteral("gallery/pieces"), QUrl(QStringLiteral("qrc:/gallery/PiecesGallery.qml")), {1200, 1000},
         PieceMarkets::galleryProperties()},
        {QStringLiteral("gallery/placeholders"), QUrl(QStringLiteral("qrc:/gallery/PlaceholdersGallery.qml")),
         {1200, 1660}, {}},
        {QStringLiteral("gallery/progress-reading"), QUrl(QStringLiteral("qrc:/gallery/ProgressGallery.qml")),
         {720, 520}, {{QStringLiteral("live"), PieceMarkets::readingAnalysis()}}},
        {QStringLiteral("gallery/download-meter"), QUrl(QStringLiteral("qrc:/gallery/DownloadMeterGallery.qml")),
         {720, 300}, {}},
        // The main window's frame, over the fixture data folders.
        {QStringLiteral("fresh/home-shell"), rootView, {1280, 860}, {}, 1, QStringLiteral("fresh")},
        {QStringLiteral("busy/top-bar-downloading"), topBar, {1280, 58}, {}, 1, QStringLiteral("busy"), downloading},
        {QStringLiteral("busy/ai-popover"), rootView, {1280, 860}, {{QStringLiteral("aiPopoverOpen"), true}}, 1,
         QStringLiteral("busy"), downloading},
        {QStringLiteral("busy/banner-error"), rootView, {1280, 860}, {}, 1, QStringLiteral("busy"),
         [](AppState& state) {
             state.setLastError("Couldn't load markets. Check your internet connection. (The request timed out.)");
         }},
        {QStringLiteral("connected/portfolio-panel"), rootView, {1280, 860}, {}, 1, QStringLiteral("connected"),
         [](AppState& state) {
             state.setRoute(Route::portfolio());
             SellRequest request;
             request.id = "9b7c2f4e-1d3a-4e5b-8c6d-0f1e2a3b4c5d";
             request.title = "Will it rain in London tomorrow?";
             request.outcome = "Yes";
             state.setSelling(request);
         }},
        // ---- Collect panel and winnings card
        {QStringLiteral("connected/collect-plan"), rootView, {1280, 860}, {}, 1, QStringLiteral("connected"),
         [](AppState& state) { state.openCollect({rainCondition, snowCondition}); }, wonTwoMarkets, collectPlanShown},
        {QStringLiteral("connected/collect-done"), rootView, {1280, 860}, {}, 1, QStringLiteral("connected"),
         [](AppState& state) { state.openCollect({rainCondition}); }, wonTwoMarkets, collectDone},
        {QStringLiteral("connected/winnings-card"), QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/collect/WinningsCard.qml")),
         {760, 330}, {}, 1, QStringLiteral("connected"), {}, wonTwoMarkets},
        // ---- End of collect panel and winnings card
        // ---- Portfolio and track record
        {QStringLiteral("fresh/portfolio"), rootView, {1280, 1100}, {}, 1, QStringLiteral("fresh"),
         [](AppState& state) { state.setRoute(Route::portfolio()); }},
        {QStringLiteral("busy/portfolio"), rootView, {1280, 1500}, {}, 1, QStringLiteral("busy"), practicePositions},
        {QStringLiteral("connected/portfolio-wallet"), rootView, {1280, 1500}, {}, 1, QStringLiteral("connected"),
         [](AppState&) {}, ownWalletWatched},
        {QStringLiteral("fresh/trackrecord"), rootView, {1280, 1700}, {}, 1, QStringLiteral("fresh"),
         [](AppState& state) { state.setRoute(Route::engine()); }},
        {QStringLiteral("busy/trackrecord"), rootView, {1280, 2600}, {}, 1, QStringLiteral("busy"), checkUnderWay},
        // ---- End of portfolio and track record
    };
    return screens;
}

}  // namespace ondrika::testing
