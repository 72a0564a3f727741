#include "app/support/screens.h"

#include "app/support/piece_markets.h"
#include "app/support/trading_screens.h"
#include "app/state/app_state.h"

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

}  // namespace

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
        // The buy and sell panels, practice and real money.
        {QStringLiteral("busy/buy-practice"), rootView, {1280, 1180}, {}, 1, QStringLiteral("busy"), TradingScreens::buyPractice},
        {QStringLiteral("connected/buy-real"), rootView, {1280, 1180}, {}, 1, QStringLiteral("connected"), TradingScreens::buyReal},
        {QStringLiteral("connected/buy-result"), QUrl(QStringLiteral("qrc:/gallery/TradingResultScreen.qml")), {1280, 1180}, {}, 1, QStringLiteral("connected"), TradingScreens::buyResult},
        {QStringLiteral("busy/sell-practice"), rootView, {1280, 1180}, {}, 1, QStringLiteral("busy"), TradingScreens::sellPractice},
        {QStringLiteral("connected/sell-real"), rootView, {1280, 1180}, {}, 1, QStringLiteral("connected"), TradingScreens::sellReal},
    };
    return screens;
}

}  // namespace ondrika::testing
