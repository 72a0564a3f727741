// The application's start, in process and off screen: from building the state on the "busy"
// sample data folder (200 stored analyses, 5,000 prediction-log rows) to the main window's first
// frame, and on to the first frame that shows the page whole (its screen drawn at full opacity, in
// place, laid out); the median of 10 starts, against the goal of 500 ms for the whole page. The same
// start on the "fresh" folder (nothing stored) runs beside it, to show what the stored history
// costs, and so does a plain Qt Quick window's first frame (a window with one line of text, made by
// its own engine the same way), the least any start can take here. The tray's popup is measured the
// same way: its first frame over the state on each folder, against 100 ms.
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/state/app_state.h"
#include "app/presenters/tray/menu_bar_presenter.h"
#include "support/fakes.h"

namespace {

struct Start {
    double firstFrame = 0;  // ms to the main window's first frame
    double whole = 0;       // ms to the first frame showing the page whole
};

// The first item named `name` under `item` in the scene (a Repeater's delegates are the scene's
// children, not the Repeater's objects).
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = itemNamed(child, name)) return found;
    return nullptr;
}

// Whether the routed screen, as the next frame will draw it, is whole: its content loaded and laid
// out, at full opacity and in its place (not fading or sliding in).
bool screenWhole(QQuickWindow& window) {
    auto* screen = itemNamed(window.contentItem(), QStringLiteral("screen"));
    if (!screen || screen->opacity() < 1.0 || screen->y() != 0.0) return false;
    auto* page = qvariant_cast<QQuickItem*>(screen->property("item"));
    return page && page->isVisible() && page->height() > 0 && page->width() > 0;
}

// One start: the state, the shell, the main window's QML, until its first frame is swapped, and on
// until the first frame drawn from a scene whose screen was whole when it was synchronised.
Start startMilliseconds(const std::filesystem::path& folder) {
    QElapsedTimer timer;
    timer.start();
    ondrika::AppState::Options options;
    options.dataFolder = folder;
    options.secrets = std::make_shared<ondrika::testing::InMemoryKeychain>();
    ondrika::AppState state(std::move(options));
    ondrika::Shell shell(state);
    QObject opener;
    QQmlApplicationEngine engine;
    ondrika::addShellModule(engine);
    engine.setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(&shell)},
                                 {QStringLiteral("opener"), QVariant::fromValue(&opener)}});
    Start start;
    bool syncedWhole = false;
    QEventLoop loop;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, [&](QObject* object) {
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window) {
            std::fprintf(stderr, "app_start: the main window did not load\n");
            std::exit(1);
        }
        // The scene is read as it is handed to the renderer (the GUI thread waits meanwhile).
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, window,
                         [&, window] { syncedWhole = screenWhole(*window); }, Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
            const double now = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (start.firstFrame == 0) start.firstFrame = now;
            if (syncedWhole) {
                start.whole = now;
                loop.quit();
            }
        });
    });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/Main.qml")));
    QTimer::singleShot(20000, &loop, [&] {
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        auto* screen = window ? itemNamed(window->contentItem(), QStringLiteral("screen")) : nullptr;
        auto* page = screen ? qvariant_cast<QQuickItem*>(screen->property("item")) : nullptr;
        std::fprintf(stderr, "app_start: the page not whole within 20 s (screen %p opacity %g y %g, page %p %gx%g)\n", (void*)screen,
                     screen ? screen->opacity() : -1.0, screen ? screen->y() : -1.0, (void*)page, page ? page->width() : 0.0,
                     page ? page->height() : 0.0);
        std::exit(1);
    });
    loop.exec();
    return start;
}

// The plain reference: a window with one line of text, from its engine to its first frame.
double plainMilliseconds() {
    QElapsedTimer timer;
    timer.start();
    QQmlApplicationEngine engine;
    QEventLoop loop;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, [&](QObject* object) {
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window) {
            std::fprintf(stderr, "app_start: the plain window did not load\n");
            std::exit(1);
        }
        QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    });
    engine.loadData("import QtQuick\nWindow { width: 1280; height: 860; visible: true; color: \"#0f1114\"\n"
                    "    Text { anchors.centerIn: parent; text: \"Analyse a market\"; color: \"white\"; font.pixelSize: 44 } }\n");
    QTimer::singleShot(20000, &loop, [] {
        std::fprintf(stderr, "app_start: no plain frame within 20 s\n");
        std::exit(1);
    });
    loop.exec();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double middle(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return (times[4] + times[5]) / 2;
}

struct Medians {
    double firstFrame = 0;
    double whole = 0;
    double plain = 0;
};

// Each start of the program is followed by a start of the plain window, so that both meet the
// machine's load alike.
Medians medians(const std::filesystem::path& fixture) {
    std::vector<double> first;
    std::vector<double> whole;
    std::vector<double> plain;
    for (int run = 0; run < 11; ++run) {
        // The state may write beside its documents (the runtime's lock): a copy each time.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ondrika-app-start";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(fixture))
            if (entry.path().extension() == ".json") std::filesystem::copy(entry.path(), folder / entry.path().filename());
        const Start start = startMilliseconds(folder);
        const double reference = plainMilliseconds();
        if (run > 0) {  // the first start warms the caches
            first.push_back(start.firstFrame);
            whole.push_back(start.whole);
            plain.push_back(reference);
        }
        std::filesystem::remove_all(folder);
    }
    return {middle(first), middle(whole), middle(plain)};
}

