// The Explore screen's figures against their goals, over a catalogue of 900 markets, on this
// machine's software renderer (the offscreen platform draws without a GPU):
//  - one search keystroke: the presenter's new pool of cards, ranked against the state's prepared
//    index (goal: under 2 ms), beside the same ranking over the plain list, which works every
//    question out again on each call, and beside a search the presenter has not seen (nothing of
//    its cards kept from the keystrokes before);
//  - typing in the screen's search field, key events delivered to the window a key every eighth
//    frame: the frame of each key (the new cards laid out and the window drawn) and the frames
//    between keys, beside a plain Qt Quick grid filtering the same markets as plain cards, typed
//    the same way in the same run (goal: the slowest key's frame under 16 ms and no slower than
//    the plain grid's slowest);
//  - scrolling the 90-card grid from top to bottom, 40 points a frame, beside the plain grid: the
//    95th percentile of the frames (goal: under 16.7 ms, a frame a refresh), the slowest and the
//    median;
//  - what one card costs: its objects and text items, and building and drawing it on its own.
// The window runs as the program's does: its engine has the program's incubation controller,
// which builds in short slices and collects the garbage of its building after a frame, and
// between frames, 60 a second, the event loop idles until the next frame is due, so the grid's
// cards just outside the view are built in that idle time as on a screen someone looks at. A
// frame counts from the moment it was due to the moment it was drawn: idle-time work that overran
// into it counts as part of it, while a slice of building that falls due during a frame runs once
// the frame is drawn, as the program's event loop runs it. Beside each wall figure the GUI
// thread's own CPU time, since the machine is shared.
// Run under callgrind (bench/screens_browse_instructions.sh), it counts instructions instead, where
// a shared machine cannot disturb them: each frame of the screen's typing is written as a dump of
// its own ("key" or "between"; the plain grid's "plain-key" or "plain-between"), the time between
// the screen's frames lasts until every card asked for is built (the worst case: a word's cards
// all built before the next frame, as on a fast machine), and only the first words are typed, with
// nothing else measured.
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QTimerEvent>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlIncubationController>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/design/animation_stepper.h"
#include "app/design/palette.h"
#include "app/design/sliced_incubation.h"
#include "app/shell/shell_module.h"
#include "app/state/app_state.h"
#include "app/presenters/browse/explore_presenter.h"
#include "core/discovery/explore.h"
#include "core/matching/market_matcher.h"
#include "median_time.h"
#include "offscreen.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(label) ((void)(label))
#endif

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
        market.venueID = std::string("m").append(std::to_string(i));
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
                rung.venueID = std::string("m").append(std::to_string(i));
                rung.question = std::string("Will ") + subjects[base % 15] + " be above " + std::to_string(50 + 10 * level) +
                                " by June " + std::to_string(2026 + base % 3) + "?";
                rung.groupLabel = std::to_string(50 + 10 * level);
                rung.eventSlug = std::string("event-").append(std::to_string(base));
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

