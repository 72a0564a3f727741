// The Portfolio and Track record screens' speed figures against their goals, on this machine's
// software renderer (the offscreen platform draws without a GPU), in a 1280 x 860 window:
//  - the first frame of the Portfolio over a practice ledger of 500 positions (every status and
//    source, most priced by 120 loaded markets) and a watched wallet of 100 positions: the screen
//    built with its presenters, laid out and rendered (goal: under 100 ms);
//  - one frame of scrolling its practice positions by 37 points (goal: under 16 ms);
//  - the first frame of the Track record over a prediction log of 5,000 graded rows with a stored
//    engine check (goal: under 100 ms), and one frame of scrolling that page by 37 points (goal:
//    under 16 ms).
// The baseline beside each is the same window holding a plain list of 500 one-line texts: its
// first frame, and a frame of scrolling it by the same step.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/design/palette.h"
#include "app/state/app_state.h"
#include "app/views/views_module.h"

namespace {

using namespace ondrika;

constexpr int windowWidth = 1280;
constexpr int windowHeight = 860;
constexpr double step = 37;  // points scrolled a frame

const QUrl portfolioScreen(QStringLiteral("qrc:/qt/qml/Ondrika/Views/portfolio/PortfolioScreen.qml"));
const QUrl trackRecordScreen(QStringLiteral("qrc:/qt/qml/Ondrika/Views/portfolio/TrackRecordScreen.qml"));

const QByteArray plainList = R"(
import QtQuick
ListView {
    property var shell
    model: 500
    delegate: Text {
        required property int index
        width: ListView.view.width
        height: 56
        text: "Row number " + (index + 1)
        textFormat: Text.PlainText
    }
})";

// 120 Polymarket markets with quoted books, whose outcome tokens most practice positions hold.
std::vector<Market> pricedMarkets() {
    std::vector<Market> markets;
    for (int i = 0; i < 120; ++i) {
        Market market;
        market.venue = Venue::polymarket;
        market.venueID = std::to_string(700000 + i);
        market.slug = "practice-market-" + std::to_string(i);
        market.question = "Will practice market number " + std::to_string(i + 1) + " resolve Yes by the end of June?";
        const double yes = 0.03 + 0.94 * ((i * 37) % 100) / 100.0;
        market.outcomes = {{"Yes", yes, "tok-" + std::to_string(i) + "-yes"},
                           {"No", 1 - yes, "tok-" + std::to_string(i) + "-no"}};
        market.bestBid = yes - 0.01;
        market.bestAsk = yes + 0.01;
        markets.push_back(market);
    }
    return markets;
}

// 500 practice positions of every status and source: Polymarket ones on the loaded markets, and
// Kalshi ones the book has no price for.
PaperLedger practiceLedger(TimePoint now) {
    using Status = PaperPosition::Status;
    const Status statuses[] = {Status::open, Status::open, Status::won, Status::open, Status::lost, Status::closed};
    PaperLedger ledger;
    for (int i = 0; i < 500; ++i) {
        PaperPosition position;
        position.id = "practice-" + std::to_string(i);
        const bool kalshi = i % 5 == 4;
        const int market = i % 120;
        position.marketID = kalshi ? "kalshi:KX-PRACTICE-" + std::to_string(i) : "polymarket:" + std::to_string(700000 + market);
        position.marketTitle = "Will practice market number " + std::to_string(market + 1) + " resolve Yes by the end of June?";
        position.outcomeName = i % 2 ? "No" : "Yes";
        if (!kalshi) position.tokenID = "tok-" + std::to_string(market) + (i % 2 ? "-no" : "-yes");
        position.shares = 10 + i % 90;
        position.entryPrice = 0.05 + 0.9 * ((i * 13) % 100) / 100.0;
        position.openedAt = now - std::chrono::hours(500 - i);
        position.source = PaperPosition::allSources[i % 3];
        position.status = statuses[i % 6];
        ledger.positions.push_back(position);
    }
    ledger.cash = 412.5;
    return ledger;
}

// A watched wallet's 100 positions, largest first (the panel shows 20 of them).
std::vector<WalletPosition> watchedPositions(const std::string& wallet) {
    std::vector<WalletPosition> positions;
    for (int i = 0; i < 100; ++i) {
        WalletPosition position;
        position.wallet = wallet;
        position.tokenID = "tok-watched-" + std::to_string(i);
        position.conditionID = "0x" + std::string(60, 'c') + std::to_string(1000 + i);
        position.marketTitle = "Will the watched market number " + std::to_string(i + 1) + " resolve Yes?";
        position.marketSlug = "watched-market-" + std::to_string(i);
        position.outcome = i % 2 ? "No" : "Yes";
        position.size = 400 - 3 * i;
        position.avgPrice = 0.3 + (i % 40) / 100.0;
        position.currentPrice = 0.25 + (i % 50) / 100.0;
        position.currentValue = position.size * position.currentPrice;
        position.percentPnL = (position.currentPrice - position.avgPrice) / position.avgPrice * 100;
        positions.push_back(position);
    }
    std::sort(positions.begin(), positions.end(),
              [](const WalletPosition& a, const WalletPosition& b) { return a.currentValue > b.currentValue; });
    return positions;
}

