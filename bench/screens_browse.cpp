// The Explore screen's figures against their goals, over a catalogue of 900 markets, on this
// machine's software renderer (the offscreen platform draws without a GPU):
//  - one search keystroke: the presenter's new pool of cards, ranked against the state's prepared
//    index (goal: under 2 ms), beside the same ranking over the plain list, which works every
//    question out again on each call, and beside a search the presenter has not seen (nothing of
//    its cards kept from the keystrokes before);
//  - the frame after a keystroke: the new cards laid out and the window drawn (goal: one frame,
//    16 ms);
//  - scrolling the 90-card grid from top to bottom a frame at a time: the slowest and the median
//    frame (goal: every frame under 16 ms).
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/design/animation_stepper.h"
#include "app/design/palette.h"
#include "app/shell/shell_module.h"
#include "app/state/app_state.h"
#include "app/state/explore_presenter.h"
#include "core/discovery/explore.h"
#include "core/matching/market_matcher.h"
#include "median_time.h"
#include "offscreen.h"

namespace {

using namespace std::chrono_literals;

// 900 markets of many subjects: singles, and events of six levels each.
std::vector<ondrika::Market> catalogue(ondrika::TimePoint now) {
    const char* subjects[] = {"Bitcoin", "Ethereum", "the Fed", "the Lakers", "the Senate", "Taylor Swift", "Ohio",
                              "the Chiefs", "inflation", "Tesla", "the ceasefire", "the mayor", "Solana", "the ECB",
                              "Arsenal"};
    const char* verbs[] = {"win the title", "reach a new high", "cut rates", "pass the bill", "top the chart",
                           "hold through March", "beat the forecast", "sign the deal", "lose the vote"};
    std::vector<ondrika::Market> markets;
    for (int i = 0; i < 900; ++i) {
        ondrika::Market market;
        market.venue = ondrika::VenueInfo::live[i % 3];
        market.venueID = "m" + std::to_string(i);
        const double yes = 0.05 + 0.9 * ((i * 37) % 100) / 100.0;
        market.outcomes = {{"Yes", yes, std::nullopt}, {"No", 1 - yes, std::nullopt}};
        market.volume24h = 1'000 + (i * 7919) % 2'000'000;
        market.priceChange24h = ((i % 11) - 5) / 100.0;
        market.endDate = now + std::chrono::hours(6 + (i * 13) % 4000);
        if (i % 4 == 0 && i + 5 < 900) {
            // An event: six levels of one question.
            const int base = i;
            for (int level = 0; level < 6; ++level, ++i) {
                ondrika::Market rung = market;
                rung.venueID = "m" + std::to_string(i);
                rung.question = std::string("Will ") + subjects[base % 15] + " be above " + std::to_string(50 + 10 * level) +
                                " by June " + std::to_string(2026 + base % 3) + "?";
                rung.groupLabel = std::to_string(50 + 10 * level);
                rung.eventSlug = "event-" + std::to_string(base);
                rung.eventTitle = std::string(subjects[base % 15]) + " above ___ by June?";
                rung.outcomes = {{"Yes", 0.9 - 0.15 * level, std::nullopt}, {"No", 0.1 + 0.15 * level, std::nullopt}};
                markets.push_back(rung);
            }
            --i;
            continue;
        }
        market.question = std::string("Will ") + subjects[i % 15] + " " + verbs[(i / 15) % 9] + " in " +
                          std::to_string(2026 + i % 3) + "?";
        markets.push_back(market);
    }
    return markets;
}

using ondrika::bench::median;

}  // namespace

