// The question field drawn over a real state: typing brings the matches from the third
// character, Return and Ctrl+Return send as the form allows, spaces send nothing, a click on a match
// analyses it, and a pasted picture is analysed from a private file.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include "app/shell/shell_module.h"
#include "app/presenters/conversation/composer_presenter.h"
#include "app/support/event_loop_wait.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;


// Loads the composer into a window over the fixture's state, feeds it keys, clicks and clipboard
// pastes, and reads the outcome back from that state. Opening the view also clicks the question
// field, so the keys sent to the window afterwards land in it. A send shows as a live analysis in
// the state and, for typed questions, as the presenter's text going empty. An analysis can still
// be running when a test body ends, so the fixture stops it and settles the work before its state
// is destroyed.
const QUrl composerView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/conversation/Composer.qml"));

// Polls done() for up to 20 seconds, stepping the screen by 16 ms and running the event wait
// between checks. The condition is tested before the clock, so one that already holds returns true
// at once; a timeout returns false for the caller to assert on.
bool composerEventually(const LoadedScreen& screen, const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 20000) return false;
        screen.step(std::chrono::milliseconds(16));
        testing::awaitEvents();
    }
    return true;
}

// The id also makes the "Yes" token distinct, "fed" giving "tok-fed", while the third field of
// "No" stays empty.
Market composerMarket(const std::string& id, const std::string& question) {
    Market market;
    market.venueID = id;
    market.question = question;
    market.outcomes = {{"Yes", 0.4, "tok-" + id}, {"No", 0.6, {}}};
    market.volume24h = 1200;
    return market;
}

class ComposerView : public ::testing::Test {
protected:
    // This engine is gone when the function returns, so the tests depend only on what
    // addShellModule leaves in place beyond it.
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    // Only the first question contains "Fed", so a test that types it knows which market the first
    // match has to be.
    ComposerView() {
        fixture.state().setMarkets({composerMarket("fed", "Will the Fed cut rates in June?"),
                                    composerMarket("btc", "Will Bitcoin reach $150,000?")});
    }
    ~ComposerView() override {
        fixture.state().stopAnalysis();
        FixtureState::settleWork();
    }

    // The returned screen holds a pointer to the fixture's shell and must go first; as a local of
    // the test body it does. The window is shown before the click that gives the field its focus.
    std::unique_ptr<LoadedScreen> load(bool hero, bool followUp = false) {
        auto screen = std::make_unique<LoadedScreen>(
            composerView, QSize(900, 500),
            QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())},
                        {QStringLiteral("hero"), hero},
                        {QStringLiteral("followUp"), followUp},
                        {QStringLiteral("width"), 860}});
        screen->show();
        screen->click(screen->find(QStringLiteral("questionField")));
        return screen;
    }
    static void type(const LoadedScreen& screen, const QString& text) {
        // Keys are sent as single Latin-1 characters and anything outside that set becomes 0, so
        // the text should stay plain ASCII.
        for (const QChar c : text) QTest::keyClick(&screen.window(), c.toLatin1());
        screen.settle();
    }
    static int matchRows(const LoadedScreen& screen) {
        int shown = 0;
        // Rows can exist while hidden, so only the visible ones count as shown matches.
        for (auto* row : testing::itemsNamed(screen.root(), QStringLiteral("matchRow")))
            if (row->isVisible()) ++shown;
        return shown;
    }
    ComposerPresenter& presenter(const LoadedScreen& screen) {
        // The view's root must expose a "presenter" property holding a ComposerPresenter pointer;
        // the cast gives null for anything else.
        return *qvariant_cast<ComposerPresenter*>(screen.root().property("presenter"));
    }

    FixtureState fixture{QStringLiteral("busy")};
};

TEST_F(ComposerView, matchesShowFromTheThirdCharacterAndAClickAnalysesOne) {
    const auto screen = load(true);
    type(*screen, QStringLiteral("Fe"));
    EXPECT_EQ(matchRows(*screen), 0);
    // Typed into the same field, so it goes from two characters to three and the rows can only
    // come from this last key.
    type(*screen, QStringLiteral("d"));
    ASSERT_GE(matchRows(*screen), 1);
    screen->click(*testing::itemsNamed(screen->root(), QStringLiteral("matchRow")).front());
    EXPECT_TRUE(presenter(*screen).text().isEmpty());
    ASSERT_TRUE(fixture.state().live());
    ASSERT_TRUE(fixture.state().live()->market);
    EXPECT_EQ(fixture.state().live()->market->venueID, "fed");
}

