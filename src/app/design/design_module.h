#pragma once

class QQmlEngine;

namespace ondrika {

// Makes the design kit importable by `engine` as "import Ondrika.Design". The module's QML lives
// under qrc:/qt/qml, which Qt 6.4 does not search by itself. The kit's type faces are loaded too,
// and the text face becomes the application's default font; screen readers read its
// buttons' states and hidden scopes as Accessibility says.
void addDesignModule(QQmlEngine& engine);

}  // namespace ondrika
