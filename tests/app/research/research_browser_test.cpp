// The research sheet with the real browser engine, on pages the fake world serves on loopback.
#include <gtest/gtest.h>

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/state/flow_world.h"
#include "app/presenters/research/research_sheet.h"
#include "app/support/event_loop_wait.h"
#include "app/support/loaded_screen.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

using testing::FlowWorld;

const QUrl researchView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/research/ResearchView.qml"));
constexpr const char* harborSlug = "will-the-harbor-bridge-reopen-to-traffic-by-march-31";

// Records the addresses the desktop is asked to open.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public Q_SLOTS:
    // The desktop services call this slot by its name, "open", through Qt's meta-object. That is
    // why the class needs Q_OBJECT and the .moc include at the end.
    void open(const QUrl& url) { opened.push_back(url); }
};

// Each test has its own world, engine and window. open() builds the view, after which load(),
// shows() and save() drive it and wait on the properties it exposes, so none of them may run
// before open().
class ResearchBrowser : public ::testing::Test {
protected:
    ResearchBrowser() {
        addShellModule(engine);
        window.resize(1200, 800);
    }

    // This body runs before the members are destroyed, so the view is gone and the flow's work
    // drained while the state and the engine still stand.
    ~ResearchBrowser() override {
        view.reset();
        FlowWorld::drain();
    }

    std::string pages() { return flow.world.articles().baseURL(); }

    // The world's Harbor Bridge market, its rules naming the story page.
    Market harbor() {
        // A missing market is reported without stopping, since gtest's ASSERT macros can't return
        // from a function that has a result. The test then goes on with an empty market.
        std::optional<Market> market = flow.state->polymarket().market(harborSlug);
        EXPECT_TRUE(market);
        Market shown = market.value_or(Market{});
        // The sheet opens on the link it finds in the rules, so this text decides the first page
        // of every test.
        shown.details = "Resolves Yes if the bridge reopens, per " + pages() + "/research/story.";
        return shown;
    }

    // Loading synchronously means the component is ready or in error by the next line. The market
    // and the shell go in as initial properties, so the view has them while it is being built.
    void open(const Market& market) {
        QQmlComponent component(&engine, researchView, QQmlComponent::PreferSynchronous);
        ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
        view.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("market"), QVariant::fromValue(market)},
             {QStringLiteral("shell"), QVariant::fromValue(&shell)}})));
        ASSERT_TRUE(view);
        // This sets only the visual parent; the unique_ptr remains the owner.
        view->setParentItem(window.contentItem());
        view->setSize(window.size());
        window.show();
        // The controller exists only once the view does, so a test that wants another limit sets
        // loadTimeout before calling open().
        sheet().setLoadTimeout(loadTimeout);
    }

    ResearchSheet& sheet() const { return *view->property("controller").value<ResearchSheet*>(); }
    // May be null while the view has no browser pane. shownURL() and shows() allow for that;
    // load() does not, so wait for a first page before calling it.
    QObject* pane() const { return view->property("web").value<QObject*>(); }
    // Throws instead of returning null, so callers may use the reference directly and a wrong name
    // fails the test with that name in the message.
    QQuickItem& item(const QString& name) const {
        const auto found = testing::itemsNamed(*view, name);
        if (found.isEmpty()) throw std::runtime_error("no item " + name.toStdString());
        return *found.first();
    }
    QString shownURL() const { return pane() ? pane()->property("url").toUrl().toString() : QString(); }
    bool loading() const { return view->property("loading").toBool(); }

    static bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return testing::runUntil(done, limit);
    }
    // The page at `path` of the world's pages is loaded and shown.
    bool shows(const std::string& path) {
        // The page shown before also has loading false, so a finished load beyond loadsBefore is
        // required as well. With loadsBefore at 1, the old page can't pass and the count must
        // reach 2. The address must match in full.
        const QString wanted = QString::fromStdString(pages() + path);
        return until([&] {
            return pane() && pane()->property("finishedLoads").toInt() > loadsBefore && !loading() &&
                   shownURL() == wanted;
        });
    }
    void load(const std::string& address) {
        // The count is taken before the load is asked for; taken afterwards, it could already
        // include the new load and shows() would wait in vain.
        loadsBefore = pane()->property("finishedLoads").toInt();
        QMetaObject::invokeMethod(view.get(), "load", Q_ARG(QVariant, QString::fromStdString(address)));
    }
    // Calls activate by name, with no mouse or key event, so the call reaches the item even when
    // it is disabled.
    void press(const QString& name) const { QMetaObject::invokeMethod(&item(name), "activate"); }
    // Returns without waiting for the script or its result, so the caller has to wait for the
    // effect.
    void runInPage(const QString& script) const {
        QMetaObject::invokeMethod(&item(QStringLiteral("researchWeb")), "runJavaScript", Q_ARG(QString, script));
    }
    // Saves the shown page and waits for the save to end; the message it left.
    QString save() const {
        // The button is off while a save runs, so this also waits out an earlier one. On failure
        // the message tells which condition held it back.
        EXPECT_TRUE(until([&] { return item(QStringLiteral("researchAdd")).isEnabled(); }))
            << "web " << (pane() != nullptr) << " loading " << loading() << " saving " << sheet().saving();
        press(QStringLiteral("researchAdd"));
        // The save has to be under way as soon as the press returns. Otherwise the wait below
        // would end at once and an older message would be read.
        EXPECT_TRUE(sheet().saving());
        EXPECT_TRUE(until([&] { return !sheet().saving(); }));
        return sheet().message();
    }
    // Returns a copy, empty when the market has no saved pages, so the result doesn't follow later
    // saves.
    std::vector<Source> saved(const Market& market) const {
        const auto found = flow.state->research().find(market.id());
        return found == flow.state->research().end() ? std::vector<Source>{} : found->second;
    }

    // The order matters: the shell refers to the flow's state, and the view, declared after the
    // engine and the window, is destroyed before them.
    FlowWorld flow;
    Shell shell{*flow.state};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
    // In milliseconds; open() hands it to the sheet.
    int loadTimeout = 60'000;
    int loadsBefore = 0;  // the pane's finished loads before the last load asked for
};