int main(int argc, char** argv) {
    ondrika::bench::preferOffscreen();
    QGuiApplication application(argc, argv);

    QTemporaryDir folder;
    ondrika::AppState::Options options;
    options.dataFolder = folder.path().toStdString();
    options.endpoints = ondrika::Endpoints();
    ondrika::AppState state(std::move(options));
    const auto markets = catalogue(state.clock().now());
    state.setMarkets(markets);

    // One keystroke: the presenter's cards for a longer search.
    ondrika::ExplorePresenter presenter;
    presenter.setState(&state);
    const char* typed[] = {"bitcoin h", "bitcoin hi", "bitcoin hig", "bitcoin high"};
    int next = 0;
    const double keystroke = ondrika::bench::medianMilliseconds([&] { presenter.setSearch(typed[next++ % 4]); });
    const double plain = ondrika::bench::medianMilliseconds([&] {
        const auto found = ondrika::MarketMatcher::rank(typed[next++ % 4], markets, 60, true);
        std::vector<ondrika::Market> matched;
        for (const auto& match : found) matched.push_back(match.market);
        (void)ondrika::Explore::items(matched);
    });
    std::printf("screens_browse: search keystroke over %zu markets, cards recomputed: %.3f ms (goal under 2 ms) %s\n",
                markets.size(), keystroke, keystroke < 2 ? "ok" : "MISSED");
    std::printf("screens_browse: the same search over the plain list, for comparison: %.3f ms (%.1fx)\n", plain,
                plain / keystroke);
    std::vector<double> firstTimes;
    for (int i = 0; i < 20; ++i) {
        ondrika::ExplorePresenter fresh;
        fresh.setState(&state);
        QElapsedTimer first;
        first.start();
        fresh.setSearch(typed[i % 4]);
        firstTimes.push_back(static_cast<double>(first.nsecsElapsed()) / 1e6);
    }
    std::printf("screens_browse: a search typed for the first time, every card worked out: %.3f ms (median of 20)\n",
                median(firstTimes));

    // The screen itself, in a window.
    QQmlEngine engine;
    ondrika::addShellModule(engine);
    ondrika::AnimationStepper stepper;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/browse/ExploreView.qml")));
    QQuickWindow window;
    window.resize(1280, 860);
    window.setColor(ondrika::PaletteTokens::canvas());
    if (!component.isReady()) {
        std::fprintf(stderr, "screens_browse: the screen did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    const QVariantMap shell{{QStringLiteral("state"), QVariant::fromValue(&state)}};
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("shell"), shell}}));
    auto* view = qobject_cast<QQuickItem*>(object.get());
    if (!view) {
        std::fprintf(stderr, "screens_browse: the screen did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(1280, 860));
    stepper.settle();
    (void)window.grabWindow();

    // The renderer's own floor: a frame in which nothing changed.
    std::vector<double> stillFrames;
    QElapsedTimer still;
    for (int i = 0; i < 20; ++i) {
        still.start();
        stepper.step(ondrika::AnimationStepper::frame);
        if (window.grabWindow().isNull()) return 1;
        stillFrames.push_back(static_cast<double>(still.nsecsElapsed()) / 1e6);
    }
    std::printf("screens_browse: a frame of the same window with nothing changed, the renderer's floor: %.2f ms (median of 20)\n",
                median(stillFrames));

    auto* explore = view->findChild<ondrika::ExplorePresenter*>();
    std::vector<double> keyFrames;
    QElapsedTimer timer;
    for (int i = 0; i < 40; ++i) {
        timer.start();
        explore->setSearch(typed[i % 4]);
        stepper.step(ondrika::AnimationStepper::frame);
        if (window.grabWindow().isNull()) return 1;
        keyFrames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const double keyFrame = median(keyFrames);
    std::printf("screens_browse: frame after a keystroke (cards and layout and draw): %.2f ms (median of 40; goal under 16 ms) %s\n",
                keyFrame, keyFrame < 16 ? "ok" : "MISSED");

    explore->setSearch({});
    stepper.settle();
    (void)window.grabWindow();
    auto* grid = view->findChild<QQuickItem*>(QStringLiteral("exploreGrid"));
    const int cards = explore->cards().size();
    std::vector<double> scrollFrames;
    const double end = grid->property("contentHeight").toDouble() - grid->height();
    for (double y = 0; y <= end + 40; y += 40) {
        timer.start();
        grid->setProperty("contentY", std::min(y, std::max(0.0, end)));
        stepper.step(ondrika::AnimationStepper::frame);
        if (window.grabWindow().isNull()) return 1;
        scrollFrames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const double slowest = *std::max_element(scrollFrames.begin(), scrollFrames.end());
    std::printf("screens_browse: scrolling %d cards top to bottom, %zu frames: slowest %.2f ms, median %.2f ms (goal every frame under 16 ms) %s\n",
                cards, scrollFrames.size(), slowest, median(scrollFrames), slowest < 16 ? "ok" : "MISSED");
    return 0;
}