// 5,000 graded analyses of 1,250 markets over a year, some with picks.
std::vector<LoggedPrediction> gradedLog(TimePoint now) {
    std::vector<LoggedPrediction> log;
    for (int i = 0; i < 5000; ++i) {
        LoggedPrediction row;
        row.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
        row.createdAt = now - std::chrono::hours(24 * 365) + std::chrono::minutes(100 * i);
        row.marketID = "polymarket:" + std::to_string(500000 + i % 1250);
        row.question = "Will the graded market number " + std::to_string(i % 1250 + 1) + " resolve Yes?";
        row.leadTokenID = "lead-" + std::to_string(i % 1250);
        row.marketPrice = 0.05 + 0.9 * ((i * 29) % 100) / 100.0;
        row.engineFair = std::min(0.98, row.marketPrice + ((i % 7) - 3) / 100.0);
        row.engineFairNoAI = row.marketPrice;
        if (i % 3 == 0) {
            row.pickOutcomeIndex = 0;
            row.pickPrice = row.marketPrice;
        }
        row.newsFrom = row.marketPrice;
        row.newsFace = std::min(0.97, row.marketPrice + 0.02);
        row.whaleFrom = row.marketPrice;
        row.whaleFace = std::max(0.03, row.marketPrice - 0.01);
        row.leadWon = (i * 7) % 10 < row.marketPrice * 10;
        row.resolvedCheckedAt = row.createdAt + std::chrono::hours(48);
        log.push_back(row);
    }
    return log;
}

// A stored engine check over ten price bands, the market a little off in each.
Backtest::Result storedCheck(TimePoint now) {
    Backtest::Result result{.markets = 5800, .samples = 58110, .testSamples = 17433, .marketBrier = 0.1794,
                            .engineBrier = 0.1779, .improvement = 0.0015, .buckets = {},
                            .ranAt = now - std::chrono::hours(52), .groups = {}};
    for (int band = 0; band < 10; ++band) {
        Backtest::Bucket bucket;
        bucket.low = band / 10.0;
        bucket.high = (band + 1) / 10.0;
        bucket.count = 500 + 40 * band;
        bucket.avgPrice = bucket.low + 0.05;
        bucket.yesRate = std::clamp(bucket.avgPrice + ((band % 3) - 1) * 0.02, 0.0, 1.0);
        result.buckets.push_back(bucket);
    }
    return result;
}

// One screen built into its own window, its first frame rendered.
class ShownScreen {
public:
    ShownScreen(QQmlComponent& component, const QVariantMap& shell) {
        window_.resize(windowWidth, windowHeight);
        window_.setColor(PaletteTokens::canvas());
        object_.reset(component.createWithInitialProperties({{QStringLiteral("shell"), shell}}));
        page_ = qobject_cast<QQuickItem*>(object_.get());
        if (!page_) fail("the screen did not load: " + component.errorString());
        page_->setParentItem(window_.contentItem());
        page_->setSize(QSizeF(windowWidth, windowHeight));
        frame();
    }

    void frame() {
        if (window_.grabWindow().isNull()) fail(QStringLiteral("no frame"));
    }
    // The page itself, or the item of that name on it.
    QQuickItem& item(const char* name) {
        QQuickItem* found = name ? page_->findChild<QQuickItem*>(QString::fromUtf8(name)) : page_;
        if (!found) fail(QStringLiteral("no ") + QString::fromUtf8(name) + QStringLiteral(" on the screen"));
        return *found;
    }

    [[noreturn]] static void fail(const QString& why) {
        std::fprintf(stderr, "screens_portfolio: %s\n", qPrintable(why));
        std::exit(1);
    }

private:
    QQuickWindow window_;
    std::unique_ptr<QObject> object_;
    QQuickItem* page_ = nullptr;
};

double elapsedMilliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

double middle(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    return times[times.size() / 2];
}

// The median of 15 first frames, after one that warms the compiled components, fonts and glyphs.
double firstFrameMilliseconds(QQmlComponent& component, const QVariantMap& shell) {
    std::vector<double> times;
    for (int run = 0; run <= 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        const ShownScreen shown(component, shell);
        if (run > 0) times.push_back(elapsedMilliseconds(timer));
    }
    return middle(times);
}