TEST_F(ResearchBrowser, opensOnTheRulesLinkAndSavesAnArticleWithoutItsChrome) {
    const Market market = harbor();
    open(market);
    ASSERT_TRUE(shows("/research/story"));
    // The saved title checked below ends with the page's title, so the test waits for the title
    // before saving.
    EXPECT_TRUE(until([&] { return pane()->property("title").toString() == QStringLiteral("Harbor Bridge update"); }));

    const QString message = save();
    const std::vector<Source> kept = saved(market);
    ASSERT_EQ(kept.size(), 1u);
    // The message counts characters as a reader sees them, not bytes, so the expected number comes
    // from graphemeCount.
    EXPECT_EQ(message, QStringLiteral("Saved %1 characters from 127.0.0.1.").arg(Text::graphemeCount(kept[0].text)));
    EXPECT_EQ(kept[0].kind, Source::Kind::page);
    EXPECT_EQ(kept[0].title, "127.0.0.1: Harbor Bridge update");
    EXPECT_EQ(kept[0].url, pages() + "/research/story");
    // The article's heading must be the very first text kept, with nothing from the page's header
    // before it.
    EXPECT_EQ(kept[0].text.rfind("Harbor Bridge to reopen in March\n", 0), 0u) << kept[0].text;
    EXPECT_NE(kept[0].text.find("City engineers said on Monday"), std::string::npos);
    for (const char* chrome : {"Harbor Gazette header", "Home | City", "Related: ferry", "Subscribe now",
                               "document.title", "margin", "Turn on scripts", "Copyright"}) {
        EXPECT_EQ(kept[0].text.find(chrome), std::string::npos) << chrome;
    }

    load(pages() + "/research/untitled");
    ASSERT_TRUE(shows("/research/untitled"));
    EXPECT_EQ(save(), QStringLiteral("Saved 300 characters from 127.0.0.1."));
    ASSERT_EQ(saved(market).size(), 2u);
    // A page without a title keeps the host and the colon, with nothing after them.
    EXPECT_EQ(saved(market)[1].title, "127.0.0.1: ");
    EXPECT_EQ(sheet().analyseTitle(), QStringLiteral("Analyse again with 2 pages"));
}

