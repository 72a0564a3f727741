#include "app/support/screens.h"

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
#include "app/state/app_state.h"

namespace ondrika::testing {

namespace {

const QUrl rootView(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml"));
const QUrl topBar(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/TopBar.qml"));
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
    std::vector<CopyLogEntry> log;
    const char* markets[] = {"Will the Fed cut rates in January?", "Best Picture winner at the 2027 Oscars?"};
    for (int i = 0; i < 8; ++i) {
        const bool ok = i != 2;
        log.push_back(CopyLogEntry::make(FixtureState::now - std::chrono::minutes(7 + 50 * i), "quietfund", markets[i % 2],
                                         i % 2 ? "The Long Coast" : "Yes", 0.38, 5, 0.40, i != 1,
                                         ok ? "Filled at 39¢" : "Not enough liquidity near the price", ok));
    }
    state.setCopyLog(log);
}
// ---- End of big money

}  // namespace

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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
        {QStringLiteral("busy/bigmoney"), rootView, {1280, 1400}, {}, 1, QStringLiteral("busy"),
         [](AppState& state) { bigMoney(state, false); }, QStringLiteral("bigMoneyScreen")},
        {QStringLiteral("connected/bigmoney-live"), rootView, {1280, 1640}, {}, 1, QStringLiteral("connected"),
         [](AppState& state) { bigMoney(state, true); }, QStringLiteral("bigMoneyScreen")},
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
    };
    return screens;
}

}  // namespace ondrika::testing