// The CPU time of the calling thread, which builds and draws the screen.
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double steadyMilliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The steps in which the incubation controller builds cards ahead between frames (each a timer
// event it receives): the last one's end and CPU, and the largest. While a frame is made, a step
// that falls due waits until the frame is drawn: the program's event loop makes a frame in one go
// (Qt's own render loops build right after one), whereas the stepper's frame, delivering what the
// frame posts, would also run the timers due meanwhile inside it.
struct IncubationStep {
    double end = 0;  // steady milliseconds
    double cpu = 0;
};

class IncubationSteps : public QGuiApplication {
public:
    using Step = IncubationStep;
    using QGuiApplication::QGuiApplication;
    static void watch(QObject* controller) { controller_ = controller; }
    static const Step& last() { return last_; }
    static double largest() { return largest_; }

    // From the frame's start to its end.
    static void holdSteps() { holding_ = true; }
    // The frame is drawn: a step held meanwhile runs now, as the event loop would run it next.
    static void releaseSteps() {
        holding_ = false;
        if (held_ == 0) return;
        QTimerEvent due(held_);
        held_ = 0;
        QCoreApplication::sendEvent(controller_, &due);
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (receiver != controller_ || event->type() != QEvent::Timer) return QGuiApplication::notify(receiver, event);
        if (holding_) {
            held_ = static_cast<QTimerEvent*>(event)->timerId();
            return true;
        }
        const double cpuStart = threadCpuMilliseconds();
        const bool done = QGuiApplication::notify(receiver, event);
        last_ = {steadyMilliseconds(), threadCpuMilliseconds() - cpuStart};
        largest_ = std::max(largest_, last_.cpu);
        return done;
    }

private:
    static inline QObject* controller_ = nullptr;
    static inline bool holding_ = false;
    static inline int held_ = 0;
    static inline Step last_;
    static inline double largest_ = 0;
};

struct Frame {
    double wall = 0;  // from due to drawn
    double cpu = 0;   // the GUI thread's, from the frame's start to drawn
    double late = 0;  // how far the frame started past the moment it was due
    // The GUI thread's own share of the frame: its CPU, and the CPU of the step of cards built
    // ahead that ran past the moment the frame was due, if one did; the rest of a late start is
    // the shared machine's scheduling.
    double own = 0;
};

// A shown window's frames, 60 a second: the event loop idles until the next one is due, then the
// frame's change is made, its animations stepped and the window drawn.
class Frames {
public:
    static constexpr double period = 1000.0 / 60.0;

    // `building` says whether cards asked for are still being built between frames.
    Frames(ondrika::AnimationStepper& stepper, QQuickWindow& window, std::function<bool()> building = {})
        : stepper_(stepper), window_(window), building_(std::move(building)) {
        due_ = now() + period;
    }

    // Under callgrind, a frame given a label is written as a dump of its own under that label.
    Frame next(const std::function<void()>& change, const char* label = nullptr) {
        idleUntil(due_);
        if (counting() && building_)
            while (building_()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (counting()) CALLGRIND_ZERO_STATS;
        const double start = now();
        const double cpuStart = threadCpuMilliseconds();
        IncubationSteps::holdSteps();
        change();
        stepper_.step(ondrika::AnimationStepper::frame);
        if (window_.grabWindow().isNull()) std::exit(1);
        if (counting() && label) CALLGRIND_DUMP_STATS_AT(label);
        const double end = now();
        Frame frame{end - due_, threadCpuMilliseconds() - cpuStart, std::max(0.0, start - due_), 0};
        const auto& step = IncubationSteps::last();
        frame.own = frame.cpu + (step.end > due_ ? step.cpu : 0);
        IncubationSteps::releaseSteps();
        // A frame that overran its period pushes the next one back rather than making it late too.
        due_ = std::max(due_ + period, end);
        return frame;
    }

    // The window shown and looked at, without a change, for `milliseconds`.
    void idle(double milliseconds) {
        idleUntil(now() + milliseconds);
        due_ = now() + period;
    }

    static bool counting() { return RUNNING_ON_VALGRIND != 0; }

private:
    double now() const { return steadyMilliseconds(); }
    // Qt's timers count whole milliseconds: the loop sleeps on one until the last whole millisecond
    // before the moment and delivers events from then until it comes, so that a frame starts when
    // it is due, not up to a millisecond after by the timer's rounding.
    void idleUntil(double moment) {
        const double left = moment - now();
        if (left >= 1) {
            QEventLoop loop;
            QTimer::singleShot(static_cast<int>(std::floor(left)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
        while (now() < moment) QCoreApplication::processEvents();
    }

    ondrika::AnimationStepper& stepper_;
    QQuickWindow& window_;
    std::function<bool()> building_;
    double due_ = 0;
};

struct Summary {
    double slowest = 0;
    double median = 0;
    Frame slowestFrame;
    double medianCpu = 0;
    double mostCpu = 0;     // the largest CPU of the GUI thread in one frame
    double slowestOwn = 0;  // the largest GUI-thread share of a frame
};

Summary summarise(const std::vector<Frame>& frames) {
    Summary summary;
    std::vector<double> walls, cpus;
    for (const Frame& frame : frames) {
        walls.push_back(frame.wall);
        cpus.push_back(frame.cpu);
        summary.slowestOwn = std::max(summary.slowestOwn, frame.own);
        summary.mostCpu = std::max(summary.mostCpu, frame.cpu);
        if (frame.wall > summary.slowest) {
            summary.slowest = frame.wall;
            summary.slowestFrame = frame;
        }
    }
    summary.median = median(walls);
    summary.medianCpu = median(cpus);
    return summary;
}

// The value 95 in 100 of the frames' times are within.
double percentile95(const std::vector<Frame>& frames) {
    std::vector<double> walls;
    for (const Frame& frame : frames) walls.push_back(frame.wall);
    std::sort(walls.begin(), walls.end());
    const auto at = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(walls.size()))) - 1;
    return walls[std::min(at, walls.size() - 1)];
}

// The machine's load average over 1, 5 and 15 minutes, as /proc gives it.
std::string loadAverage() {
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file) return "unknown";
    double one = 0, five = 0, fifteen = 0;
    const bool read = std::fscanf(file, "%lf %lf %lf", &one, &five, &fifteen) == 3;
    std::fclose(file);
    if (!read) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

// One key as a keyboard sends it: its code and the text it types.
struct Key {
    int code = 0;
    QString text;
};

// A word typed a letter at a time, then taken back a letter at a time.
std::vector<Key> typedAndTakenBack(const char* word) {
    std::vector<Key> keys;
    for (const char* letter = word; *letter; ++letter)
        keys.push_back({Qt::Key_A + (*letter - 'a'), QString(QChar::fromLatin1(*letter))});
    for (const char* letter = word; *letter; ++letter) keys.push_back({Qt::Key_Backspace, QString()});
    return keys;
}

// A key pressed and released in the window, delivered to the item with the keyboard focus.
void press(QQuickWindow& window, const Key& key) {
    QKeyEvent down(QEvent::KeyPress, key.code, Qt::NoModifier, key.text);
    QCoreApplication::sendEvent(&window, &down);
    QKeyEvent up(QEvent::KeyRelease, key.code, Qt::NoModifier, key.text);
    QCoreApplication::sendEvent(&window, &up);
}

// The plain reference: the same markets as plain cards in a grid of the screen's cells (a rounded
// rectangle, the question and one line under it), filtered by a search field as it is typed, the
// grid's list made anew on each key. What a grid of this size costs here with nothing of ours.
constexpr const char* plainGridQml = R"(
import QtQuick
Item {
    id: root
    required property var cards
    property string search: ""
    width: 1280; height: 860
    TextInput {
        objectName: "searchField"
        x: 100; y: 20; width: 300; height: 30
        font.pixelSize: 14
        onTextEdited: root.search = text.toLowerCase()
    }
    GridView {
        objectName: "grid"
        x: 92; y: 64; width: 1096; height: 796
        cellWidth: 365; cellHeight: 388
        cacheBuffer: 400
        model: (root.search === "" ? root.cards : root.cards.filter(card => card.search.includes(root.search))).slice(0, 90)
        delegate: Rectangle {
            required property var modelData
            width: 349; height: 372; radius: 28; color: "#f2efe9"
            Text {
                x: 20; y: 20; width: 309
                text: modelData.title
                wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight
                font.pixelSize: 15; font.weight: Font.DemiBold
            }
            Text { x: 20; y: 330; width: 309; text: modelData.meta; font.pixelSize: 12; color: "#777777" }
        }
    }
}
)";

void objectsBelow(QObject* object, std::set<QObject*>& seen) {
    if (!seen.insert(object).second) return;
    for (QObject* child : object->children()) objectsBelow(child, seen);
    if (auto* item = qobject_cast<QQuickItem*>(object))
        for (QQuickItem* child : item->childItems()) objectsBelow(child, seen);
}

struct CardCost {
    int objects = 0;
    int texts = 0;
    double wall = 0;
    double cpu = 0;
};

// One card of a kind built from the grid's own delegate, as a card scrolled into view is, laid
// out and drawn on its own in the window: the median of up to twelve cards.
CardCost cardCost(QQuickWindow& window, QQuickItem& grid, const QVariantList& cards, const QString& kind) {
    auto* delegate = grid.property("delegate").value<QQmlComponent*>();
    CardCost cost;
    std::vector<double> walls, cpus;
    for (qsizetype i = 0; i < cards.size() && walls.size() < 12; ++i) {
        const QVariantMap card = cards[i].toMap();
        if (card.value(QStringLiteral("kind")).toString() != kind) continue;
        // The cell's own properties: its row of the model (the card's roles) and the card's kind.
        const QVariantMap cell{{QStringLiteral("index"), static_cast<int>(100 + i)},  // far down: drawn at once
                               {QStringLiteral("kind"), kind},
                               {QStringLiteral("model"), card}};
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMilliseconds();
        std::unique_ptr<QObject> made(delegate->createWithInitialProperties(cell, delegate->creationContext()));
        auto* item = qobject_cast<QQuickItem*>(made.get());
        if (!item) std::exit(1);
        item->setParentItem(window.contentItem());
        if (window.grabWindow().isNull()) std::exit(1);
        walls.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(threadCpuMilliseconds() - cpuStart);
        if (cost.objects == 0) {
            std::set<QObject*> seen;
            objectsBelow(item, seen);
            cost.objects = static_cast<int>(seen.size());
            for (QObject* object : seen) cost.texts += object->inherits("QQuickText") ? 1 : 0;
        }
        made.reset();
        QCoreApplication::processEvents();
    }
    if (walls.empty()) return cost;
    cost.wall = median(walls);
    cost.cpu = median(cpus);
    return cost;
}

}  // namespace

int main(int argc, char** argv) {
    ondrika::bench::preferOffscreen();
    IncubationSteps application(argc, argv);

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

    std::printf("screens_browse: load average %s\n", loadAverage().c_str());

    // The screen itself, in a window.
    QQmlEngine engine;
    ondrika::addShellModule(engine);
    ondrika::AnimationStepper stepper;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/browse/ExploreView.qml")));
    QQuickWindow window;
    // As in the program, whose application engine builds in slices.
    ondrika::SlicedIncubation incubation;
    engine.setIncubationController(&incubation);
    incubation.collectAfterFramesOf(&window);
    IncubationSteps::watch(&incubation);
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

    // The plain grid beside it, in its own window and engine.
    QQmlEngine plainEngine;
    QQmlComponent plainComponent(&plainEngine);
    plainComponent.setData(plainGridQml, QUrl(QStringLiteral("plain-grid.qml")));
    QQuickWindow plainWindow;
    plainEngine.setIncubationController(plainWindow.incubationController());
    plainWindow.resize(1280, 860);
    plainWindow.setColor(ondrika::PaletteTokens::canvas());
    QVariantList plainCards;
    for (const auto& market : markets) {
        const QString question = QString::fromStdString(market.question);
        plainCards.append(QVariantMap{{QStringLiteral("title"), question},
                                      {QStringLiteral("search"), question.toLower()},
                                      {QStringLiteral("meta"), QStringLiteral("$%1 traded today").arg(market.volume24h, 0, 'f', 0)}});
    }
    std::unique_ptr<QObject> plainObject(
        plainComponent.createWithInitialProperties({{QStringLiteral("cards"), plainCards}}));
    auto* plainView = qobject_cast<QQuickItem*>(plainObject.get());
    if (!plainView) {
        std::fprintf(stderr, "screens_browse: the plain grid did not load: %s\n",
                     qPrintable(plainComponent.errorString()));
        return 1;
    }
    plainView->setParentItem(plainWindow.contentItem());
    (void)plainWindow.grabWindow();

    Frames frames(stepper, window, [&] { return incubation.building(); });
    Frames plainFrames(stepper, plainWindow);
    frames.idle(500);

    // The renderer's own floor: a frame in which nothing changed.
    std::vector<Frame> still;
    for (int i = 0; i < 20; ++i) still.push_back(frames.next([] {}));
    const Summary stillSummary = summarise(still);
    std::printf("screens_browse: a frame of the same window with nothing changed, the renderer's floor: %.2f ms, thread CPU %.2f ms (median of 20)\n",
                stillSummary.median, stillSummary.medianCpu);

    // Typing: each word typed a key at a time and taken back a key at a time, on both grids by
    // turns, a key every eighth frame (about 130 ms, a quick typist); the frame of each key, and
    // the frames between keys, where what a key set going (cards coming in) goes on.
    auto* field = view->findChild<QQuickItem*>(QStringLiteral("searchField"));
    auto* plainField = plainView->findChild<QQuickItem*>(QStringLiteral("searchField"));
    if (!field || !plainField) {
        std::fprintf(stderr, "screens_browse: no search field\n");
        return 1;
    }
    field->forceActiveFocus();
    plainField->forceActiveFocus();
    auto* explore = view->findChild<ondrika::ExplorePresenter*>();
    std::vector<Frame> keyFrames, betweenFrames, plainKeyFrames, plainBetweenFrames;
    std::vector<Frame> endingFrames, searchingFrames;  // the keys that emptied the search, the rest
    int changed = 0, keys = 0;
    const auto type = [&](Frames& on, QQuickWindow& into, const std::vector<Key>& word, std::vector<Frame>& pressed,
                          std::vector<Frame>& between, bool count) {
        on.idle(300);
        for (const Key& key : word) {
            const QVariantList before = count ? explore->cards() : QVariantList();
            pressed.push_back(on.next([&] { press(into, key); }, count ? "key" : "plain-key"));
            if (count) {
                ++keys;
                changed += explore->cards() != before ? 1 : 0;
                (explore->search().isEmpty() ? endingFrames : searchingFrames).push_back(pressed.back());
            }
            for (int frame = 0; frame < 7; ++frame) between.push_back(on.next([] {}, count ? "between" : "plain-between"));
        }
    };
    const std::vector<const char*> words = {"bitcoin", "ohio", "fed", "lakers", "tesla", "arsenal", "solana"};
    for (std::size_t word = 0; word < (Frames::counting() ? 3 : words.size()); ++word) {
        const std::vector<Key> strokes = typedAndTakenBack(words[word]);
        type(frames, window, strokes, keyFrames, betweenFrames, true);
        stepper.settle();
        type(plainFrames, plainWindow, strokes, plainKeyFrames, plainBetweenFrames, false);
        stepper.settle();
    }
    if (Frames::counting()) return 0;
    const Summary key = summarise(keyFrames), plainKey = summarise(plainKeyFrames);
    const Summary between = summarise(betweenFrames), plainBetween = summarise(plainBetweenFrames);
    const bool keysMet = key.slowest < 16 && key.slowest <= plainKey.slowest;
    std::printf("screens_browse: the frame of a keystroke, %d keys typed (%d changed the cards): slowest %.2f ms (thread CPU %.2f ms, late by %.2f ms), median %.2f ms; the plain grid filtering the same markets: slowest %.2f ms, median %.2f ms; slowest against the plain grid's %.2fx (goal: the slowest under 16 ms and no slower than the plain grid's) %s\n",
                keys, changed, key.slowest, key.slowestFrame.cpu, key.slowestFrame.late, key.median, plainKey.slowest,
                plainKey.median, key.slowest / plainKey.slowest, keysMet ? "ok" : "MISSED");
    std::printf("screens_browse:   the largest GUI-thread share of a keystroke frame %.2f ms; the slowest frame of a key within a search %.2f ms, of a key that emptied it (the topic's cards and tiles back) %.2f ms\n",
                key.slowestOwn, summarise(searchingFrames).slowest, summarise(endingFrames).slowest);
    // The thread's own CPU, which a shared machine's scheduling disturbs less than the wall time.
    std::printf("screens_browse:   the GUI thread's CPU in a keystroke frame: median %.2f ms, most %.2f ms; the plain grid's: median %.2f ms, most %.2f ms\n",
                key.medianCpu, key.mostCpu, plainKey.medianCpu, plainKey.mostCpu);
    std::printf("screens_browse: the frames between keystrokes: slowest %.2f ms, median %.2f ms; the plain grid's: slowest %.2f ms, median %.2f ms (goal: every one under 16 ms) %s\n",
                between.slowest, between.median, plainBetween.slowest, plainBetween.median,
                between.slowest < 16 ? "ok" : "MISSED");

    explore->setSearch({});
    stepper.settle();
    (void)window.grabWindow();
    auto* grid = view->findChild<QQuickItem*>(QStringLiteral("exploreGrid"));
    auto* plainGrid = plainView->findChild<QQuickItem*>(QStringLiteral("grid"));
    const int cards = explore->cards().size();
    // Scrolling top to bottom, 40 points a frame, the screen and then the plain grid.
    const auto scrollDown = [&](Frames& on, QQuickItem& through) {
        on.idle(500);
        std::vector<Frame> scrolled;
        const double end = through.property("contentHeight").toDouble() - through.height();
        for (double y = 0; y <= end + 40; y += 40)
            scrolled.push_back(on.next([&] { through.setProperty("contentY", std::min(y, std::max(0.0, end))); }));
        return scrolled;
    };
    const std::vector<Frame> scrollFrames = scrollDown(frames, *grid);
    const std::vector<Frame> plainScrollFrames = scrollDown(plainFrames, *plainGrid);
    const Summary scroll = summarise(scrollFrames), plainScroll = summarise(plainScrollFrames);
    const double p95 = percentile95(scrollFrames), plainP95 = percentile95(plainScrollFrames);
    std::printf("screens_browse: scrolling %d cards top to bottom, %zu frames: 95th percentile %.2f ms, slowest %.2f ms (thread CPU %.2f ms, late by %.2f ms), median %.2f ms; the plain grid: 95th percentile %.2f ms, slowest %.2f ms, median %.2f ms; 95th percentile against the plain grid's %.2fx (goal: the 95th percentile under 16.7 ms) %s\n",
                cards, scrollFrames.size(), p95, scroll.slowest, scroll.slowestFrame.cpu, scroll.slowestFrame.late,
                scroll.median, plainP95, plainScroll.slowest, plainScroll.median, p95 / plainP95,
                p95 < 16.7 ? "ok" : "MISSED");
    std::printf("screens_browse:   the largest GUI-thread share of a scroll frame (its CPU and a step of cards built ahead that ran into it): %.2f ms; the largest such step %.2f ms\n",
                scroll.slowestOwn, IncubationSteps::largest());

    // What one card costs, built on its own: whole, at once, as a card that draws in is.
    grid->setProperty("contentY", 0);
    (void)window.grabWindow();
    engine.setIncubationController(nullptr);
    for (const char* kind : {"ring", "bars"}) {
        const CardCost cost = cardCost(window, *grid, explore->cards(), QString::fromUtf8(kind));
        std::printf("screens_browse: one %s card: %d objects, %d text items; built and drawn %.2f ms, thread CPU %.2f ms (median)\n",
                    kind, cost.objects, cost.texts, cost.wall, cost.cpu);
    }
    return 0;
}