TEST_F(ResearchBrowser, savesFromTwoHundredCharactersAndKeepsTwelveThousand) {
    struct Case {
        const char* path;
        const char* message;
        // The total saved so far, not the rows this case adds: all cases share one market.
        std::size_t rows;
    };
    // 199 characters are refused and leave no row, 200 are just enough for the first, and 20,000
    // are cut to 12,000 and make the second.
    const Case cases[] = {
        {"/research/chars/199", "This page has almost no readable text. Try the article itself.", 0},
        {"/research/chars/200", "Saved 200 characters from 127.0.0.1.", 1},
        {"/research/chars/20000", "Saved 12,000 characters from 127.0.0.1.", 2},
    };
    const Market market = harbor();
    open(market);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        load(pages() + c.path);
        ASSERT_TRUE(shows(c.path));
        EXPECT_EQ(save(), QString::fromUtf8(c.message));
        EXPECT_EQ(saved(market).size(), c.rows);
    }
    EXPECT_EQ(saved(market).back().text, std::string(12'000, 'a'));
}

TEST_F(ResearchBrowser, aSecondSaveOfOneAddressKeepsOneRowAndRemovingDropsEveryCopy) {
    const Market market = harbor();
    open(market);
    ASSERT_TRUE(shows("/research/story"));

    // A second press while the first save runs starts nothing: the button is off until it ends.
    press(QStringLiteral("researchAdd"));
    EXPECT_TRUE(sheet().saving());
    EXPECT_FALSE(item(QStringLiteral("researchAdd")).isEnabled());
    press(QStringLiteral("researchAdd"));
    ASSERT_TRUE(until([&] { return !sheet().saving(); }));
    EXPECT_TRUE(sheet().message().startsWith(QStringLiteral("Saved ")));
    EXPECT_TRUE(item(QStringLiteral("researchAdd")).isEnabled());

    // The address is already kept, so the save ends with this message and the list stays at one
    // row.
    EXPECT_EQ(save(), QStringLiteral("Already saved."));
    ASSERT_EQ(saved(market).size(), 1u);
    EXPECT_EQ(testing::itemsNamed(*view, QStringLiteral("savedRow")).size(), 1);

    // Another copy of the same address (kept from before), and a second page.
    std::map<std::string, std::vector<Source>> research = flow.state->research();
    // Taken by value, since push_back on the same vector may move its elements and leave a
    // reference dangling.
    Source copy = research[market.id()][0];
    copy.title = "127.0.0.1: an older copy";
    research[market.id()].push_back(copy);
    flow.state->setResearch(research);
    load(pages() + "/research/second");
    ASSERT_TRUE(shows("/research/second"));
    save();
    // The story, its older copy and the second page make three.
    ASSERT_EQ(saved(market).size(), 3u);
    ASSERT_TRUE(until([&] { return testing::itemsNamed(*view, QStringLiteral("savedRow")).size() == 3; }));

    // The first row is the story. Removing it also drops the copy with the same address, so three
    // rows become one and only the second page is left.
    QMetaObject::invokeMethod(testing::itemsNamed(*view, QStringLiteral("savedRemove")).first(), "activate");
    ASSERT_EQ(saved(market).size(), 1u);
    EXPECT_EQ(saved(market)[0].url, pages() + "/research/second");
}

TEST_F(ResearchBrowser, aStalledPageIsStoppedAtTheTimeOut) {
    // Long enough for the engine to send the request even under the sanitizers: a stop before it
    // leaves would prove nothing.
    loadTimeout = 5000;
    // Holds back only the stalled path, so the story page that the sheet opens on still loads
    // normally.
    auto hold = flow.hold(testing::FakeWorld::Service::articles,
                          [](const testing::RecordedRequest& request) { return request.path == "/research/stall"; });
    open(harbor());
    ASSERT_TRUE(shows("/research/story"));
    load(pages() + "/research/stall");
    // The request must have reached the world before the stop can mean anything.
    ASSERT_TRUE(FlowWorld::arrived(*hold));
    ASSERT_TRUE(until([&] { return loading(); }));
    // Far sooner than the engine's own patience, and while the world still holds the reply.
    ASSERT_TRUE(until([&] { return !loading(); }, std::chrono::seconds(30)));
    // The reply is still held back, so the load ended through the time-out and not because an
    // answer came.
    EXPECT_EQ(hold->waiting(), 1u);
    EXPECT_FALSE(hold->released());
}

TEST_F(ResearchBrowser, localFilesAreRefusedWhetherLinkedRedirectedOrTyped) {
    DesktopRecorder desktop;
    // Sends every file address meant for the desktop to the recorder, so a hand-over would be
    // noted instead of opening anything.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    open(harbor());
    ASSERT_TRUE(shows("/research/story"));

    load(pages() + "/research/file-link");
    ASSERT_TRUE(shows("/research/file-link"));
    // The engine itself refuses a web page's link to a local file before asking the pane; the pane
    // would refuse it too.
    runInPage(QStringLiteral("document.getElementById('local').click()"));
    // Nothing is expected to happen, so there is no condition to wait for; the fixed pause gives a
    // wrong navigation time to start.
    QTest::qWait(500);
    EXPECT_FALSE(loading());
    EXPECT_EQ(shownURL(), QString::fromStdString(pages() + "/research/file-link"));

    // The redirect may end as a finished load or as a refusal. Both counts are taken beforehand,
    // and a rise in either one ends the wait.
    const int refusedBeforeRedirect = pane()->property("refused").toInt();
    load(pages() + "/research/to-file");
    ASSERT_TRUE(until([&] {
        return !loading() && (pane()->property("finishedLoads").toInt() > loadsBefore ||
                              pane()->property("refused").toInt() > refusedBeforeRedirect);
    }));
    EXPECT_FALSE(shownURL().startsWith(QStringLiteral("file:"))) << shownURL().toStdString();

    // Typed, a file address is a web search for its text.
    EXPECT_TRUE(sheet().urlFor(QStringLiteral("file:///etc/hostname")).startsWith(QString::fromStdString(pages() + "/research/search/?q=")));
    EXPECT_TRUE(desktop.opened.empty());
    // URL handlers belong to the whole process, so this one is taken off before the recorder goes
    // and other tests run.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(ResearchBrowser, analysingAgainReadsTheSavedPagesAndAFailureShowsItsError) {
    const Market market = harbor();
    open(market);
    ASSERT_TRUE(shows("/research/story"));
    save();
    load(pages() + "/research/second");
    ASSERT_TRUE(shows("/research/second"));
    save();
    ASSERT_EQ(sheet().analyseTitle(), QStringLiteral("Analyse again with 2 pages"));

    // Forgets earlier requests, so the prompts gathered below come from this analysis alone.
    flow.world.ai().resetRecords();
    press(QStringLiteral("researchAnalyse"));
    EXPECT_EQ(sheet().analyseTitle(), QStringLiteral("Analysing…"));
    ASSERT_TRUE(until([&] { return !sheet().busy(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(sheet().resultReport());
    EXPECT_TRUE(sheet().error().isEmpty());
    // The analysis may send several requests, so their bodies are joined and each page's text may
    // turn up in any of them.
    std::string prompts;
    for (const auto& request : flow.world.ai().requests("/v1/chat/completions")) prompts += request.body;
    EXPECT_NE(prompts.find("City engineers said on Monday"), std::string::npos);
    EXPECT_NE(prompts.find("The transport department confirmed the schedule"), std::string::npos);
    ASSERT_TRUE(until([&] { return item(QStringLiteral("researchResult")).property("item").value<QObject*>() != nullptr; }));

    flow.change([](AppSettings& settings) { settings.provider = AIProviderChoice::claude; });
    // With Claude chosen, the analysis needs a key from the secret store. Failing that read makes
    // this second run end in an error, while the first run's report stays on show under a note.
    flow.harness.secrets->failReads = true;
    press(QStringLiteral("researchAnalyse"));
    ASSERT_TRUE(until([&] { return !sheet().busy(); }, std::chrono::seconds(60)));
    flow.harness.secrets->failReads = false;
    EXPECT_TRUE(item(QStringLiteral("researchError")).isVisible());
    EXPECT_EQ(item(QStringLiteral("researchError")).property("text").toString(),
              QStringLiteral("No system keyring is available"));
    EXPECT_TRUE(item(QStringLiteral("researchResultNote")).isVisible());
    EXPECT_EQ(item(QStringLiteral("researchResultNote")).property("text").toString(),
              QStringLiteral("The report below is from an earlier analysis."));
}

TEST_F(ResearchBrowser, openingAgainStartsAFreshBrowserAtTheFirstLink) {
    const Market market = harbor();
    open(market);
    ASSERT_TRUE(shows("/research/story"));
    load(pages() + "/research/second");
    ASSERT_TRUE(shows("/research/second"));
    // Shows that there was a history to lose, which gives the last check its meaning.
    EXPECT_TRUE(pane()->property("canGoBack").toBool());

    view.reset();
    // The new pane counts its loads from zero. Left at the old value of at least 1, loadsBefore
    // would make shows() reject the new pane's first load.
    loadsBefore = 0;
    open(market);
    ASSERT_TRUE(shows("/research/story"));
    EXPECT_FALSE(pane()->property("canGoBack").toBool());
}

}  // namespace
}  // namespace ondrika

#include "research_browser_test.moc"
