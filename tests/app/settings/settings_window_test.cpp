// The settings window and the first-run sheet as drawn: the real QML over a state on a fixture
// data folder and the fake world, driven with the pointer and the keyboard.
#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <functional>
#include <memory>

#include "app/support/event_loop_wait.h"
#include "app/support/fixture_state.h"
#include "app/design/palette.h"
#include "app/support/loaded_screen.h"
#include "app/views/views_module.h"
#include "core/storage/keychain.h"
#include "core/util/json.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;

const QUrl kSettingsView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/settings/SettingsView.qml"));
const QUrl kOnboardingView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/settings/OnboardingView.qml"));

class SettingsScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addViewsModule(engine);
    }

    std::unique_ptr<LoadedScreen> open(FixtureState& fixture, int startTab) {
        auto screen = std::make_unique<LoadedScreen>(
            kSettingsView, QSize(620, 560),
            QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())},
                        {QStringLiteral("startTab"), startTab}});
        screen->settle();
        return screen;
    }
    // Runs the event loop until `done` holds; false after a generous limit.
    static bool settingsEventually(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(30000);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            testing::awaitEvents();
        }
        return true;
    }
    // Types `text` into a field's input as the user would leave it, then presses Return there.
    static void typeAndReturn(LoadedScreen& screen, QQuickItem& input, const QString& text) {
        input.setProperty("text", text);
        input.forceActiveFocus();
        screen.key(Qt::Key_Return);
        screen.settle();
    }
    static bool shown(const QQuickItem& item) { return item.isVisible(); }
    // An item anywhere in the window, popups included.
    static QQuickItem& inSettingsWindow(const LoadedScreen& screen, const QString& name) {
        const auto found = testing::itemsNamed(*screen.window().contentItem(), name);
        if (found.isEmpty()) throw std::runtime_error("no item named " + name.toStdString());
        return *found.first();
    }
    static std::optional<bool> storedFlag(const FixtureState& fixture, std::string_view key) {
        const auto document = json::parse(testing::readFile(fixture.dataFolder() / "settings.json"));
        return json::optionalBool(document.root(), key);
    }
};

using SettingsWindow = SettingsScreen;

TEST_F(SettingsWindow, StartTabFourOpensPrivacyAndReopeningAppliesItAgain) {
    FixtureState fixture(QStringLiteral("fresh"));
    auto screen = open(fixture, 4);
    EXPECT_TRUE(shown(screen->find(QStringLiteral("readArticlesSwitch"))));
    EXPECT_TRUE(testing::itemsNamed(screen->root(), QStringLiteral("backgroundWatchSwitch")).isEmpty())
        << "a tab is built when first shown";

    screen->click(screen->find(QStringLiteral("tab3")));
    screen->settle();
    EXPECT_TRUE(shown(screen->find(QStringLiteral("backgroundWatchSwitch"))));
    QMetaObject::invokeMethod(&screen->root(), "reopen");
    screen->settle();
    EXPECT_EQ(screen->root().property("tab").toInt(), 4);
    EXPECT_TRUE(shown(screen->find(QStringLiteral("readArticlesSwitch"))));

    // The list of outside services opens on click with its four paragraphs.
    EXPECT_FALSE(shown(screen->find(QStringLiteral("connections"))));
    screen->click(screen->find(QStringLiteral("connectionsToggle")));
    screen->settle();
    EXPECT_TRUE(shown(screen->find(QStringLiteral("connection3"))));
}

TEST_F(SettingsWindow, AToggleRewritesTheSettingsDocumentAtOnce) {
    FixtureState fixture(QStringLiteral("fresh"));
    auto screen = open(fixture, 4);
    ASSERT_TRUE(fixture.state().settings().readArticles);
    QQuickItem& toggle = screen->find(QStringLiteral("readArticlesSwitch"));
    const auto track = testing::itemsNamed(toggle, QStringLiteral("track"));
    ASSERT_EQ(track.size(), 1) << "the settings switch is the kit's";
    EXPECT_EQ(track.front()->property("color").value<QColor>(), PaletteTokens::accent()) << "on is lime";
    screen->click(toggle);
    screen->settle();
    EXPECT_FALSE(fixture.state().settings().readArticles);
    EXPECT_EQ(storedFlag(fixture, "readArticles"), false);
    EXPECT_FALSE(toggle.property("checked").toBool());
    EXPECT_TRUE(settingsEventually([&] { return track.front()->property("color").value<QColor>() == PaletteTokens::stroke(); }))
        << "off is the plain track";
}

using AITab = SettingsScreen;

