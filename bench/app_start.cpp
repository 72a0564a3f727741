// The application's start, in process and off screen: from building the state on the "busy"
// sample data folder (200 stored analyses, 5,000 prediction-log rows) to the main window's first
// frame; the median of 10 starts, against the goal of 500 ms. The same start on the "fresh" folder
// (nothing stored) runs beside it, to show what the stored history costs. The tray's popup is
// measured the same way: its first frame over the state on each folder, against 100 ms.
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/state/app_state.h"
#include "app/state/menu_bar_presenter.h"
#include "support/fakes.h"

namespace {

// One start: the state, the shell, the main window's QML, until its first frame is swapped.
double startMilliseconds(const std::filesystem::path& folder) {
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
    QEventLoop loop;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, [&](QObject* object) {
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window) {
            std::fprintf(stderr, "app_start: the main window did not load\n");
            std::exit(1);
        }
        QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/Main.qml")));
    QTimer::singleShot(20000, &loop, [] {
        std::fprintf(stderr, "app_start: no frame within 20 s\n");
        std::exit(1);
    });
    loop.exec();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(const std::filesystem::path& fixture) {
    std::vector<double> times;
    for (int run = 0; run < 11; ++run) {
        // The state may write beside its documents (the runtime's lock): a copy each time.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ondrika-app-start";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(fixture))
            if (entry.path().extension() == ".json") std::filesystem::copy(entry.path(), folder / entry.path().filename());
        const double time = startMilliseconds(folder);
        if (run > 0) times.push_back(time);  // the first start warms the caches
        std::filesystem::remove_all(folder);
    }
    std::sort(times.begin(), times.end());
    return (times[4] + times[5]) / 2;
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
    const double fresh = median(fixtures / "fresh");
    const double busy = median(fixtures / "busy");
    std::printf("app_start: state on the busy folder to the main window's first frame: %.1f ms (median of 10; goal under 500 ms)\n", busy);
    std::printf("app_start: the same on the fresh folder: %.1f ms; the stored history costs x%.2f\n", fresh, busy / fresh);
    const double popupFresh = popupMedian(fixtures / "fresh");
    const double popupBusy = popupMedian(fixtures / "busy");
    std::printf("app_start: the tray's popup on the busy folder to its first frame: %.1f ms (median of 10; goal under 100 ms)\n", popupBusy);
    std::printf("app_start: the same on the fresh folder: %.1f ms; the busy folder costs x%.2f\n", popupFresh, popupBusy / popupFresh);
    settingsWindowCase(fixtures / "busy");
    return 0;
}
