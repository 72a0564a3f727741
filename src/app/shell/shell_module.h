#pragma once

class QQmlEngine;

namespace ondrika {

// Makes the main window's frame importable by `engine` as "import Ondrika.Shell" (and the screens,
// the state's presenters, the shared pieces and the design kit with it). Its QML lives under qrc:/qt/qml/Ondrika/Shell: Main.qml is the main window,
// RootView.qml its content.
void addShellModule(QQmlEngine& engine);

}  // namespace ondrika
