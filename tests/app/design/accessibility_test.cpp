// Every registered screen, read as a screen reader reads it: its controls name themselves, say
// what they are and show their enabled and checked states, and its text can be reached. And driven
// by the keyboard alone: Tab goes through its controls in reading order, Shift+Tab back.
#include <gtest/gtest.h>

#include <QtGui/QAccessible>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/shell/shell_module.h"
#include "app/support/accessibility_check.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_registered_screen.h"
#include "app/support/loaded_screen.h"
#include "app/support/screens.h"
#include "app/support/tab_order_check.h"
#include "app/state/app_state.h"

namespace ondrika::testing {
void PrintTo(const RegisteredScreen& screen, std::ostream* out);  // with the gallery's test
}  // namespace ondrika::testing

namespace ondrika {
namespace {

using testing::ScreenReaderListening;

class AccessibleScreens : public ::testing::TestWithParam<testing::RegisteredScreen> {
protected:
    // One engine for the whole suite: each screen loads only the types the screens before it did not.
    static void SetUpTestSuite() { engine = testing::screensEngine(); }
    static void TearDownTestSuite() { engine.reset(); }
    static inline std::unique_ptr<QQmlEngine> engine;
    ScreenReaderListening listening;
};

// The screens a screen reader has been walked through line by line: every line of them is read,
// explanations and empty-list sentences too. Of the others, the lines each names.
bool readWhole(const testing::RegisteredScreen& screen) {
    static const QStringList whole = {
        QStringLiteral("busy/bigmoney"),      QStringLiteral("connected/bigmoney-live"), QStringLiteral("fresh/portfolio"),
        QStringLiteral("busy/portfolio"),     QStringLiteral("connected/portfolio-wallet"), QStringLiteral("fresh/trackrecord"),
        QStringLiteral("busy/trackrecord"),   QStringLiteral("fresh/settings-ai"),       QStringLiteral("fresh/settings-trading"),
        QStringLiteral("connected/settings-trading"), QStringLiteral("fresh/settings-alerts"), QStringLiteral("fresh/settings-privacy"),
        QStringLiteral("fresh/onboarding"),   QStringLiteral("connected/collect-plan"),  QStringLiteral("connected/collect-done"),
        QStringLiteral("connected/winnings-card"), QStringLiteral("busy/ai-popover"),    QStringLiteral("busy/buy-practice"),
        QStringLiteral("busy/sell-practice"),
        QStringLiteral("busy/home"),          QStringLiteral("fresh/home"),              QStringLiteral("busy/explore"),
        QStringLiteral("busy/explore-kalshi"), QStringLiteral("busy/picks"),             QStringLiteral("busy/thread-report"),
        QStringLiteral("busy/thread-report-full"), QStringLiteral("busy/thread-followups"), QStringLiteral("busy/tray-popup"),
        QStringLiteral("fresh/tray-popup"),
    };
    return whole.contains(screen.name);
}

// One build of the screen serves both walks: a screen reader's over the screen as loaded, then the
// keyboard's once its window is shown (keys reach a shown window only).
TEST_P(AccessibleScreens, canBeReadByAScreenReaderAndTabbedThroughInReadingOrder) {
    const testing::LoadedRegisteredScreen loaded = testing::loadRegisteredScreen(GetParam(), *engine);
    {
        SCOPED_TRACE("read by a screen reader");
        const QStringList faults =
            testing::accessibilityFaults(loaded.screen->root(), readWhole(GetParam()) ? testing::TextsRead::every : testing::TextsRead::named);
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
    }
    {
        SCOPED_TRACE("Tab and Shift+Tab");
        loaded.screen->show();
        loaded.screen->settle();
        const QStringList faults = testing::tabOrderFaults(*loaded.screen);
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
        loaded.screen->hide();
    }
}

// The kit's buttons as a screen reader meets them: what each is, its state, and its action.
class AccessibleKitControls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }
    ScreenReaderListening listening;
};

