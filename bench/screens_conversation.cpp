// The conversation screens against their frame budget, off screen on the software renderer:
//  - typing a question into the composer over 900 loaded markets: per keystroke, the matches
//    ranked against the list's index and the match list laid out and drawn (goal: under 16 ms).
//    Beside it, ranking alone over the plain list (each question prepared on every call), the
//    work the index saves;
//  - scrolling the thread with a finished report and 10 answered follow-ups: one frame per step
//    of 40 points (goal: under 16 ms).
#include <QtCore/QCoreApplication>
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
#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/state/app_state.h"
#include "app/presenters/conversation/composer_presenter.h"
#include "core/matching/market_matcher.h"
#include "median_time.h"
#include "offscreen.h"
#include "support/fakes.h"

namespace {

// The subject, the verb and the week number together make up a question. Ten of each word list
// give 100 different pairs, so a question can repeat only under another week.
const char* const benchSubjects[] = {"Bitcoin", "Ethereum", "the Fed", "Arsenal", "the Lakers", "Taylor Swift",
                                     "the S&P 500", "Solana", "the incumbent", "Real Madrid"};
const char* const benchVerbs[] = {"reach a new high", "cut rates", "win the final", "close higher", "release an album",
                                  "win the election", "beat expectations", "lose the lead", "rally", "announce a deal"};

// The last digit of i picks the subject, the tens digit the verb, and the hundreds the week, so no
// two of the 900 questions are equal. Index 412, for example, gives "Will the Fed cut rates by
// week 5?", the very question typed in main, while its neighbours share only some of its words.
std::vector<ondrika::Market> benchMarkets(std::size_t count) {
    std::vector<ondrika::Market> markets;
    for (std::size_t i = 0; i < count; ++i) {
        ondrika::Market market;
        market.venueID = std::to_string(i);
        market.question = std::string("Will ") + benchSubjects[i % 10] + " " + benchVerbs[(i / 10) % 10] + " by week " +
                          std::to_string(i / 100 + 1) + "?";
        // The Yes price cycles through seven values, from 0.30 up to about 0.64. Only the Yes
        // outcome gets a token id.
        market.outcomes = {{"Yes", 0.3 + 0.4 * static_cast<double>(i % 7) / 7, "tok-" + std::to_string(i)},
                           {"No", 0.5, {}}};
        market.volume24h = 1000.0 + static_cast<double>(i);
        markets.push_back(std::move(market));
    }
    return markets;
}

// Members are destroyed in reverse order, so the loaded object goes before the window it is shown
// in. `item` owns nothing: it is `object` seen as a QQuickItem, and is valid only as long as that
// is.
struct BenchScreen {
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QObject> object;
    QQuickItem* item = nullptr;
};

// Builds a QML file into a window of its own, without showing it. The shell travels as a bare
// pointer, so it must outlive the returned screen; main declares it first for that reason. A
// source that fails to load ends the program, so callers never see a null item.
BenchScreen benchLoad(QQmlEngine& engine, const QUrl& source, ondrika::Shell& shell, QSize size,
                      const QVariantMap& extra = {}) {
    BenchScreen screen;
    QQmlComponent component(&engine, source);
    QVariantMap properties = extra;
    // Inserted after the extras are copied, so the shell replaces any entry of that name in them.
    properties.insert(QStringLiteral("shell"), QVariant::fromValue(&shell));
    screen.object.reset(component.createWithInitialProperties(properties));
    screen.item = qobject_cast<QQuickItem*>(screen.object.get());
    if (!screen.item) {
        std::fprintf(stderr, "screens_conversation: %s did not load: %s\n", qPrintable(source.toString()),
                     qPrintable(component.errorString()));
        std::exit(1);
    }
    screen.window->resize(size);
    // This sets the visual parent only; `object` still owns the item.
    screen.item->setParentItem(screen.window->contentItem());
    // A window does not resize the items put into it, so the page needs its size set here.
    screen.item->setSize(QSizeF(size));
    return screen;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to run before the application object, whose constructor settles the platform plugin.
    ondrika::bench::preferOffscreen();
    QGuiApplication application(argc, argv);
    // Declared before the state, so the folder is removed only after the state that uses it is
    // gone.
    QTemporaryDir folder;
    ondrika::AppState::Options options;
    options.dataFolder = folder.path().toStdString();
    options.secrets = std::make_shared<ondrika::testing::InMemoryKeychain>();
    ondrika::AppState state(std::move(options));
    const auto markets = benchMarkets(900);
    state.setMarkets(markets);
    ondrika::Shell shell(state);
    QQmlEngine engine;
    ondrika::addShellModule(engine);
    ondrika::AnimationStepper stepper;

    // Typing: one keystroke a step, the whole question typed again until enough strokes are timed.
    const QString question = QStringLiteral("will the fed cut rates by week 5");
    BenchScreen composer = benchLoad(engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/conversation/Composer.qml")),
                                     shell, {900, 600}, {{QStringLiteral("hero"), true}});
    composer.window->show();
    composer.window->requestActivate();
    // Activation arrives as an event, so the loop below pumps events until the window is active.
    // It gives up after two seconds; the listShown check further down then catches a list that
    // never appeared.
    QElapsedTimer activating;
    activating.start();
    while (!composer.window->isActive() && activating.elapsed() < 2000) QCoreApplication::processEvents();
    // The match list shows only while the field has the focus.
    auto* field = composer.item->findChild<QQuickItem*>(QStringLiteral("questionField"));
    if (field) field->forceActiveFocus();
    auto* presenter = qvariant_cast<ondrika::ComposerPresenter*>(composer.item->property("presenter"));
    std::vector<double> strokes;
    QElapsedTimer timer;
    // The first round only warms up. The other seven type 32 characters each, which gives 224
    // timed strokes.
    for (int round = 0; round < 8; ++round) {
        // Emptied outside the timing, so that each round begins again from a single letter.
        presenter->setText({});
        for (qsizetype length = 1; length <= question.size(); ++length) {
            timer.start();
            presenter->setText(question.left(length));
            stepper.step(ondrika::AnimationStepper::frame);
            // Grabbing renders the window before it returns, so layout and drawing fall inside the
            // measured time, along with reading the image back.
            const QImage frame = composer.window->grabWindow();
            if (round > 0) strokes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (frame.isNull()) return 1;
        }
    }
    // Every prefix length counts equally here, from one letter to the whole question, and a few
    // slow strokes barely move the median.
    const double stroke = ondrika::bench::median(strokes);
    // Checked while the last round's full question is still in the field, since clearing it comes
    // only at the start of a round.
    if (!composer.item->property("listShown").toBool()) {
        std::fprintf(stderr, "screens_conversation: the match list did not show; the keystroke figure would leave out its layout\n");
        return 1;
    }
    // Both rankings get the same question and the same last two arguments, so the two figures
    // differ only in the list they are given.
    const double indexed = ondrika::bench::medianMilliseconds(
        [&] { (void)ondrika::MarketMatcher::rank(question.toStdString(), state.marketIndex(), 5, true); });
    const double plain =
        ondrika::bench::medianMilliseconds([&] { (void)ondrika::MarketMatcher::rank(question.toStdString(), markets, 5, true); });
    std::printf("screens_conversation: keystroke over 900 markets (rank + layout + frame): %.2f ms (median of %zu; goal "
                "under 16 ms) %s\n",
                stroke, strokes.size(), stroke < 16 ? "ok" : "MISSED");
    std::printf("screens_conversation: ranking alone against the index %.3f ms, over the plain list %.3f ms (%.1fx)\n",
                indexed, plain, indexed > 0 ? plain / indexed : 0.0);
    composer.window->hide();

    // The thread: a finished report and 10 answered follow-ups, scrolled 40 points a frame.
    ondrika::LiveAnalysis live;
    live.prompt = "Will the Fed cut rates by week 5?";
    ondrika::AnalysisReport report;
    report.id = "bench-report";
    report.market = markets[42];
    live.report = report;
    for (int i = 0; i < 10; ++i) {
        ondrika::CoachAnswer answer;
        answer.answer = "The price already reflects most of what the sources say; the newest story points the same "
                        "way, and the rules leave little room for surprise.";
        answer.points = {{"The price moved after the story", 0, "the price moved up four points after the story"},
                         {"Rules are plain", 0, "the market resolves on the official announcement"}};
        live.followUps.push_back({"turn-" + std::to_string(i), "And what about point " + std::to_string(i) + "?", answer, {}});
    }
    // Set before the thread view is loaded, so the view is built with the whole conversation in
    // place.
    state.setLive(live);
    BenchScreen thread = benchLoad(engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/conversation/ThreadView.qml")),
                                   shell, {1100, 800});
    thread.window->show();
    // Twenty untimed frames let first-time work finish before the content height is read and the
    // timing starts.
    for (int i = 0; i < 20; ++i) {
        stepper.step(ondrika::AnimationStepper::frame);
        (void)thread.window->grabWindow();
    }
    auto* flick = thread.item->findChild<QQuickItem*>(QStringLiteral("threadScroll"));
    std::vector<double> frames;
    // The furthest scroll offset is the content height less the visible height, or 0 when
    // everything fits.
    const double end = flick ? std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()) : 0;
    double y = 0;
    for (int i = 0; i < 200; ++i) {
        // Jumps back to the top instead of passing the end: with an end of 100 the offsets run 40,
        // 80, 0, 40.
        y = y + 40 > end ? 0 : y + 40;
        timer.start();
        if (flick) flick->setProperty("contentY", y);
        stepper.step(ondrika::AnimationStepper::frame);
        const QImage frame = thread.window->grabWindow();
        frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (frame.isNull()) return 1;
    }
    const double scroll = ondrika::bench::median(frames);
    // Adding the visible height back to the end offset gives the full content height, provided the
    // thread is taller than its view.
    std::printf("screens_conversation: thread frame while scrolling (report and 10 follow-ups, %.0f points tall): %.2f ms "
                "(median of %zu; goal under 16 ms) %s\n",
                end + (flick ? flick->height() : 0), scroll, frames.size(), scroll < 16 ? "ok" : "MISSED");
    return 0;
}
