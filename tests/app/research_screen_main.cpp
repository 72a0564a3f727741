// `make screens`, the research sheet: the browser engine draws only on a real display, so
// this picture is taken apart from the off-screen ones, under a virtual X server:
//   tests/support/with-xvfb.sh 1280x900x24 ondrika-research-screen <folder>
// It writes <folder>/busy/research.png: the sheet on a loopback page of the fake world, with two
// saved pages and the report of an analysis started from it.
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cstdio>
#include <memory>

#include "app/design/palette.h"
#include "app/shell/shell_module.h"
#include "app/shell/web_engine_setup.h"
#include "app/presenters/research/research_sheet.h"
#include "app/support/fixture_state.h"

namespace {

using namespace ondrika;

// Prints the reason to stderr and returns 1, so main can stop with `return fail(...)` and the run
// ends with a nonzero exit status.
int fail(const char* what) {
    std::fprintf(stderr, "research screen: %s\n", what);
    return 1;
}

Source savedPage(const std::string& url, const std::string& title, const std::string& text, TimePoint at) {
    Source source;
    source.kind = Source::Kind::page;
    source.title = title;
    source.text = text;
    source.url = url;
    source.publishedAt = at;
    return source;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt WebEngine has to be initialized before the application object exists, so this stays ahead
    // of the QGuiApplication below.
    WebEngineSetup::initialize();
    if (qEnvironmentVariableIsEmpty("GSETTINGS_BACKEND")) qputenv("GSETTINGS_BACKEND", "memory");
    QGuiApplication application(argc, argv);
    // Read after QGuiApplication is built, which takes Qt's own options such as `-platform` out of
    // argc and argv; argv[1] is then the folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screens");
    const QString path = QDir(folder).filePath(QStringLiteral("busy/research.png"));
    // QImage::save creates no directories, so the folder and its parents are made first.
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("busy")));

    testing::FixtureState fixture(QStringLiteral("busy"));
    AppState& state = fixture.state();
    AppSettings settings = state.settings();
    // The analysis started further down goes to the fake world's AI address, so these settings are
    // in place before the view is created.
    settings.provider = AIProviderChoice::localServer;
    settings.localServerURL = fixture.world().aiBaseURL();
    settings.readArticles = false;
    state.setSettings(settings);
    std::optional<Market> market = state.polymarket().market("will-the-harbor-bridge-reopen-to-traffic-by-march-31");
    if (!market) return fail("the world has no Harbor Bridge market");
    const std::string pages = fixture.world().articles().baseURL();
    // The rules text names the loopback story page. The wait for the page further down compares
    // against this same address, so the two must change together.
    market->details = "Resolves Yes if the bridge reopens to traffic, per " + pages + "/research/story.";
    state.setResearch(
        {{market->id(),
          {savedPage(pages + "/research/story", "127.0.0.1: Harbor Bridge update",
                     "Harbor Bridge to reopen in March\n\nCity engineers said on Monday that the Harbor Bridge will "
                     "reopen to traffic by the end of March, after inspectors signed off on the last of the deck "
                     "repairs.",
                     testing::FixtureState::now),
           savedPage(pages + "/research/second", "127.0.0.1: Transport department statement",
                     "The transport department confirmed the schedule in a statement: two lanes open on March 20 "
                     "and the rest by March 28, weather permitting.",
                     testing::FixtureState::now)}}});

    QQmlEngine engine;
    addShellModule(engine);
    QQuickWindow window;
    window.resize(1280, 860);
    window.setColor(PaletteTokens::canvas());
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/research/ResearchView.qml")),
                            QQmlComponent::PreferSynchronous);
    // The initial properties are set before the view's bindings are first evaluated. The pointer
    // is null if creation fails or the root is not a QQuickItem.
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("market"), QVariant::fromValue(*market)},
         {QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}})));
    if (!view) return fail(qPrintable(component.errorString()));
    // This sets only the visual parent; the unique_ptr still owns the view. Being declared after
    // the engine and the window, it is destroyed before them on an early return.
    view->setParentItem(window.contentItem());
    view->setSize(window.size());
    window.show();

    auto* sheet = view->property("controller").value<ResearchSheet*>();
    const QString story = QString::fromStdString(pages + "/research/story");
    // Runs the event loop until the test holds or 30 seconds pass. The pane is looked up afresh
    // each time because it may not exist yet, and the address is checked too, since a pane that
    // has not started loading also reads as not loading.
    const bool loaded = QTest::qWaitFor(
        [&] {
            QObject* pane = view->property("web").value<QObject*>();
            return pane && !pane->property("loading").toBool() && pane->property("url").toUrl().toString() == story;
        },
        30'000);
    if (!loaded) return fail("the page did not load");
    sheet->analyse();
    // Not being busy only shows that the run has ended, so a report is required as well before the
    // picture is taken.
    if (!QTest::qWaitFor([&] { return !sheet->busy(); }, 60'000) || !sheet->resultReport()) {
        return fail("the analysis did not finish");
    }
    QTest::qWait(1500);  // the report's entrance and the page's paint come to rest
    const QImage image = window.grabWindow();
    if (image.isNull() || !image.save(path)) return fail("could not write the picture");
    std::fprintf(stderr, "screens: wrote %s\n", qPrintable(path));
    // The view is destroyed here, while the fixture's shell it was given still exists and before
    // settleWork runs.
    view.reset();
    testing::FixtureState::settleWork();
    return 0;
}