TEST_F(AccessibleKitControls, reportTheirRoleAndTheStateTheyShow) {
    testing::LoadedScreen screen(QByteArray(R"(
        Column {
            property bool on: true
            Pressable { objectName: "plain"; text: "Plain"; width: 80; height: 30 }
            Pressable { objectName: "greyed"; text: "Greyed"; width: 80; height: 30; enabled: false }
            Option { objectName: "chosen"; text: "Chosen"; width: 80; height: 30; selected: true }
            Option { objectName: "other"; text: "Other"; width: 80; height: 30; enabled: false }
            Toggle { objectName: "toggle"; text: "Alerts"; width: 80; height: 30; checked: parent.on }
            PillButton { objectName: "pill"; title: "Pill"; enabled: false }
        }
    )"), {300, 300});
    screen.settle();
    struct Case {
        const char* name;
        QAccessible::Role role;
        bool disabled, checkable, checked;
    };
    const Case cases[] = {
        {"plain", QAccessible::Button, false, false, false},   {"greyed", QAccessible::Button, true, false, false},
        {"chosen", QAccessible::RadioButton, false, true, true}, {"other", QAccessible::RadioButton, true, true, false},
        {"toggle", QAccessible::CheckBox, false, true, true},  {"pill", QAccessible::Button, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* const node = testing::screenReaderNode(screen.find(QString::fromLatin1(c.name)));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), c.role);
        const QAccessible::State state = node->state();
        EXPECT_EQ(bool(state.disabled), c.disabled);
        EXPECT_EQ(bool(state.checkable), c.checkable);
        EXPECT_EQ(bool(state.checked), c.checked);
    }
}

// The owner keeps the choice: a click on an option or a switch asks, and what shows (on screen and
// to a screen reader) is what the owner then says, also when it says no.
TEST_F(AccessibleKitControls, showTheOwnersChoiceAfterAClickOrAScreenReadersToggle) {
    testing::LoadedScreen screen(QByteArray(R"(
        Column {
            property int asked: 0
            property bool agree: false
            property bool on: false
            Option { objectName: "option"; text: "Option"; width: 80; height: 30; selected: parent.on
                     onClicked: { parent.asked++; if (parent.agree) parent.on = true } }
            Toggle { objectName: "toggle"; text: "Toggle"; width: 80; height: 30; checked: parent.on
                     onSwitched: on => { parent.asked++; if (parent.agree) parent.on = on } }
        }
    )"), {300, 300});
    screen.settle();
    QQuickItem& root = screen.root();
    for (const char* name : {"option", "toggle"}) {
        SCOPED_TRACE(name);
        QQuickItem& control = screen.find(QString::fromLatin1(name));
        QAccessibleInterface* const node = testing::screenReaderNode(control);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->actionInterface(), nullptr);
        root.setProperty("on", false);
        root.setProperty("asked", 0);

        root.setProperty("agree", false);
        screen.click(control);
        screen.settle();
        EXPECT_FALSE(control.property("checked").toBool()) << "refused by a click";
        node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        screen.settle();
        EXPECT_FALSE(control.property("checked").toBool()) << "refused by a screen reader";
        EXPECT_FALSE(node->state().checked);
        EXPECT_EQ(root.property("asked").toInt(), 2);

        root.setProperty("agree", true);
        node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        screen.settle();
        EXPECT_TRUE(control.property("checked").toBool()) << "granted";
        EXPECT_TRUE(node->state().checked);
        EXPECT_EQ(root.property("asked").toInt(), 3) << "one toggle asks once";
    }
}