// The hover fill of a match stays inside the field's rounded corners: the field's corner is not
// squared off by the first row under the pointer.
TEST_F(ComposerView, aHoveredMatchKeepsTheFieldsCornersRound) {
    const auto screen = load(true);
    type(*screen, QStringLiteral("Fed"));
    ASSERT_GE(matchRows(*screen), 1);
    const QQuickItem& row = *testing::itemsNamed(screen->root(), QStringLiteral("matchRow")).front();
    // The pointer has to be on the row before rendering, or there would be no hover fill to look
    // for.
    screen->hover(row);
    const QImage shown = screen->render();
    const QColor fill = screen->singleton("Colors").property("surface").value<QColor>();
    // Takes a point one unit inside the row's square corner and scales it to image pixels: scene
    // point (21, 61) at a ratio of 2 is pixel (42, 122).
    const QPointF corner = row.mapToScene(QPointF(1, 1)) * shown.devicePixelRatio();
    EXPECT_NE(QColor(shown.pixel(corner.toPoint())).rgb(), fill.rgb()) << "the fill reaches the square corner";
}

TEST_F(ComposerView, followUpModeListsNothing) {
    const auto screen = load(false, true);
    // Nine characters that include "Fed" would be enough to list a match in the hero form, so the
    // empty list is down to the follow-up mode.
    type(*screen, QStringLiteral("Fed rates"));
    EXPECT_EQ(matchRows(*screen), 0);
    EXPECT_EQ(screen->find(QStringLiteral("placeholder")).property("text").toString(),
              QStringLiteral("Ask a follow-up about this market"));
}

TEST_F(ComposerView, spacesSendNothingAndKeepTheField) {
    const auto screen = load(true);
    type(*screen, QStringLiteral("   "));
    auto& send = *testing::itemsNamed(screen->root(), QStringLiteral("sendButton")).front();
    EXPECT_FALSE(send.isEnabled());
    EXPECT_EQ(screen->find(QStringLiteral("returnHint")).opacity(), 0);
    screen->key(Qt::Key_Return);
    EXPECT_FALSE(fixture.state().live());
    EXPECT_EQ(presenter(*screen).text(), QStringLiteral("   "));
}

TEST_F(ComposerView, sendKeysFollowTheForm) {
    struct Case {
        const char* name;
        bool hero;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const Case cases[] = {
        {"hero Return", true, Qt::NoModifier, true},
        {"hero Ctrl+Return", true, Qt::ControlModifier, true},
        {"compact Return", false, Qt::NoModifier, true},
        {"compact Ctrl+Return", false, Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The four cases share one state. Clearing the live analysis keeps a send from one case
        // from counting as a send in the next, which matters most for the last case, where nothing
        // may be sent.
        fixture.state().stopAnalysis();
        fixture.state().setLive(std::nullopt);
        const auto screen = load(c.hero);
        type(*screen, QStringLiteral("Will the Fed cut rates in June?"));
        QTest::keyClick(&screen->window(), Qt::Key_Return, c.modifiers);
        screen->settle();
        EXPECT_EQ(fixture.state().live().has_value(), c.sends);
        if (c.sends) {
            EXPECT_EQ(fixture.state().live()->prompt, "Will the Fed cut rates in June?");
        }
        // The field empties exactly when the question was sent; compact Ctrl+Return has to leave
        // the text non-empty.
        EXPECT_EQ(presenter(*screen).text().isEmpty(), c.sends);
    }
}

TEST_F(ComposerView, aPastedPictureIsAnalysedFromAPrivateFile) {
    const auto screen = load(true);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QGuiApplication::clipboard()->setImage(picture);
    QTest::keyClick(&screen->window(), Qt::Key_V, Qt::ControlModifier);
    screen->settle();
    ASSERT_TRUE(fixture.state().live());
    ASSERT_TRUE(fixture.state().live()->image);
    EXPECT_EQ(fixture.state().live()->image->parent_path(), PastedPictures::folder());
    EXPECT_TRUE(presenter(*screen).text().isEmpty());
    // Reading the file back proves a picture was really written: a QImage that fails to load has
    // size 0x0, not 40x30.
    QImage written(QString::fromStdString(fixture.state().live()->image->string()));
    EXPECT_EQ(written.size(), picture.size());
}

TEST_F(ComposerView, aPastedFileThatIsNoImageIsRefusedByTheAnalysis) {
    const auto screen = load(true);
    const auto fake = fixture.dataFolder() / "notes.png";
    {
        // The inner scope closes the file before the paste, so the words are on disk when the
        // analysis reads them.
        QFile file(QString::fromStdString(fake.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some words");
    }
    // The clipboard takes ownership of the data, so the test doesn't delete it.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(fake.string()))});
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&screen->window(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(fixture.state().live());
    EXPECT_EQ(fixture.state().live()->image, fake);
    // The paste is accepted at once with the file's path, and the refusal arrives later as an
    // error on the live analysis, hence the wait.
    ASSERT_TRUE(composerEventually(*screen, [&] { return fixture.state().live() && fixture.state().live()->error; }));
    EXPECT_NE(fixture.state().live()->error->find("Could not read image"), std::string::npos)
        << *fixture.state().live()->error;
}

}  // namespace
}  // namespace ondrika
