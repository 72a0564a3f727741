#include "app/support/loaded_registered_screen.h"

#include <QtQuick/QQuickItem>

#include <cctype>

namespace ondrika::testing {

LoadedRegisteredScreen loadRegisteredScreen(const RegisteredScreen& screen) {
    LoadedRegisteredScreen loaded;
    QVariantMap properties = screen.properties;
    if (!screen.fixture.isEmpty()) {
        loaded.fixture = std::make_unique<FixtureState>(screen.fixture);
        if (screen.setUp) screen.setUp(*loaded.fixture);
        if (screen.prepare) screen.prepare(loaded.fixture->state());
        properties.insert(QStringLiteral("shell"), QVariant::fromValue(&loaded.fixture->shell()));
    }
    loaded.screen = std::make_unique<LoadedScreen>(screen.source, screen.size, properties);
    if (screen.drive) screen.drive(loaded.screen->root());
    loaded.screen->settle();
    // What the screen loads by itself comes off the GUI thread at its own pace: its checks walk it
    // whole, once it has arrived, as its picture is taken.
    if (!screen.settleOn.isEmpty()) {
        const QQuickItem& settling = loaded.screen->find(screen.settleOn);
        waitUntil([&] { return settling.property("settled").toBool(); }, "the screen's own loads");
        loaded.screen->settle();
    }
    return loaded;
}

std::string testNameOf(const RegisteredScreen& screen) {
    std::string name = screen.name.toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace ondrika::testing