// A screen reader says what a set of options chooses before reading them out: a set standing
// under a node with no name, or a tab list with none, is a fault of the screen.
TEST_F(AccessibleKitControls, aSetOfOptionsOrATabListWithoutANameIsAFault) {
    struct Case {
        const char* what;
        const char* qml;
        bool fault;
    };
    const Case cases[] = {
        {"unnamed switch", R"(PillSwitch { options: [{ label: "Day", value: 1 }, { label: "Week", value: 2 }]; selection: 1 })", true},
        {"named switch", R"(PillSwitch { Accessible.name: "Period"; options: [{ label: "Day", value: 1 }, { label: "Week", value: 2 }]; selection: 1 })", false},
        {"unnamed tab list", R"(Row { Accessible.role: Accessible.PageTabList; Option { text: "One"; width: 60; height: 30; selected: true } })", true},
        {"named tab list", R"(Row { Accessible.role: Accessible.PageTabList; Accessible.name: "Sections"; Option { text: "One"; width: 60; height: 30; selected: true } })", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::LoadedScreen screen(QByteArray("Column {\n") + c.qml + "\n}", {300, 100});
        screen.settle();
        const QStringList faults = testing::accessibilityFaults(screen.root());
        EXPECT_EQ(faults.filter(QStringLiteral("no name")).size(), c.fault ? 1 : 0) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

// A button that shows or hides a part of the screen below it says whether that part is open, and
// says so again once pressed; one that does not say it is a fault of the screen.
TEST_F(AccessibleKitControls, aButtonThatShowsOrHidesAPartSaysWhetherItIsOpen) {
    {
        testing::LoadedScreen screen(QByteArray(R"(
            Column {
                Pressable { objectName: "disclosure"; text: "Details"; width: 80; height: 30
                            accessibleRole: Accessible.ButtonDropDown
                            property bool expanded: false
                            onClicked: expanded = !expanded }
            }
        )"), {300, 100});
        screen.settle();
        QAccessibleInterface* const node = testing::screenReaderNode(screen.find(QStringLiteral("disclosure")));
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->state().expandable);
        EXPECT_TRUE(node->state().collapsed);
        EXPECT_FALSE(node->state().expanded);
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        screen.settle();
        EXPECT_TRUE(node->state().expanded);
        EXPECT_FALSE(node->state().collapsed);
        const QStringList faults = testing::accessibilityFaults(screen.root());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    testing::LoadedScreen silent(QByteArray(R"(
        Column { Pressable { text: "Details"; width: 80; height: 30; accessibleRole: Accessible.ButtonDropDown } }
    )"), {300, 100});
    silent.settle();
    EXPECT_EQ(testing::accessibilityFaults(silent.root()).filter(QStringLiteral("whether it is open")).size(), 1);
}

// What is out of sight is out of a screen reader's reach: Qt keeps a hidden item in the tree (only
// marked invisible), so a line or a button written by hand is read while hidden, where the kit's
// line of text and its buttons stand back. Each case hides its item one way, some only after it
// has been shown and read.
TEST_F(AccessibleKitControls, whatIsOutOfSightIsOutOfTheTree) {
    struct Case {
        const char* how;
        const char* qml;  // an item %1 { %2 } named "it"; setting `hide` hides it after it was read
    };
    const Case cases[] = {
        {"hidden itself", R"(Column { property bool hide; %1 { objectName: "it"; visible: false; %2 } })"},
        {"hidden later", R"(Column { id: c; property bool hide; %1 { objectName: "it"; visible: !c.hide; %2 } })"},
        {"in a hidden part", R"(Column { id: c; property bool hide; Column { visible: !c.hide; %1 { objectName: "it"; %2 } } })"},
        {"in a hidden Loader", R"(Column { id: c; property bool hide; Loader { visible: !c.hide; sourceComponent: Component { %1 { objectName: "it"; %2 } } } })"},
        {"faded out", R"(Column { id: c; property bool hide; %1 { objectName: "it"; opacity: c.hide ? 0 : 1; %2 } })"},
    };
    struct Kind {
        const char* what;
        const char* type;
        const char* body;
        bool read;  // still read once out of sight
    };
    const Kind kinds[] = {
        {"a line by hand", "Text", R"(text: "Balance"; Accessible.role: Accessible.StaticText; Accessible.name: text)", true},
        {"the kit's line", "ReadText", R"(text: "Balance")", false},
        {"the kit's button", "Pressable", R"(text: "Retry"; width: 60; height: 30)", false},
    };
    for (const Case& c : cases) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(c.how) + ", " + kind.what);
            testing::LoadedScreen screen(QString::fromLatin1(c.qml).arg(QLatin1String(kind.type), QLatin1String(kind.body)).toUtf8(), {300, 100});
            screen.settle();
            const QList<QQuickItem*> found = testing::itemsNamed(*screen.window().contentItem(), QStringLiteral("it"));
            ASSERT_EQ(found.size(), 1);
            screen.root().setProperty("hide", true);
            screen.settle();
            const QStringList faults = testing::accessibilityFaults(screen.root()).filter(QStringLiteral("but in the accessible tree"));
            EXPECT_EQ(faults.size(), kind.read ? 1 : 0) << faults.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(testing::screenReaderNode(*found.front()) != nullptr, kind.read);
        }
    }
}

TEST_F(AccessibleKitControls, aGreyedOutButtonIgnoresAScreenReadersPress) {
    testing::LoadedScreen screen(QByteArray(R"(
        Pressable { property int presses: 0; text: "Buy"; width: 80; height: 30; enabled: false; onClicked: presses++ }
    )"), {200, 100});
    screen.settle();
    QAccessibleInterface* const node = testing::screenReaderNode(screen.root());
    ASSERT_NE(node, nullptr);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(screen.root().property("presses").toInt(), 0);
    screen.root().setEnabled(true);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(screen.root().property("presses").toInt(), 1);
}

// A password field keeps its name for screen readers (what it holds they are never read), also when
// the screen reader starts after the field was made.
TEST(AccessibleSecretField, isNamedButNeverReadOut) {
    {
        QQmlEngine engine;
        addShellModule(engine);
    }
    for (const bool listeningFirst : {true, false}) {
        SCOPED_TRACE(listeningFirst ? "screen reader first" : "field first");
        QAccessible::setActive(listeningFirst);
        testing::LoadedScreen screen(QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/settings/SettingsTextField.qml")), {300, 100},
                                     {{QStringLiteral("objectName"), QStringLiteral("key")},
                                      {QStringLiteral("label"), QStringLiteral("Private key")},
                                      {QStringLiteral("secret"), true},
                                      {QStringLiteral("text"), QStringLiteral("0xsecret")}});
        screen.settle();
        QAccessible::setActive(true);
        screen.settle();
        QAccessibleInterface* const node = testing::screenReaderNode(screen.find(QStringLiteral("keyInput")));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Private key"));
        EXPECT_TRUE(node->state().passwordEdit);
        EXPECT_FALSE(node->text(QAccessible::Value).contains(QStringLiteral("secret")));
        QAccessibleTextInterface* const text = node->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->text(0, text->characterCount()).contains(QStringLiteral("secret")));
        QAccessible::setActive(false);
    }
}

// The main window's frame over the busy sample folder, read by a screen reader.
class AccessibleModalPanel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }
    void SetUp() override { screen.settle(); }

    const ScreenReaderListening listening;
    testing::FixtureState fixture{QStringLiteral("busy")};
    testing::LoadedScreen screen{QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml")), {1280, 860},
                                 {{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}}};
};