TEST_F(AITab, ReturnStoresTheTrimmedKeyEmptiesTheFieldAndTheSavedPlaceholderShows) {
    FixtureState fixture(QStringLiteral("fresh"));
    fixture.state().setSettings([&] {
        AppSettings s = fixture.state().settings();
        s.provider = AIProviderChoice::claude;
        return s;
    }());
    auto screen = open(fixture, 1);
    QQuickItem& input = screen->find(QStringLiteral("claudeKeyInput"));
    ASSERT_TRUE(shown(input));
    EXPECT_EQ(input.property("echoMode").toInt(), 2) << "masked";
    typeAndReturn(*screen, input, QStringLiteral("sk-ant-pasted\n"));
    EXPECT_EQ(fixture.state().secrets().get(KeychainAccount::claudeAPIKey), "sk-ant-pasted");
    EXPECT_EQ(input.property("text").toString(), QString());
    EXPECT_EQ(input.property("placeholderText").toString(), QStringLiteral("Key saved in keyring"));

    typeAndReturn(*screen, input, QString());
    EXPECT_EQ(fixture.state().secrets().get(KeychainAccount::claudeAPIKey), std::nullopt);
    EXPECT_EQ(input.property("placeholderText").toString(), QStringLiteral("sk-ant-…"));
}

TEST_F(AITab, AKeyTheKeyringRefusedIsNotLeftInItsField) {
    FixtureState fixture(QStringLiteral("fresh"));
    fixture.state().setSettings([&] {
        AppSettings s = fixture.state().settings();
        s.provider = AIProviderChoice::claude;
        return s;
    }());
    fixture.keychain().failWrites = true;
    auto screen = open(fixture, 1);
    QQuickItem& input = screen->find(QStringLiteral("claudeKeyInput"));
    typeAndReturn(*screen, input, QStringLiteral("sk-ant-refused"));
    EXPECT_EQ(screen->find(QStringLiteral("keyringMessage")).property("text").toString(),
              QStringLiteral("No system keyring is available"));
    EXPECT_EQ(input.property("text").toString(), QString());
}

TEST_F(AITab, ARemoteServerShowsTheWarningAndALoopbackOneDoesNot) {
    FixtureState fixture(QStringLiteral("fresh"));
    fixture.state().setSettings([&] {
        AppSettings s = fixture.state().settings();
        s.provider = AIProviderChoice::localServer;
        return s;
    }());
    auto screen = open(fixture, 1);
    EXPECT_FALSE(shown(screen->find(QStringLiteral("serverWarning"))));
    QQuickItem& input = screen->find(QStringLiteral("serverURLInput"));
    input.forceActiveFocus();
    input.setProperty("text", QString());
    for (const QChar c : QStringLiteral("http://10.0.0.7:1234")) QTest::keyClick(&screen->window(), c.toLatin1());
    screen->settle();
    EXPECT_EQ(fixture.state().settings().localServerURL, "http://10.0.0.7:1234") << "every keystroke saved";
    EXPECT_TRUE(shown(screen->find(QStringLiteral("serverWarning"))));
}

