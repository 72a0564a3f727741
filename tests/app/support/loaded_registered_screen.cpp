/*
 * Turns a registered screen's description into a live one: it makes the fixture, prepares its
 * state, builds the screen over it, then drives and settles it. Both public loaders share one path
 * and differ only in whose engine is used.
 */
#include "app/support/loaded_registered_screen.h"

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <cctype>

#include "app/pieces/pieces_module.h"
#include "app/shell/shell_module.h"

namespace ondrika::testing {

namespace {

// The state is set up before the screen is built, so the screen's first bindings already read it.
// A screen without a fixture gets no "shell" property, and its set-up steps are not run.
LoadedRegisteredScreen loadIn(const RegisteredScreen& screen, QQmlEngine* engine) {
    LoadedRegisteredScreen loaded;
    QVariantMap properties = screen.properties;
    if (!screen.fixture.isEmpty()) {
        loaded.fixture = std::make_unique<FixtureState>(screen.fixture);
        if (screen.setUp) screen.setUp(*loaded.fixture);
        if (screen.prepare) screen.prepare(loaded.fixture->state());
        properties.insert(QStringLiteral("shell"), QVariant::fromValue(&loaded.fixture->shell()));
    }
    loaded.screen = engine ? std::make_unique<LoadedScreen>(*engine, screen.source, screen.size, properties)
                           : std::make_unique<LoadedScreen>(screen.source, screen.size, properties);
    if (screen.drive) screen.drive(loaded.screen->root());
    loaded.screen->settle();
    // What the screen loads by itself comes off the GUI thread at its own pace: its checks walk it
    // whole, once it has arrived, as its picture is taken.
    if (!screen.settleOn.isEmpty()) {
        const QQuickItem& settling = loaded.screen->find(screen.settleOn);
        waitUntil([&] { return settling.property("settled").toBool(); }, "the screen's own loads");
        // What has just arrived may have started animations or changed the layout, so the screen
        // is settled again.
        loaded.screen->settle();
    }
    return loaded;
}

}  // namespace

LoadedRegisteredScreen loadRegisteredScreen(const RegisteredScreen& screen) {
    return loadIn(screen, nullptr);
}

LoadedRegisteredScreen loadRegisteredScreen(const RegisteredScreen& screen, QQmlEngine& engine) {
    return loadIn(screen, &engine);
}

// A screen given a shared engine adds no modules to it, so they are all added here.
std::unique_ptr<QQmlEngine> screensEngine() {
    auto engine = std::make_unique<QQmlEngine>();
    addShellModule(*engine);
    addPiecesModule(*engine);
    return engine;
}

std::string testNameOf(const RegisteredScreen& screen) {
    std::string name = screen.name.toStdString();
    // "a-b c" becomes "a_b_c". The cast matters because isalnum is undefined for negative chars,
    // which the bytes of non-ASCII letters can be.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace ondrika::testing