// A side panel holds the window: the page, its banners and the top bar behind the dim are out of
// a screen reader's reach while it is up, and back when it closes.
TEST_F(AccessibleModalPanel, hidesThePageBehindItFromScreenReaders) {
    QQuickItem& tab = screen.find(QStringLiteral("tab:Explore"));
    ASSERT_NE(testing::screenReaderNode(tab), nullptr) << "the top bar is read without a panel";

    fixture.state().openBuy(fixture.state().reports().front().market, 0);
    screen.settle();
    EXPECT_EQ(testing::screenReaderNode(tab), nullptr) << "the top bar behind the panel";
    EXPECT_NE(testing::screenReaderNode(screen.find(QStringLiteral("buyButton"))), nullptr) << "the panel's own button";
    EXPECT_TRUE(testing::accessibilityFaults(screen.root()).isEmpty()) << testing::accessibilityFaults(screen.root()).join(QLatin1Char('\n')).toStdString();

    fixture.shell().closePanels();
    screen.settle();
    EXPECT_NE(testing::screenReaderNode(tab), nullptr) << "the top bar once the panel is closed";
}

// The welcome sheet and the AI status popover stand over the window as dialogs, each read with
// its own title as the user sees it: a screen reader says what has opened before it reads inside.
TEST_F(AccessibleModalPanel, aSheetOrPopoverIsADialogNamedByItsTitle) {
    // The popup's own item: what holds the sheet's or popover's view in the window's overlay.
    const auto dialogHolding = [&](const char* inside) -> QAccessibleInterface* {
        const auto found = testing::itemsNamed(*screen.window().contentItem(), QString::fromLatin1(inside));
        if (found.isEmpty()) return nullptr;
        for (QQuickItem* up = found.front(); up; up = up->parentItem())
            if (up->inherits("QQuickPopupItem")) return testing::screenReaderNode(*up);
        return nullptr;
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        const char* inside;
        QString title;
    };
    const Case cases[] = {
        {"welcome sheet", [&] { fixture.state().setShowOnboarding(true); }, "onboardingDone", QStringLiteral("Welcome to Ondrika")},
        {"AI status popover", [&] { screen.root().setProperty("aiPopoverOpen", true); }, "aiTitle", fixture.shell().property("aiTitle").toString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        screen.settle();
        QAccessibleInterface* const dialog = dialogHolding(c.inside);
        ASSERT_NE(dialog, nullptr) << "a screen reader reaches it";
        EXPECT_EQ(dialog->role(), QAccessible::Dialog);
        EXPECT_EQ(dialog->text(QAccessible::Name), c.title);
        // What it holds is read inside it.
        QAccessibleInterface* const inner = testing::screenReaderNode(*testing::itemsNamed(*screen.window().contentItem(), QString::fromLatin1(c.inside)).front());
        ASSERT_NE(inner, nullptr);
        bool within = false;
        for (QAccessibleInterface* up = inner->parent(); up && !within; up = up->parent()) within = up->object() == dialog->object();
        EXPECT_TRUE(within);
        fixture.state().setShowOnboarding(false);
        screen.root().setProperty("aiPopoverOpen", false);
        screen.settle();
    }
}

INSTANTIATE_TEST_SUITE_P(Registered, AccessibleScreens, ::testing::ValuesIn(testing::registeredScreens()),
                         [](const auto& info) { return testing::testNameOf(info.param); });

}  // namespace
}  // namespace ondrika