TEST_F(AITab, OnlyTheShownAIsFieldsAndTheStatusRowsPiecesAreBuilt) {
    FixtureState fixture(QStringLiteral("fresh"));
    LocalModel model;
    model.id = "gemma-4-e4b";
    model.sizeBytes = 4'800'000'000;
    fixture.state().setModelStatus(ModelStatus::ready(model));
    auto screen = open(fixture, 1);
    const auto built = [&](const char* name) {
        return !testing::itemsNamed(screen->root(), QString::fromLatin1(name)).isEmpty();
    };
    for (const char* hidden : {"modelBox", "ollamaModelInput", "serverURLInput", "claudeKeyInput", "claudeModelInput",
                               "dozKeyInput", "aiStatusMeter", "aiStatusAction"}) {
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(built(hidden)) << "what does not show is not built";
    }

    // Choosing the AI builds its fields; a key typed but never sent goes with them when another
    // AI is chosen, and the field comes back empty.
    QMetaObject::invokeMethod(&screen->find(QStringLiteral("providerBox")), "activated", Q_ARG(int, 5));
    screen->settle();
    ASSERT_EQ(fixture.state().settings().provider, AIProviderChoice::claude);
    QQuickItem& key = screen->find(QStringLiteral("claudeKeyInput"));
    EXPECT_TRUE(shown(key));
    key.setProperty("text", QStringLiteral("sk-ant-never-sent"));
    QMetaObject::invokeMethod(&screen->find(QStringLiteral("providerBox")), "activated", Q_ARG(int, 0));
    screen->settle();
    EXPECT_FALSE(built("claudeKeyInput"));
    QMetaObject::invokeMethod(&screen->find(QStringLiteral("providerBox")), "activated", Q_ARG(int, 5));
    screen->settle();
    EXPECT_EQ(screen->find(QStringLiteral("claudeKeyInput")).property("text").toString(), QString());
    EXPECT_EQ(fixture.state().secrets().get(KeychainAccount::claudeAPIKey), std::nullopt);

    // The status row builds its meter and its Pause button while the model downloads, and drops
    // them after.
    fixture.state().setModelStatus(ModelStatus::downloading(model, 1'200'000'000));
    screen->settle();
    EXPECT_TRUE(shown(screen->find(QStringLiteral("aiStatusMeter"))));
    EXPECT_FALSE(shown(screen->find(QStringLiteral("aiStatusLine"))));
    EXPECT_EQ(screen->find(QStringLiteral("aiStatusAction")).property("title").toString(), QStringLiteral("Pause"));
    fixture.state().setModelStatus(ModelStatus::ready(model));
    screen->settle();
    EXPECT_FALSE(built("aiStatusMeter"));
    EXPECT_FALSE(built("aiStatusAction"));
    EXPECT_TRUE(shown(screen->find(QStringLiteral("aiStatusText"))));
}

using TradingTab = SettingsScreen;

TEST_F(TradingTab, LiveOrdersStayOffUntilYesUseRealMoney) {
    FixtureState fixture(QStringLiteral("connected"));
    auto screen = open(fixture, 2);
    screen->show();
    QQuickItem& live = screen->find(QStringLiteral("liveOrdersSwitch"));
    ASSERT_TRUE(live.isEnabled());

    screen->click(live);
    screen->settle();
    EXPECT_FALSE(fixture.state().copyRules().liveOrders);
    EXPECT_FALSE(live.property("checked").toBool()) << "the switch stays off while asking";
    QQuickItem& cancel = inSettingsWindow(*screen, QStringLiteral("realOrdersCancel"));
    ASSERT_TRUE(shown(cancel));
    screen->click(cancel);
    screen->settle();
    EXPECT_FALSE(fixture.state().copyRules().liveOrders);

    screen->click(live);
    screen->settle();
    screen->click(inSettingsWindow(*screen, QStringLiteral("realOrdersYes")));
    screen->settle();
    EXPECT_TRUE(fixture.state().copyRules().liveOrders);
    EXPECT_TRUE(live.property("checked").toBool());

    // Disconnecting returns to the form, with real orders off.
    screen->click(screen->find(QStringLiteral("disconnect")));
    screen->settle();
    EXPECT_TRUE(shown(screen->find(QStringLiteral("connectForm"))));
    EXPECT_FALSE(fixture.state().copyRules().liveOrders);
    EXPECT_FALSE(live.isEnabled());
}

TEST_F(TradingTab, ConnectWaitsForAKeyAndAKeyOfSpacesShowsTheBadKeyMessage) {
    FixtureState fixture(QStringLiteral("fresh"));
    auto screen = open(fixture, 2);
    QQuickItem& connect = screen->find(QStringLiteral("connect"));
    EXPECT_FALSE(connect.isEnabled());
    screen->find(QStringLiteral("tradeKeyInput")).setProperty("text", QStringLiteral("   "));
    screen->find(QStringLiteral("tradeFunderInput")).setProperty("text", QStringLiteral("0xfunder"));
    screen->settle();
    ASSERT_TRUE(connect.isEnabled());
    screen->click(connect);
    ASSERT_TRUE(settingsEventually([&] { return shown(screen->find(QStringLiteral("tradeMessage"))); }));
    screen->settle();
    // A key that did not connect does not stay in the window, which lives as long as the program.
    EXPECT_EQ(screen->find(QStringLiteral("tradeKeyInput")).property("text").toString(), QString())
        << "the key field is emptied after the attempt";
    EXPECT_EQ(screen->find(QStringLiteral("tradeFunderInput")).property("text").toString(), QStringLiteral("0xfunder"))
        << "the address, no secret, stays for the next try";
    EXPECT_FALSE(fixture.state().tradingConnected());
}

TEST_F(SettingsWindow, ClosingTheWindowEmptiesEverySecretField) {
    FixtureState fixture(QStringLiteral("fresh"));
    fixture.state().setSettings([&] {
        AppSettings s = fixture.state().settings();
        s.provider = AIProviderChoice::claude;
        s.dozEnabled = true;
        return s;
    }());
    auto screen = open(fixture, 1);
    screen->click(screen->find(QStringLiteral("tab2")));
    screen->settle();
    const QString secretFields[] = {QStringLiteral("claudeKeyInput"), QStringLiteral("dozKeyInput"),
                                    QStringLiteral("tradeKeyInput"), QStringLiteral("relayerKeyInput")};
    for (const QString& name : secretFields) screen->find(name).setProperty("text", QStringLiteral("typed-secret"));
    screen->find(QStringLiteral("relayerAddressInput")).setProperty("text", QStringLiteral("0xsigner"));

    QMetaObject::invokeMethod(&screen->root(), "closed");
    screen->settle();
    for (const QString& name : secretFields) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(screen->find(name).property("text").toString(), QString());
    }
    EXPECT_EQ(screen->find(QStringLiteral("relayerAddressInput")).property("text").toString(), QStringLiteral("0xsigner"));
}

using CollectSettings = SettingsScreen;

TEST_F(CollectSettings, AShortKeyIsRefusedWithTheKeyFieldEmptiedAndTheAddressKept) {
    FixtureState fixture(QStringLiteral("fresh"));
    auto screen = open(fixture, 2);
    QQuickItem& save = screen->find(QStringLiteral("saveRelayerKey"));
    EXPECT_FALSE(save.isEnabled());
    screen->find(QStringLiteral("relayerKeyInput")).setProperty("text", QStringLiteral("abcde"));
    screen->find(QStringLiteral("relayerAddressInput"))
        .setProperty("text", QStringLiteral("0x1234567890abcdef1234567890abcdef1234abcd"));
    screen->settle();
    ASSERT_TRUE(save.isEnabled());
    QMetaObject::invokeMethod(&save, "clicked");
    screen->settle();
    EXPECT_TRUE(shown(screen->find(QStringLiteral("relayerMessage"))));
    EXPECT_EQ(screen->find(QStringLiteral("relayerKeyInput")).property("text").toString(), QString())
        << "a refused key does not stay in the window";
    EXPECT_FALSE(screen->find(QStringLiteral("relayerAddressInput")).property("text").toString().isEmpty());

    screen->find(QStringLiteral("relayerKeyInput")).setProperty("text", QStringLiteral("relayer-key-123"));
    QMetaObject::invokeMethod(&save, "clicked");
    screen->settle();
    EXPECT_TRUE(shown(screen->find(QStringLiteral("relayerSaved"))));
    EXPECT_EQ(screen->find(QStringLiteral("relayerSavedRow")).property("text").toString(),
              QStringLiteral("Saved in keyring · 0x1234…abcd"));
    QMetaObject::invokeMethod(&screen->find(QStringLiteral("removeRelayerKey")), "clicked");
    screen->settle();
    EXPECT_TRUE(shown(screen->find(QStringLiteral("relayerKeyInput"))));
    EXPECT_EQ(screen->find(QStringLiteral("relayerKeyInput")).property("text").toString(), QString());
}

using AlertsTab = SettingsScreen;

TEST_F(AlertsTab, TheDeleteButtonShowsOnlyForAReadyModel) {
    FixtureState fixture(QStringLiteral("fresh"));
    auto screen = open(fixture, 3);
    LocalModel model;
    model.id = "gemma-4-e4b";
    model.sizeBytes = 4'800'000'000;
    QQuickItem& remove = screen->find(QStringLiteral("deleteModel"));
    EXPECT_FALSE(shown(remove));
    fixture.state().setModelStatus(ModelStatus::ready(model));
    screen->settle();
    EXPECT_TRUE(shown(remove));
    EXPECT_EQ(remove.property("title").toString(), QStringLiteral("Delete downloaded model (4.8 GB)"));
    fixture.state().setModelStatus(ModelStatus::paused(model, "Download paused."));
    screen->settle();
    EXPECT_FALSE(shown(remove));
}

using Onboarding = SettingsScreen;

TEST_F(Onboarding, ReturnPressesStartWhichSavesThatOnboardingIsDone) {
    FixtureState fixture(QStringLiteral("fresh"));
    fixture.state().setShowOnboarding(true);
    LoadedScreen screen(kOnboardingView, QSize(560, 400),
                        QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
    screen.settle();
    EXPECT_EQ(screen.find(QStringLiteral("onboardingTitle")).property("text").toString(),
              QStringLiteral("Your private AI is installing itself"));
    fixture.state().setModelStatus(ModelStatus::tooSmall());
    screen.settle();
    EXPECT_EQ(screen.find(QStringLiteral("onboardingFooter")).property("text").toString(),
              QStringLiteral("You can start now."));
    screen.show();
    screen.key(Qt::Key_Return);
    screen.settle();
    EXPECT_TRUE(fixture.state().settings().onboardingDone);
    EXPECT_FALSE(fixture.state().showOnboarding());
    EXPECT_EQ(storedFlag(fixture, "onboardingDone"), true);
}

}  // namespace
}  // namespace ondrika
