#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/screens.h"
#include "core/analysis/analysis_report.h"

namespace ondrika::testing {

// The main window's frame, shown, on `report` as the finished live analysis.
inline std::unique_ptr<LoadedScreen> windowOnReport(FixtureState& fixture, const AnalysisReport& report) {
    LiveAnalysis live;
    live.prompt = report.market.question;
    live.market = report.market;
    live.report = report;
    fixture.state().setLive(live);
    fixture.state().setRoute(Route::live());
    auto screen = std::make_unique<LoadedScreen>(QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml")), QSize(1280, 860),
                                                 QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
    screen->show();
    screen->settle();
    return screen;
}

// An item anywhere in the window (a sheet or alert lives in its overlay); null when there is none.
inline QQuickItem* inWindow(const LoadedScreen& screen, const char* name) {
    const auto found = itemsNamed(*screen.window().contentItem(), QString::fromLatin1(name));
    return found.isEmpty() ? nullptr : found.front();
}

}  // namespace ondrika::testing
