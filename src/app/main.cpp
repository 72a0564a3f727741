// The ondrika program: the main window over the one state of the process.
#include <malloc.h>
#include <unistd.h>

#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "app/design/desktop_opener.h"
#include "app/design/sliced_incubation.h"
#include "app/design/type_faces.h"
#include "app/harness/snapshots.h"
#include "app/shell/desktop_identity.h"
#include "app/shell/engine_memory.h"
#include "app/shell/lifecycle.h"
#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/shell/tray.h"
#include "app/shell/tray_icon.h"
#include "app/shell/web_engine_setup.h"
#include "app/state/app_state.h"
#include "app/state/notifier.h"
#include "core/models/endpoints.h"
#include "core/util/json_buffers.h"

namespace {

// The launch's first pass (model status, market lists, grading) and the documents read before it
// leave freed memory scattered through the heap, which the allocator keeps; once that pass is
// over, the whole free pages go back to the system. The JSON parser of this thread, sized after
// the largest document read at start (the prediction log), lets its buffers go first: later
// replies are read on the workers.
QCoro::Task<> launchThenTrim(ondrika::AppState& state) {
    auto launching = state.launch();
    co_await launching;
    ondrika::json::releaseThreadBuffers();
    ::malloc_trim(0);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ondrika;

    // Before any secret is read: a crash must not leave a key in a core file.
    Lifecycle::refuseCoreDumps();

    // A service address file that cannot be used stops the program before any window.
    Endpoints endpoints;
    try {
        endpoints = Endpoints::fromEnvironment();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }

    Lifecycle::watchTermination();

    // The bundled faces are built on a worker while the application and its state are made; the
    // window's QML adds them to the font database before its first text. Only once the program
    // is sure to go on to its window: an early end would pull its statics from under the worker.
    TypeFaces::prepare();

    // Qt sizes the texture atlas of small pictures after the screen (2048 x 1024 on a 1280 x 860
    // one: 8 MB the driver keeps whole from the first picture on); the window's few small
    // pictures fit one of 512 x 512, and a larger one gets a texture of its own, as it would anyway.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH")) qputenv("QSG_ATLAS_WIDTH", "512");
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) qputenv("QSG_ATLAS_HEIGHT", "512");

    // The research sheet's browser engine, before the application object (its library loads with
    // the sheet's first opening).
    const bool drawsWithoutGL = WebEngineSetup::initialize();
    QApplication application(argc, argv);
    DesktopIdentity::apply();
    // The main window can be closed and shown again; the program goes on without it.
    QApplication::setQuitOnLastWindowClosed(false);
    Notifier::setEnabled(true);

    DesktopOpener opener;
    AppState::Options options;
    options.endpoints = endpoints;
    options.opener = &opener;
    AppState state(std::move(options));
    Lifecycle::handOverSaves(&state.saves());

    // Servers an earlier run left behind go, without holding up the window.
    std::jthread reaper([&state] { state.runtime().reapOrphans(); });

    Shell::Options shellOptions;
    shellOptions.firstShown = [&state] { Lifecycle::handOver(&state.runtime()); };
    // The state's launch sequence (model status, market list, grading, then the background loops);
    // it runs by itself, and the state keeps it from starting twice.
    shellOptions.launch = [&state] { launchThenTrim(state); };
    // The developer harness, when its environment asks for it (it then ends the process itself).
    shellOptions.harness = [&state] { Snapshots::start(state); };
    // A closed research sheet leaves the browser engine loaded but idle: what it holds goes back.
    shellOptions.sheetClosed = [drawsWithoutGL] { EngineMemory::releaseAfterSheet(drawsWithoutGL); };
    Shell shell(state, std::move(shellOptions));

    bool stopped = true;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&stopped, &state] {
        // The saves still waiting are written before the program can end (below, without the
        // state's own end).
        state.saves().flush();
        if (LlamaRuntime* runtime = Lifecycle::handedOver()) stopped = Lifecycle::boundedStop(*runtime);
    });

    QQmlApplicationEngine engine;
    // What the screens build asynchronously is built in short slices, so that no frame waits long
    // for it; the main window then keeps this controller rather than installing its own.
    SlicedIncubation incubation;
    engine.setIncubationController(&incubation);
    addShellModule(engine);
    engine.setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(&shell)},
                                 {QStringLiteral("opener"), QVariant::fromValue<QObject*>(&opener)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* mainWindow = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    if (!mainWindow) return 1;
    incubation.collectAfterFramesOf(mainWindow);

    // The tray keeps the program at hand with its window closed; where the desktop has no tray
    // host, closing the last window ends the program, as nothing could show it again.
    Tray tray(state, engine, *mainWindow);
    const std::unique_ptr<TrayIcon> trayIcon = TrayIcon::make(tray);
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &tray, &Tray::lastWindowClosed);

    const int status = QApplication::exec();
    // A stop that overran still works on the runtime: end here rather than take the state down
    // under it.
    if (!stopped) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    Lifecycle::handOver(nullptr);
    Lifecycle::handOverSaves(nullptr);
    return status;
}
