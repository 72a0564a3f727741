// Two figures of the design kit against their goals, on this machine's software renderer (the
// offscreen platform draws without a GPU):
//  - the time to draw one frame of a page with 20 shimmering placeholders: the frame clock's tick,
//    the bindings it moves, layout, and the render of the whole 1100 x 800 window (goal: 16 ms);
//  - the frames an idle page draws in 2 s once it is on screen (goal: 0). A page whose
//    placeholders shimmer is counted the same way, to show that the count sees frames;
//  - the ticks of the frame clock in 2 s while the shimmering page's window is hidden, and while
//    it is minimised (goal: 0 each: a tray popup is hidden most of the time), beside the ticks
//    while it is shown.
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/design/animation_stepper.h"
#include "app/design/design_module.h"
#include "app/design/frame_clock.h"
#include "app/design/palette.h"
#include "offscreen.h"

namespace {

const QByteArray shimmeringPage = R"(
import QtQuick
import QtQuick.Layouts
import Ondrika.Design
PageFrame {
    title: "Picks"
    subtitle: "Loading the busiest markets"
    GridLayout {
        Layout.fillWidth: true
        columns: 4
        columnSpacing: 14
        rowSpacing: 14
        Repeater {
            model: 20
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                radius: 20
                color: Colors.raised
                SweepBand { anchors.fill: parent; radius: 20; highlight: Qt.rgba(1, 1, 1, 0.06); period: 1.7 }
            }
        }
    }
})";

const QByteArray idlePage = R"(
import QtQuick
import QtQuick.Layouts
import Ondrika.Design
PageFrame {
    title: "Portfolio"
    subtitle: "Practice money and the positions it holds"
    trailing: PillButton { title: "Start over" }
    EmptyState { Layout.fillWidth: true; icon: "chart.pie"; text: "No positions yet." }
    RowLayout {
        spacing: 10
        PillButton { title: "Browse"; prominent: true; icon.name: "square.grid.2x2" }
        CitationChip { number: 1; title: "Practice ledger" }
        PulseDot { visible: false }   // a moving piece that is not on screen keeps nothing ticking
    }
})";

struct Loaded {
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QObject> object;
};

Loaded load(QQmlEngine& engine, const QByteArray& qml) {
    Loaded loaded;
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///bench/Page.qml")));
    loaded.object.reset(component.create());
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) {
        std::fprintf(stderr, "design: the page did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    loaded.window->resize(1100, 800);
    loaded.window->setColor(ondrika::PaletteTokens::canvas());
    item->setParentItem(loaded.window->contentItem());
    item->setSize(QSizeF(1100, 800));
    return loaded;
}

double frameMilliseconds(QQmlEngine& engine) {
    ondrika::AnimationStepper stepper;
    Loaded page = load(engine, shimmeringPage);
    for (int i = 0; i < 10; ++i) {
        stepper.step(ondrika::AnimationStepper::frame);
        (void)page.window->grabWindow();
    }
    std::vector<double> frames;
    QElapsedTimer timer;
    for (int i = 0; i < 120; ++i) {
        timer.start();
        stepper.step(ondrika::AnimationStepper::frame);
        const QImage image = page.window->grabWindow();
        frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (image.isNull()) std::exit(1);
    }
    std::sort(frames.begin(), frames.end());
    return frames[frames.size() / 2];
}

int framesIn2Seconds(QQmlEngine& engine, const QByteArray& qml) {
    Loaded page = load(engine, qml);
    int frames = 0;
    QObject::connect(page.window.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    page.window->show();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);  // shown, first frames drawn
    loop.exec();
    frames = 0;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    return frames;
}

enum class Shown { shown, hidden, minimised };

int clockTicksIn2Seconds(QQmlEngine& engine, const QByteArray& qml, Shown shown) {
    Loaded page = load(engine, qml);
    page.window->show();
    if (shown == Shown::hidden) page.window->hide();
    if (shown == Shown::minimised) page.window->showMinimized();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    int ticks = 0;
    const auto counting = QObject::connect(&ondrika::FrameClock::instance(), &ondrika::FrameClock::secondsChanged, [&] { ++ticks; });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counting);
    return ticks;
}

}  // namespace

int main(int argc, char** argv) {
    ondrika::bench::preferOffscreen();
    QGuiApplication application(argc, argv);
    QQmlEngine engine;
    ondrika::addDesignModule(engine);

    const double frame = frameMilliseconds(engine);
    std::printf("design: frame of a page with 20 shimmering placeholders: %.2f ms (median of 120; goal under 16 ms) %s\n",
                frame, frame < 16 ? "ok" : "MISSED");
    const int idle = framesIn2Seconds(engine, idlePage);
    std::printf("design: frames drawn in 2 s by an idle page: %d (goal 0) %s\n", idle, idle == 0 ? "ok" : "MISSED");
    const int moving = framesIn2Seconds(engine, shimmeringPage);
    std::printf("design: frames drawn in 2 s by the shimmering page, for comparison: %d\n", moving);
    const int hidden = clockTicksIn2Seconds(engine, shimmeringPage, Shown::hidden);
    std::printf("design: frame clock ticks in 2 s with the shimmering page's window hidden: %d (goal 0) %s\n", hidden,
                hidden == 0 ? "ok" : "MISSED");
    const int minimised = clockTicksIn2Seconds(engine, shimmeringPage, Shown::minimised);
    std::printf("design: frame clock ticks in 2 s with it minimised: %d (goal 0) %s\n", minimised,
                minimised == 0 ? "ok" : "MISSED");
    const int ticking = clockTicksIn2Seconds(engine, shimmeringPage, Shown::shown);
    std::printf("design: frame clock ticks in 2 s with it shown, for comparison: %d\n", ticking);
    return 0;
}
