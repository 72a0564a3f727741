#include "app/support/screens.h"

#include "app/support/browse_markets.h"
#include "app/support/event_loop_wait.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>
#include <optional>

#include "app/design/animation_stepper.h"
#include "app/design/palette.h"
#include "app/design/shot.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/piece_markets.h"
#include "app/support/trading_screens.h"
#include "app/state/app_state.h"
#include "app/presenters/report/report_frame.h"
#include "app/support/fixture_state.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>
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
#include "core/util/json.h"
#include "support/fixtures.h"

namespace ondrika::testing {

namespace {

const QUrl rootView(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml"));
const QUrl topBar(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/TopBar.qml"));
const QUrl exploreView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/browse/ExploreView.qml"));
const QUrl trayPopover(QStringLiteral("qrc:/qt/qml/Ondrika/Views/tray/MenuBarPopover.qml"));
const QUrl settingsView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/settings/SettingsView.qml"));
const QUrl onboardingView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/settings/OnboardingView.qml"));

// The built-in model, 42 % downloaded.
void downloading(AppState& state) {
    LocalModel model;
    model.id = "gemma-3-4b";
    model.displayName = "Gemma 3 4B";
    model.sizeBytes = 3'200'000'000;
    state.setModelStatus(ModelStatus::downloading(model, 1'344'000'000));
}

// The browse screens over a busy day's catalogue, with picks and price mistakes found in it.
void browsing(AppState& state, Route route) {
    const TimePoint now = state.clock().now();
    state.setMarkets(BrowseMarkets::catalogue(now));
    state.setPicks(BrowseMarkets::picks(now));
    state.setOpportunities(BrowseMarkets::mistakes(now));
    state.setOppScan(AppState::OppScan{60, 412, now - std::chrono::minutes(3)});
    state.setRoute(std::move(route));
}

// A settled user's popup: a wallet with positions, picks, price mistakes, practice bets and
// followed wallets' trades, the built-in AI ready and the ticker fresh.
void trayBusy(AppState& state) {
    AppSettings settings = state.settings();
    settings.myWallet = "0x7a3f9c1e5b2d4a6f8e0c1b3d5f7a9c2e4b6d8f0a";
    state.setSettings(settings);
    const char* titles[] = {"Will the Fed cut rates in March?", "Will Bitcoin close above $120k this year?",
                            "Will Arsenal win the Premier League?", "Will the Harbor Bridge reopen in April?"};
    const double percents[] = {18.4, -6.2, 0.4, 41};
    std::vector<WalletPosition> held;
    for (int i = 0; i < 4; ++i) {
        WalletPosition position;
        position.tokenID = "token-" + std::to_string(i);
        position.marketTitle = titles[i];
        position.outcome = i == 1 ? "No" : "Yes";
        position.currentPrice = 0.2 + 0.18 * i;
        position.currentValue = 40.0 + 25 * i;
        // The profit that makes the percent: value = cost + profit, percent = profit / cost.
        position.totalPnL = position.currentValue * percents[i] / (100 + percents[i]);
        position.percentPnL = percents[i];
        held.push_back(position);
    }
    state.setMyPositions(held);
    const auto& reports = state.reports();
    std::map<std::string, double> prices;
    for (std::size_t i = 0; i < std::min<std::size_t>(reports.size(), 5); ++i) {
        const Market& market = reports[i].market;
        const double then = market.outcomes.empty() ? 0 : market.outcomes.front().price;
        prices[market.id()] = std::clamp(then + (i % 2 == 0 ? 0.04 : -0.02) * static_cast<double>(i), 0.0, 1.0);
    }
    state.setLivePrices(prices);
    state.setPicks({reports.begin() + 10, reports.begin() + 13});
    std::vector<Opportunity> mistakes(2);
    mistakes[0].title = "Fed decision in March: every outcome for less than $1";
    mistakes[0].cost = 0.962;
    mistakes[0].minPayout = 1;
    mistakes[1].title = "Bitcoin above $120k: Kalshi against Polymarket";
    mistakes[1].cost = 0.981;
    mistakes[1].minPayout = 1;
    state.setOpportunities(mistakes);
    PaperLedger ledger;
    PaperPosition open;
    open.shares = 50;
    open.entryPrice = 0.42;
    ledger.positions = {open, open};
    ledger.cash = 958;
    state.setLedger(ledger);
    TrackedWallet whale;
    whale.address = "0x1f2e3d4c5b6a7980";
    whale.label = "Théo";
    state.setWallets({whale});
    PublicTrade trade;
    trade.side = TradeSide::buy;
    trade.outcome = "Yes";
    trade.size = 12000;
    trade.price = 0.61;
    PublicTrade sold = trade;
    sold.side = TradeSide::sell;
    sold.outcome = "No";
    sold.size = 3500;
    state.setRecentWalletTrades({{"Théo", trade}, {"Théo", sold}});
    LocalModel model;
    model.id = "gemma-3-4b";
    model.displayName = "Gemma 3 4B";
    state.setModelStatus(ModelStatus::ready(model));
    state.setMarketsUpdatedAt(state.clock().now() - std::chrono::seconds(40));
    state.setMenuBarUpdatedAt(state.clock().now() - std::chrono::seconds(40));
}

// ---- Conversation screens: the home page and the thread over the busy history.
// The history's markets as a loaded list, busiest first, priced 30 % to 70 %.
std::vector<Market> conversationMarkets(const AppState& state) {
    std::vector<Market> markets;
    for (const auto& report : state.reports()) {
        if (markets.size() == 12) break;
        Market market = report.market;
        market.volume24h = 90'000 - 7'000.0 * static_cast<double>(markets.size());
        const double yes = 0.30 + 0.035 * static_cast<double>(markets.size());
        if (market.outcomes.size() == 2) {
            market.outcomes[0].price = yes;
            market.outcomes[1].price = 1 - yes;
        }
        markets.push_back(market);
    }
    return markets;
}

void conversationHome(AppState& state) {
    const auto markets = conversationMarkets(state);
    state.setMarkets(markets);
    std::map<std::string, double> live;
    const auto& reports = state.reports();
    if (reports.size() >= 3) {
        live[reports[0].market.id()] = reports[0].market.leadPrice() + 0.07;
        live[reports[1].market.id()] = reports[1].market.leadPrice() + 0.03;
        live[reports[2].market.id()] = reports[2].market.leadPrice() - 0.06;
    }
    state.setLivePrices(live);
}

// The busy folder's newest report on the Fed, analysed an hour ago, with the story it quoted among
// its sources: the question the thread asks, the report it shows and the story are about one market.
AnalysisReport conversationReport(const AppState& state) {
    const auto& reports = state.reports();
    const auto fed = std::find_if(reports.begin(), reports.end(), [](const AnalysisReport& report) {
        return report.market.question.find("the Fed cut rates") != std::string::npos;
    });
    AnalysisReport report = fed != reports.end() ? *fed : reports.front();
    report.createdAt = FixtureState::now - std::chrono::hours(1);
    FreshNews news;
    news.headline = "Fed officials signal patience on the next cut";
    news.source = "Reuters";
    news.publishedAt = report.createdAt - std::chrono::hours(3);
    news.priceThen = report.market.leadPrice();
    news.priceNow = report.market.leadPrice();
    news.pointsUp = true;
    report.freshNews = news;
    Source story;
    story.id = 1;
    story.kind = Source::Kind::headline;
    story.title = news.source;
    story.text = news.headline;
    story.publishedAt = news.publishedAt;
    report.sources = {story};
    return report;
}

// The motion clock's instant as a time point: the running card's clock counts from the stepped
// frame clock of the render, not from the state's.
TimePoint frameClockNow() {
    const auto since2001 = std::chrono::milliseconds(static_cast<std::int64_t>(AnimationStepper::defaultClockStart * 1000));
    return TimePoint(std::chrono::sys_days{std::chrono::January / 1 / 2001}) + since2001;
}

void conversationRunning(AppState& state) {
    LiveAnalysis live;
    const AnalysisReport report = conversationReport(state);
    live.prompt = report.market.question;
    live.market = report.market;
    live.started = frameClockNow() - std::chrono::seconds(14);
    live.stages = {AnalysisStage::gathering(), AnalysisStage::reading(12, "Local model")};
    live.stageTimes = {live.started + std::chrono::seconds(3), live.started + std::chrono::seconds(9)};
    state.setLive(live);
    state.setRoute(Route::live());
}

void conversationReportShown(AppState& state) {
    LiveAnalysis live;
    live.report = conversationReport(state);
    live.prompt = "fed rates";
    live.market = live.report->market;
    state.setLive(live);
    state.setRoute(Route::live());
}

// The thread over the busy folder's fullest report (the Ohio race), with every section it has.
void conversationFullReport(AppState& state) {
    const std::string text =
        readFile(std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "app" / "busy" / "reports" / "report-full.json");
    LiveAnalysis live;
    live.report = analysisReportFromJson(json::parse(text).root());
    live.report->createdAt = FixtureState::now - std::chrono::hours(1);
    live.prompt = live.report->market.question;
    live.market = live.report->market;
    state.setLive(live);
    state.setRoute(Route::live());
}

void conversationFollowUps(AppState& state) {
    conversationReportShown(state);
    state.updateLive([](LiveAnalysis& live) {
        CoachAnswer answer;
        answer.answer = "The market prices a cut as unlikely, and the newest reporting agrees: officials want more "
                        "data first.";
        answer.points = {{"The engine's fair value sits near the price", 0, "the engine's fair value sits near the price"},
                         {"Officials signal patience on the next cut", 1, "Fed officials signal patience on the next cut"}};
        answer.droppedPoints = 1;
        CoachTurn answered{"turn-1", "Why is it so low?", answer, std::nullopt};
        CoachTurn failed{"turn-2", "What about next month?", std::nullopt,
                         "The AI didn't answer in time. Try again in a moment."};
        CoachTurn pending{"turn-3", "Who decides?", std::nullopt, std::nullopt};
        live.followUps = {answered, failed, pending};
    });
}

void conversationDidYouMean(AppState& state) {
    LiveAnalysis live;
    live.prompt = "bitcoin 150k by friday";
    live.error = "I couldn't find an open market matching \u201cbitcoin 150k by friday\u201d. Try the words on the "
                 "market's page, or paste a screenshot.";
    auto markets = conversationMarkets(state);
    markets.resize(std::min<std::size_t>(markets.size(), 3));
    live.suggestions = markets;
    state.setLive(live);
    state.setRoute(Route::live());
}
// ---- End of conversation screens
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
// Thirty markets people practise on.
const char* const practiceTitles[30] = {
    "Will the Fed cut rates in March?", "Will Marta Quell win the Ohio Senate race?",
    "Will Arsenal win the Premier League?", "Will Bitcoin close above $110,000 on Friday?",
    "Will it rain in London on Christmas Day?", "Will the S&P 500 close the year higher?",
    "Will the Harbor Bridge reopen by March 31?", "Will Ethereum reach $5,000 by December 31?",
    "Will the Lakers make the playoffs?", "Will there be a government shutdown in 2027?",
    "Will gold close above $3,000 this year?", "Best Picture at the 2027 Oscars: The Long Coast?",
    "Will Portugal win the World Cup final?", "Will US inflation be above 3% in January?",
    "Will Taylor Swift release an album this year?", "Will the Celtics win tonight?",
    "Will Real Madrid win the Champions League?", "Will unemployment rise in February?",
    "Will the ECB hold rates in April?", "Will Solana close above $200 this month?",
    "Will a hurricane hit Florida in September?", "Will the Chiefs win the Super Bowl?",
    "Will oil close above $90 this quarter?", "Will the Senate pass the budget by June?",
    "Will Nvidia close the week higher?", "Will Spain win Euro qualifying group A?",
    "Will New York see snow before December 15?", "Will the Bank of England cut in May?",
    "Will Djokovic reach the Wimbledon final?", "Will the Mars sample mission launch this year?",
};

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
        position.marketTitle = practiceTitles[i];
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
    // Bought at 41¢, each share now pays $1.
    for (Json& won : positions) {
        const double shares = std::stod(won["current_size"].get<std::string>());
        won["current_size"] = shares;
        won["avg_price"] = 0.41;
        won["total_pnl"] = shares * (1 - 0.41);
        won["percent_pnl"] = (1 - 0.41) / 0.41 * 100;
    }
    positions[0]["current_value"] = 1234.5;
    positions[1]["current_value"] = 40;
    const char* titles[] = {"Will the Fed cut rates in March?", "Will Arsenal win the league?",
                            "Will Bitcoin close above $110k on Friday?"};
    for (int i = 0; i < 3; ++i) {
        // The figures of each position agree with its prices, as the venue's do.
        const double size = 150 - 40 * i, paid = 0.42 + 0.1 * i, now = 0.55 - 0.12 * i;
        positions.push_back({{"proxy_wallet", wallet}, {"token_id", std::to_string(880011 + i)},
                             {"condition_id", "0x" + std::string(62, 'd') + "0" + std::to_string(i)},
                             {"title", titles[i]}, {"outcome", i == 1 ? "No" : "Yes"}, {"current_size", size},
                             {"avg_price", paid}, {"current_price", now}, {"current_value", size * now},
                             {"total_pnl", size * (now - paid)}, {"percent_pnl", (now - paid) / paid * 100}});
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
// ---- Report sections: a stored report of tests/fixtures/app/busy/reports made the newest.
std::function<void(AppState&)> newestReport(const char* file) {
    return [file](AppState& state) {
        const std::string text = readFile(std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "app" / "busy" / "reports" / file);
        std::vector<AnalysisReport> reports{analysisReportFromJson(json::parse(text).root())};
        reports.insert(reports.end(), state.reports().begin(), state.reports().end());
        state.setReports(std::move(reports));
    };
}
const QUrl reportGallery(QStringLiteral("qrc:/gallery/ReportGallery.qml"));

// The report's alert when the market's page cannot be opened, standing over the report.
void siteAlertShown(QQuickItem& root) {
    const auto frames = root.findChildren<ReportFrame*>();
    if (frames.isEmpty()) throw std::runtime_error("no report frame");
    frames.front()->setOfferUSSearch(true);
    waitUntil(
        [&] {
            const auto search = itemsNamed(*root.window()->contentItem(), QStringLiteral("siteAlertSearch"));
            return !search.isEmpty() && search.front()->isVisible();
        },
        "the site alert");
}
// ---- End of report sections
// ---- Big money: wallets followed and copied, and a copy log of eight lines (live ones in the
// connected folder).
TrackedWallet screensFollowed(const std::string& address, const std::string& label, bool paper) {
    TrackedWallet wallet;
    wallet.address = address;
    wallet.label = label;
    wallet.paperCopyEnabled = paper;
    wallet.paperCopyStake = 25;
    wallet.lastSeenTimestamp = secondsSinceEpoch(FixtureState::now);
    return wallet;
}

void bigMoney(AppState& state, bool live) {
    state.setRoute(Route::whales());
    AppSettings settings = state.settings();
    settings.whaleMinNotional = 2000;
    state.setSettings(settings);
    state.setWallets({screensFollowed("0x56687bf447db6ffa42ffe2204a05edaa20f55839", "heron", true),
                      screensFollowed("0x8c2a4e6f10b3d5e7092a4c6e8f1b3d5e7f9a1c3e", "quietfund", false)});
    CopyRules rules = state.copyRules();
    rules.wallets = {"0x8c2a4e6f10b3d5e7092a4c6e8f1b3d5e7f9a1c3e"};
    rules.enabled = live;
    rules.liveOrders = live;
    state.setCopyRules(rules);
    if (!live) return;
    state.setTradingBalance(312.5);
    // What the rules above let through today, newest first, worded as the copier words it: each
    // copy is the per-trade amount, and the real ones that went stay under the daily limit.
    std::vector<CopyLogEntry> log;
    const char* markets[] = {"Will the Fed cut rates in January?", "Best Picture winner at the 2027 Oscars?"};
    for (int i = 0; i < 8; ++i) {
        const bool real = i != 1 && i != 5;
        const bool filled = i != 2 && i != 6;
        const std::string result = !real   ? "practice \u00b7 matched"
                                   : filled ? "matched"
                                            : "not filled \u00b7 No one was selling at 40\u00a2 or better, so nothing "
                                              "was bought and nothing was charged.";
        log.push_back(CopyLogEntry::make(FixtureState::now - std::chrono::minutes(7 + 50 * i), "quietfund", markets[i % 2],
                                         i % 2 ? "The Long Coast" : "Yes", 0.38, rules.perTradeUSD, 0.40, real, result,
                                         filled));
    }
    state.setCopyLog(log);
}
// ---- End of big money

}  // namespace

void waitUntil(const std::function<bool()>& done, const char* what) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 20000) throw std::runtime_error(std::string("gave up waiting for ") + what);
        awaitEvents();
    }
}


void settledShot(QQmlEngine& engine, const RegisteredScreen& screen, const QVariantMap& properties,
                 const QString& pngPath) {
    std::optional<AnimationStepper> ownStepper;
    if (!AnimationStepper::current()) ownStepper.emplace();
    QQmlComponent component(&engine, screen.source);
    if (component.isError()) throw ShotError(QStringLiteral("Could not load %1: %2").arg(screen.source.toString(), component.errorString()));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (!item) throw ShotError(QStringLiteral("%1 made no item to render.").arg(screen.source.toString()));
    // In a window while it loads, as on screen: layouts arrange themselves as the rows arrive.
    QQuickWindow window;
    window.setColor(PaletteTokens::canvas());
    window.resize(screen.size);
    item->setParentItem(window.contentItem());
    item->setSize(screen.size);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20'000) {
        const auto named = itemsNamed(*item, screen.settleOn);
        if (!named.isEmpty() && named.first()->property("settled").toBool()) break;
        awaitEvents();
    }
    const QImage image = shot(window, screen.devicePixelRatio);
    if (!image.save(pngPath, "PNG")) throw ShotError(QStringLiteral("Could not write the image %1.").arg(pngPath));
    item->setParentItem(nullptr);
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
        // Browse screens.
        {QStringLiteral("busy/explore"), rootView, {1280, 860}, {}, 1, QStringLiteral("busy"),
         [](AppState& state) { browsing(state, Route::browse()); }},
        {QStringLiteral("busy/explore-kalshi"), exploreView, {1280, 860}, {{QStringLiteral("venue"), QStringLiteral("kalshi")}},
         1, QStringLiteral("busy"), [](AppState& state) { browsing(state, Route::browse()); }},
        {QStringLiteral("fresh/explore-loading"), rootView, {1280, 860}, {}, 1, QStringLiteral("fresh"),
         [](AppState& state) {
             state.setShowOnboarding(false);
             state.setRoute(Route::browse());
             state.setMarketsLoading(true);
         }},
        {QStringLiteral("busy/picks"), rootView, {1280, 1400}, {}, 1, QStringLiteral("busy"),
         [](AppState& state) { browsing(state, Route::picks()); }},
        {QStringLiteral("busy/picks-running"), rootView, {1280, 1100}, {}, 1, QStringLiteral("busy"),
         [](AppState& state) {
             browsing(state, Route::picks());
             state.setPicksProgress(std::pair(3, 10));
         }},
        // The tray's popup.
        {QStringLiteral("busy/tray-popup"), trayPopover, {360, 1064}, {}, 1, QStringLiteral("busy"), trayBusy},
        {QStringLiteral("fresh/tray-popup"), trayPopover, {360, 360}, {}, 1, QStringLiteral("fresh")},
        // Conversation screens
        {QStringLiteral("busy/home"), rootView, {1280, 900}, {}, 1, QStringLiteral("busy"), conversationHome},
        {QStringLiteral("fresh/home"), rootView, {1280, 860}, {}, 1, QStringLiteral("fresh")},
        {QStringLiteral("busy/thread-running"), rootView, {1280, 860}, {}, 1, QStringLiteral("busy"), conversationRunning},
        {QStringLiteral("busy/thread-report"), rootView, {1280, 1400}, {}, 1, QStringLiteral("busy"),
         conversationReportShown},
        {QStringLiteral("busy/thread-report-full"), rootView, {1280, 1400}, {}, 1, QStringLiteral("busy"),
         conversationFullReport},
        {QStringLiteral("busy/thread-followups"), rootView, {1280, 1400}, {}, 1, QStringLiteral("busy"),
         conversationFollowUps},
        {QStringLiteral("busy/thread-did-you-mean"), rootView, {1280, 860}, {}, 1, QStringLiteral("busy"),
         conversationDidYouMean},
        {QStringLiteral("busy/bigmoney"), rootView, {1280, 1400}, {}, 1, QStringLiteral("busy"),
         [](AppState& state) { bigMoney(state, false); }, {}, {}, QStringLiteral("bigMoneyScreen")},
        {QStringLiteral("connected/bigmoney-live"), rootView, {1280, 1640}, {}, 1, QStringLiteral("connected"),
         [](AppState& state) { bigMoney(state, true); }, {}, {}, QStringLiteral("bigMoneyScreen")},
        // The settings window, one picture per tab, and the first-run sheet.
        {QStringLiteral("fresh/settings-ai"), settingsView, {620, 560}, {{QStringLiteral("startTab"), 1}}, 1,
         QStringLiteral("fresh")},
        {QStringLiteral("fresh/settings-trading"), settingsView, {620, 560}, {{QStringLiteral("startTab"), 2}}, 1,
         QStringLiteral("fresh")},
        {QStringLiteral("connected/settings-trading"), settingsView, {620, 560}, {{QStringLiteral("startTab"), 2}}, 1,
         QStringLiteral("connected"), [](AppState& state) { state.setTradingBalance(12.34); }},
        {QStringLiteral("fresh/settings-alerts"), settingsView, {620, 560}, {{QStringLiteral("startTab"), 3}}, 1,
         QStringLiteral("fresh"), downloading},
        {QStringLiteral("fresh/settings-privacy"), settingsView, {620, 560},
         {{QStringLiteral("startTab"), 4}, {QStringLiteral("connectionsOpen"), true}}, 1, QStringLiteral("fresh")},
        {QStringLiteral("fresh/onboarding"), onboardingView, {560, 400}, {}, 1, QStringLiteral("fresh"), downloading},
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
        // The buy and sell panels, practice and real money.
        {QStringLiteral("busy/buy-practice"), rootView, {1280, 1180}, {}, 1, QStringLiteral("busy"), TradingScreens::buyPractice},
        {QStringLiteral("connected/buy-real"), rootView, {1280, 1180}, {}, 1, QStringLiteral("connected"), TradingScreens::buyReal},
        {QStringLiteral("connected/buy-result"), QUrl(QStringLiteral("qrc:/gallery/TradingResultScreen.qml")), {1280, 1180}, {}, 1, QStringLiteral("connected"), TradingScreens::buyResult},
        {QStringLiteral("busy/sell-practice"), rootView, {1280, 1180}, {}, 1, QStringLiteral("busy"), TradingScreens::sellPractice},
        {QStringLiteral("connected/sell-real"), rootView, {1280, 1180}, {}, 1, QStringLiteral("connected"), TradingScreens::sellReal},
        // Report sections
        {QStringLiteral("busy/report-full"), reportGallery, {1100, 2400}, {}, 1, QStringLiteral("busy"),
         newestReport("report-full.json")},
        {QStringLiteral("busy/report-no-ai"), reportGallery, {1100, 1260}, {}, 1, QStringLiteral("busy"),
         newestReport("report-no-ai.json")},
        {QStringLiteral("busy/report-site-alert"), reportGallery, {1100, 900}, {{QStringLiteral("openAll"), false}}, 1,
         QStringLiteral("busy"), newestReport("report-full.json"), {}, siteAlertShown},
    };
    return screens;
}

}  // namespace ondrika::testing