// The tray's popup over a state already built: from its presenter and window to the popup's first
// frame. The markets and the ticker are fresh, so the opening reloads nothing.
double popupMilliseconds(ondrika::AppState& state) {
    QQmlEngine engine;
    ondrika::addShellModule(engine);
    QElapsedTimer timer;
    timer.start();
    ondrika::MenuBarPresenter menu;
    menu.setState(&state);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/tray/TrayPopup.qml")));
    std::unique_ptr<QObject> built(component.createWithInitialProperties({{QStringLiteral("menu"), QVariant::fromValue(&menu)}}));
    auto* popup = qobject_cast<QQuickWindow*>(built.get());
    if (!popup) {
        std::fprintf(stderr, "app_start: the tray's popup did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    QEventLoop loop;
    QObject::connect(popup, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, [] {
        std::fprintf(stderr, "app_start: no popup frame within 20 s\n");
        std::exit(1);
    });
    popup->show();
    loop.exec();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double popupMedian(const std::filesystem::path& fixture) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ondrika-popup-start";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(fixture))
        if (entry.path().extension() == ".json") std::filesystem::copy(entry.path(), folder / entry.path().filename());
    std::vector<double> times;
    {
        ondrika::AppState::Options options;
        options.dataFolder = folder;
        options.secrets = std::make_shared<ondrika::testing::InMemoryKeychain>();
        ondrika::AppState state(std::move(options));
        state.setMarketsUpdatedAt(state.clock().now());
        state.setMenuBarUpdatedAt(state.clock().now());
        for (int run = 0; run < 11; ++run) {
            const double time = popupMilliseconds(state);
            if (run > 0) times.push_back(time);  // the first opening warms the caches
        }
    }
    std::filesystem::remove_all(folder);
    std::sort(times.begin(), times.end());
    return (times[4] + times[5]) / 2;
}

// ---- The settings window's first frame: from making its component (the four tabs over the
// state) to the first frame of the shown window, beside a bare window's first frame in the same
// engine; the goal is under 100 ms.
double settingsFrameMilliseconds(QQmlEngine& engine, ondrika::Shell& shell, const QByteArray& source) {
    QElapsedTimer timer;
    timer.start();
    QQmlComponent component(&engine);
    component.setData(source, QUrl(QStringLiteral("qrc:/bench/SettingsFrame.qml")));
    if (component.isError()) {
        std::fprintf(stderr, "app_start: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(&shell)}}));
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (!window) {
        std::fprintf(stderr, "app_start: the settings window did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, [] {
        std::fprintf(stderr, "app_start: no settings frame within 20 s\n");
        std::exit(1);
    });
    window->show();
    loop.exec();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void settingsWindowCase(const std::filesystem::path& fixture) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ondrika-settings-start";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(fixture))
        if (entry.path().extension() == ".json") std::filesystem::copy(entry.path(), folder / entry.path().filename());
    {
        ondrika::AppState::Options options;
        options.dataFolder = folder;
        options.secrets = std::make_shared<ondrika::testing::InMemoryKeychain>();
        ondrika::AppState state(std::move(options));
        ondrika::Shell shell(state);
        QQmlEngine engine;
        ondrika::addShellModule(engine);
        const QByteArray settings = "import Ondrika.Shell\nSettingsWindow { }\n";
        const QByteArray bare = "import QtQuick\nWindow { required property var shell; width: 620; height: 560; "
                                "Rectangle { anchors.fill: parent; color: \"#0f1114\" } }\n";
        std::vector<double> windowTimes;
        std::vector<double> bareTimes;
        for (int run = 0; run < 11; ++run) {
            const double windowTime = settingsFrameMilliseconds(engine, shell, settings);
            const double bareTime = settingsFrameMilliseconds(engine, shell, bare);
            if (run == 0) continue;  // the first makes the types and warms the caches
            windowTimes.push_back(windowTime);
            bareTimes.push_back(bareTime);
        }
        std::sort(windowTimes.begin(), windowTimes.end());
        std::sort(bareTimes.begin(), bareTimes.end());
        const double window = (windowTimes[4] + windowTimes[5]) / 2;
        const double plain = (bareTimes[4] + bareTimes[5]) / 2;
        std::printf("app_start: the settings window's first frame: %.1f ms (median of 10; goal under 100 ms)\n", window);
        std::printf("app_start: a bare window's first frame: %.1f ms; the settings window costs x%.2f\n", plain,
                    window / plain);
    }
    std::filesystem::remove_all(folder);
}
// ---- End of the settings window's first frame

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("GSETTINGS_BACKEND", "memory");
    QGuiApplication application(argc, argv);
    const std::filesystem::path fixtures = std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "app";
    const Medians fresh = medians(fixtures / "fresh");
    const Medians busy = medians(fixtures / "busy");
    std::printf("app_start: state on the busy folder to the main window's first frame: %.1f ms (median of 10)\n", busy.firstFrame);
    std::printf("app_start: ... to the page whole (drawn at full opacity, in place): %.1f ms (median of 10; goal under 500 ms): %s\n",
                busy.whole, busy.whole < 500 ? "ok" : "MISSED");
    std::printf("app_start: a plain Qt Quick window's first frame beside it: %.1f ms; the whole page costs x%.2f\n", busy.plain,
                busy.whole / busy.plain);
    std::printf("app_start: the same on the fresh folder: first frame %.1f ms, page whole %.1f ms; the stored history costs x%.2f\n",
                fresh.firstFrame, fresh.whole, busy.whole / fresh.whole);
    const double popupFresh = popupMedian(fixtures / "fresh");
    const double popupBusy = popupMedian(fixtures / "busy");
    std::printf("app_start: the tray's popup on the busy folder to its first frame: %.1f ms (median of 10; goal under 100 ms)\n", popupBusy);
    std::printf("app_start: the same on the fresh folder: %.1f ms; the busy folder costs x%.2f\n", popupFresh, popupBusy / popupFresh);
    settingsWindowCase(fixtures / "busy");
    return 0;
}