// Scrolls the item named `scrolled` (the screen itself without a name) down by a step a frame,
// from the top again at its end: the median frame of 120, after 10 that warm up. `contentHeight`
// receives how tall its content came out.
double scrollFrameMilliseconds(QQmlComponent& component, const QVariantMap& shell, const char* scrolled,
                               double* contentHeight = nullptr) {
    ShownScreen shown(component, shell);
    QQuickItem& flickable = shown.item(scrolled);
    std::vector<double> times;
    double y = 0;
    for (int run = 0; run < 130; ++run) {
        // A lazy list's content height is an estimate that grows as its rows are built.
        y += step;
        if (y > flickable.property("contentHeight").toDouble() - flickable.height()) y = 0;
        QElapsedTimer timer;
        timer.start();
        flickable.setProperty("contentY", y);
        shown.frame();
        if (run >= 10) times.push_back(elapsedMilliseconds(timer));
    }
    if (contentHeight) *contentHeight = flickable.property("contentHeight").toDouble();
    return middle(times);
}

QQmlComponent& loaded(QQmlComponent& component) {
    if (component.isError()) ShownScreen::fail(component.errorString());
    return component;
}

// A state on an empty folder and the default addresses, holding the screens' data. Nothing here
// starts a request: no launch, no trading account, and the watched wallet's positions are loaded.
struct SampleState {
    QTemporaryDir folder;
    std::unique_ptr<AppState> state;

    SampleState() {
        AppState::Options options;
        options.dataFolder = folder.path().toStdString();
        options.endpoints = Endpoints();
        state = std::make_unique<AppState>(std::move(options));
        const TimePoint now = state->clock().now();
        state->setMarkets(pricedMarkets());
        state->setLedger(practiceLedger(now));
        const std::string wallet = "0x" + std::string(40, 'a');
        AppSettings settings = state->settings();
        settings.myWallet = wallet;
        state->setSettings(settings);
        state->setMyPositions(watchedPositions(wallet));
        state->setPredictionLog(gradedLog(now));
        state->setBacktest(storedCheck(now));
    }
};

const char* verdict(double figure, double goal) { return figure < goal ? "ok" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("GSETTINGS_BACKEND")) qputenv("GSETTINGS_BACKEND", "memory");
    QGuiApplication application(argc, argv);

    const SampleState sample;
    const QVariantMap shell{{QStringLiteral("state"), QVariant::fromValue(sample.state.get())}};

    QQmlEngine engine;
    addViewsModule(engine);
    QQmlComponent portfolio(&engine, portfolioScreen);
    QQmlComponent trackRecord(&engine, trackRecordScreen);
    QQmlComponent plain(&engine);
    plain.setData(plainList, QUrl(QStringLiteral("file:///bench/PlainList.qml")));

    const double plainFirst = firstFrameMilliseconds(loaded(plain), shell);
    const double plainScroll = scrollFrameMilliseconds(plain, shell, nullptr);
    std::printf("screens_portfolio: baseline, a plain list of 500 one-line texts: first frame %.1f ms (median of 15), "
                "a frame scrolling it by %.0f points %.2f ms (median of 120)\n",
                plainFirst, step, plainScroll);

    const double portfolioFirst = firstFrameMilliseconds(loaded(portfolio), shell);
    std::printf("screens_portfolio: first frame of the Portfolio, 500 practice positions and a watched wallet of 100: "
                "%.1f ms (median of 15; goal under 100 ms) %s; the plain list %.1f ms (x%.1f)\n",
                portfolioFirst, verdict(portfolioFirst, 100), plainFirst, portfolioFirst / plainFirst);
    double listHeight = 0;
    const double portfolioScroll = scrollFrameMilliseconds(portfolio, shell, "practiceList", &listHeight);
    std::printf("screens_portfolio: one frame scrolling the practice positions (%.0f points of rows) by %.0f points: "
                "%.2f ms (median of 120; goal under 16 ms) %s; the plain list %.2f ms (x%.1f)\n",
                listHeight, step, portfolioScroll, verdict(portfolioScroll, 16), plainScroll, portfolioScroll / plainScroll);

    const double recordFirst = firstFrameMilliseconds(loaded(trackRecord), shell);
    std::printf("screens_portfolio: first frame of the Track record over 5,000 graded log rows and a stored check: "
                "%.1f ms (median of 15; goal under 100 ms) %s; the plain list %.1f ms (x%.1f)\n",
                recordFirst, verdict(recordFirst, 100), plainFirst, recordFirst / plainFirst);
    double pageHeight = 0;
    const double recordScroll = scrollFrameMilliseconds(trackRecord, shell, nullptr, &pageHeight);
    std::printf("screens_portfolio: one frame scrolling the Track record (%.0f points tall) by %.0f points: %.2f ms "
                "(median of 120; goal under 16 ms) %s; the plain list %.2f ms (x%.1f)\n",
                pageHeight, step, recordScroll, verdict(recordScroll, 16), plainScroll, recordScroll / plainScroll);
    return 0;
}
