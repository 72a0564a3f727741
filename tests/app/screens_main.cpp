// `make screens`: renders every registered screen off screen to <folder>/<name>.png (default
// build/screens) and says what it wrote; a screen that fails to render fails the run.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>

#include <cstdio>
#include <memory>

#include "app/design/shot.h"
#include "app/pieces/pieces_module.h"
#include "app/shell/shell_module.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/offscreen_screens.h"
#include "app/support/screens.h"

int main(int argc, char** argv) {
    // The platform plugin is chosen as QGuiApplication is constructed, so the default must be set
    // before it. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ondrika::testing::describeOffscreenScreens();
    if (qEnvironmentVariableIsEmpty("GSETTINGS_BACKEND")) qputenv("GSETTINGS_BACKEND", "memory");
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screens");

    int failures = 0;
    for (const auto& screen : ondrika::testing::registeredScreens()) {
        const QString path = QDir(folder).filePath(screen.name + QStringLiteral(".png"));
        // A screen's name may hold a folder: "busy/research" gives <folder>/busy/research.png, and
        // the busy folder is created here.
        QDir().mkpath(QFileInfo(path).path());
        try {
            // A screen over a state gets one built over a copy of its fixture folder.
            std::unique_ptr<ondrika::testing::FixtureState> fixture;
            // A copy, so the shell added below, which lives only for this pass, never enters the
            // registered screen.
            QVariantMap properties = screen.properties;
            if (!screen.fixture.isEmpty()) {
                fixture = std::make_unique<ondrika::testing::FixtureState>(screen.fixture);
                if (screen.setUp) screen.setUp(*fixture);
                if (screen.prepare) screen.prepare(fixture->state());
                properties.insert(QStringLiteral("shell"), QVariant::fromValue(&fixture->shell()));
            }
            // Each screen gets its own engine, declared after the fixture so that it is destroyed
            // first, also when a render throws.
            QQmlEngine engine;
            ondrika::addShellModule(engine);
            ondrika::addPiecesModule(engine);
            // A drive function takes precedence over settleOn: it acts on the loaded root before
            // the picture is rendered. A screen with neither is shot directly.
            if (screen.drive) {
                ondrika::testing::LoadedScreen loaded(screen.source, screen.size, properties);
                screen.drive(loaded.root());
                const QImage image = loaded.render();
                // Thrown rather than returned, so a failed write is reported and counted like a
                // failed render and the remaining screens still run.
                if (!image.save(path)) throw ondrika::ShotError(QStringLiteral("Could not write ") + path);
            } else if (!screen.settleOn.isEmpty()) {
                ondrika::testing::settledShot(engine, screen, properties, path);
            } else {
                ondrika::shot(engine, screen.source, screen.size, path, properties, screen.devicePixelRatio);
            }
            std::fprintf(stderr, "screens: wrote %s\n", qPrintable(path));
        } catch (const ondrika::ShotError& error) {
            // This handler comes before the general one because a ShotError also carries warnings,
            // printed indented under its message.
            std::fprintf(stderr, "screens: %s: %s\n", qPrintable(screen.name), error.what());
            for (const auto& warning : error.warnings()) std::fprintf(stderr, "screens:   %s\n", qPrintable(warning));
            ++failures;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "screens: %s: %s\n", qPrintable(screen.name), error.what());
            ++failures;
        }
    }
    // The count is reduced to 0 or 1 because an exit status keeps only its low eight bits on Unix:
    // 256 failures would otherwise read as success.
    return failures == 0 ? 0 : 1;
}
