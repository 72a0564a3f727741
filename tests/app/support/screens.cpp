#include "app/support/screens.h"

#include "app/support/piece_markets.h"
#include "app/state/app_state.h"
#include "app/support/fixture_state.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "core/util/json.h"
#include "support/fixtures.h"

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

// The newest stored report, analysed an hour ago, with a story the price has not moved on.
AnalysisReport conversationReport(const AppState& state) {
    AnalysisReport report = state.reports().front();
    report.createdAt = FixtureState::now - std::chrono::hours(1);
    FreshNews news;
    news.headline = "Fed officials signal patience on the next cut";
    news.source = "Reuters";
    news.publishedAt = report.createdAt - std::chrono::hours(3);
    news.priceThen = report.market.leadPrice();
    news.priceNow = report.market.leadPrice();
    news.pointsUp = true;
    report.freshNews = news;
    return report;
}

void conversationRunning(AppState& state) {
    LiveAnalysis live;
    live.prompt = "Will the Fed cut rates by week 38?";
    live.market = state.reports().front().market;
    live.started = FixtureState::now - std::chrono::seconds(14);
    live.stages = {AnalysisStage::gathering(), AnalysisStage::reading(12, "Local model")};
    live.stageTimes = {live.started + std::chrono::seconds(3), live.started + std::chrono::seconds(9)};
    state.setLive(live);
    state.setRoute(Route::live());
}

void conversationReportShown(AppState& state) {
    LiveAnalysis live;
    live.prompt = "fed rates week 38";
    live.report = conversationReport(state);
    live.market = live.report->market;
    state.setLive(live);
    state.setRoute(Route::live());
}

void conversationFollowUps(AppState& state) {
    conversationReportShown(state);
    state.updateLive([](LiveAnalysis& live) {
        CoachAnswer answer;
        answer.answer = "The market prices a cut as unlikely this week, and the newest reporting agrees: officials "
                        "want more data first.";
        answer.points = {{"Officials want to wait for more data", 0, "the engine's fair value sits near the price"},
                         {"Fed holds rates", 1, "the Fed holds rates steady."}};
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
// ---- End of report sections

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
        // Conversation screens
        {QStringLiteral("busy/home"), rootView, {1280, 900}, {}, 1, QStringLiteral("busy"), conversationHome},
        {QStringLiteral("fresh/home"), rootView, {1280, 860}, {}, 1, QStringLiteral("fresh")},
        {QStringLiteral("busy/thread-running"), rootView, {1280, 860}, {}, 1, QStringLiteral("busy"), conversationRunning},
        {QStringLiteral("busy/thread-report"), rootView, {1280, 1400}, {}, 1, QStringLiteral("busy"),
         conversationReportShown},
        {QStringLiteral("busy/thread-followups"), rootView, {1280, 1400}, {}, 1, QStringLiteral("busy"),
         conversationFollowUps},
        {QStringLiteral("busy/thread-did-you-mean"), rootView, {1280, 860}, {}, 1, QStringLiteral("busy"),
         conversationDidYouMean},
        // Report sections
        {QStringLiteral("busy/report-full"), reportGallery, {1100, 2400}, {}, 1, QStringLiteral("busy"),
         newestReport("report-full.json")},
        {QStringLiteral("busy/report-no-ai"), reportGallery, {1100, 1260}, {}, 1, QStringLiteral("busy"),
         newestReport("report-no-ai.json")},
    };
    return screens;
}

}  // namespace ondrika::testing
