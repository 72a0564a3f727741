// The big-money screen in the main window's frame over a real state on the fixture data folders
// and the fake world: the loaded rows, following from a row, the leaderboard and the field, the
// wallet switches, and the copy-trading card's start that asks before real orders.
#include <gtest/gtest.h>

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/shell/shell_module.h"
#include "app/state/app_state.h"
#include "app/presenters/bigmoney/big_money.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/modal_checks.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;

// Each test calls open(), which builds a fixture state, sets the trade minimum and the route, then
// loads the root view over that state's shell and waits for the page's first load. From there a
// test acts through clicks, typed keys, direct changes to the state or calls on the BigMoney
// controller. It reads the outcome both from QML properties and from AppState, so the view and the
// data behind it are checked together. The accessors dereference fixture and screen, so they work
// only after open(). Where a change has to reach the view before it is checked, settle() comes
// first and items are often looked up again.
const QUrl bigMoneyRoot(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml"));
const std::string bigMoneyHeron = "0x56687bf447db6ffa42ffe2204a05edaa20f55839";

class BigMoneyScreen : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The engine is local and gone before any screen
    // loads, so only what the call registers beyond that one engine serves the tests.
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    // The frame on the big-money route at a $2K minimum, once its first load has ended.
    void open(const QString& fixtureName = QStringLiteral("busy")) {
        // Call open() once per test: a second call would destroy the old shell here while the
        // earlier screen still points at it.
        fixture = std::make_unique<FixtureState>(fixtureName);
        // The minimum and the route are set before the window exists, so the first load already
        // runs with them. The settings are copied, changed in one field and put back whole, which
        // keeps the fixture's other values.
        AppSettings settings = state().settings();
        settings.whaleMinNotional = 2000;
        state().setSettings(settings);
        state().setRoute(Route::whales());
        screen = std::make_unique<LoadedScreen>(
            bigMoneyRoot, QSize(1280, 1900), QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture->shell())}});
        // qWaitFor keeps the event loop running while it polls, so the load can go on during the
        // wait; after 20 seconds it gives up and the assertion fails.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page().property("settled").toBool(); }, 20000));
        screen->settle();
    }

    AppState& state() { return fixture->state(); }
    QQuickItem& page() { return screen->find(QStringLiteral("bigMoneyScreen")); }
    BigMoney& controller() { return *qobject_cast<BigMoney*>(page().property("controller").value<QObject*>()); }
    // Searches below the page only, hidden items included. A popup's buttons are not under the
    // page, so they need inWindow().
    QList<QQuickItem*> named(const QString& name) { return testing::itemsNamed(page(), name); }
    // An item anywhere in the window, popups included (they live in the window's overlay).
    QQuickItem& inWindow(const QString& name) {
        // Returns the first match and throws when there is none, which GoogleTest reports as a
        // failure of the running test.
        const auto items = testing::itemsNamed(*screen->window().contentItem(), name);
        if (items.isEmpty()) throw std::runtime_error("no item named " + name.toStdString());
        return *items.front();
    }
    // The keys go to the window, not to a given item, so the caller must focus the target field
    // first. toLatin1() turns a character outside Latin-1 into 0, so pass plain text such as an
    // address.
    void type(const QString& characters) {
        for (const QChar c : characters) QTest::keyClick(&screen->window(), c.toLatin1());
    }
    static QString text(const QQuickItem* item, const char* name = "text") { return item->property(name).toString(); }

    // Members are destroyed in reverse order: the screen goes first, then the fixture whose shell
    // it holds by pointer. Keep the fixture declared above the screen.
    std::unique_ptr<FixtureState> fixture;
    std::unique_ptr<LoadedScreen> screen;
};

TEST_F(BigMoneyScreen, ShowsTheLoadedTradesTilesAndLeadersAsPlainText) {
    open();
    const auto rows = named(QStringLiteral("tradeRow"));
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.size(), controller().tradeCount());
    EXPECT_EQ(text(rows[0], "title"), "Will the Fed cut rates in January?") << "newest first";
    EXPECT_FALSE(named(QStringLiteral("leaderFollow")).isEmpty());
    EXPECT_TRUE(text(&screen->find(QStringLiteral("feedMessage"))).isEmpty());
    EXPECT_FALSE(named(QStringLiteral("tradesFooter")).front()->isVisible());

    // Trader names, wallet labels and market titles come from outside: nothing reads them as markup.
    for (QQuickItem* item : testing::itemsBelow(page())) {
        if (!item->inherits("QQuickText")) continue;
        // 0 is Qt::PlainText. A Text element left at its default has AutoText, which is 2, and
        // would fail here.
        EXPECT_EQ(item->property("textFormat").toInt(), 0) << text(item).toStdString();
    }
}

TEST_F(BigMoneyScreen, AWindowWithNoLargeTradesShowsItsZeroTile) {
    open();
    AppSettings settings = state().settings();
    settings.whaleMinNotional = 1e12;  // more than any trade of the fixture
    state().setSettings(settings);
    controller().refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().loading(); }, 20000));
    screen->settle();
    QQuickItem* large = nullptr;
    for (QQuickItem* item : testing::itemsBelow(page())) {
        if (item->property("label").toString() == QStringLiteral("Large trades")) large = item;
    }
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->property("value").toString(), QStringLiteral("0"));
    EXPECT_TRUE(large->isVisible());
    // An item squeezed to no width still counts as visible, so the width is checked as well.
    EXPECT_GT(large->width(), 100);
}

TEST_F(BigMoneyScreen, AFollowedLeaderSaysFollowingInsteadOfOfferingFollow) {
    open();
    const auto names = named(QStringLiteral("leaderName"));
    ASSERT_FALSE(names.isEmpty());
    const QVariantMap first = controller().leaderRows().front().toMap();
    controller().follow(first.value("wallet").toString(), first.value("name").toString());
    screen->settle();
    EXPECT_FALSE(named(QStringLiteral("leaderFollow")).front()->isVisible());
    EXPECT_TRUE(named(QStringLiteral("leaderFollowing")).front()->isVisible());
    // Index 1 is the second leader's button, so the fixture must yield at least two leaders.
    EXPECT_TRUE(named(QStringLiteral("leaderFollow"))[1]->isVisible()) << "the others still offer it";
}

TEST_F(BigMoneyScreen, ARowFollowsItsWalletOnceAndTheFieldTakesOnlyAnAddress) {
    open();
    auto rows = named(QStringLiteral("tradeRow"));
    QQuickItem* followable = nullptr;
    for (QQuickItem* row : rows) {
        if (text(row, "chip") == "Follow") {
            followable = row;
            break;
        }
    }
    ASSERT_NE(followable, nullptr);
    const std::size_t before = state().wallets().size();
    screen->click(*followable);
    ASSERT_EQ(state().wallets().size(), before + 1);
    screen->settle();
    EXPECT_EQ(named(QStringLiteral("tradeRow")).size(), rows.size());

    QQuickItem& field = screen->find(QStringLiteral("followField"));
    QQuickItem& follow = screen->find(QStringLiteral("followTyped"));
    field.forceActiveFocus();
    // The address has 42 characters, 0x and 40 hex digits. left(41) drops only the final 9, which
    // the next call types to complete it.
    type(QString::fromStdString(bigMoneyHeron).left(41));
    EXPECT_FALSE(follow.isEnabled()) << "41 characters";
    type(QStringLiteral("9"));
    EXPECT_TRUE(follow.isEnabled());
    screen->click(follow);
    EXPECT_TRUE(text(&field).isEmpty());
    const TrackedWallet& added = state().wallets().back();
    EXPECT_EQ(added.address, bigMoneyHeron);
    // No name was typed, so the label is the address shortened to its first six characters, an
    // ellipsis and its last four.
    EXPECT_EQ(added.label, "0x5668\u20265839");
}

TEST_F(BigMoneyScreen, TheWalletSwitchesAndUnfollowWriteTheStateLists) {
    open();
    controller().follow(QString::fromStdString(bigMoneyHeron), QStringLiteral("heron"));
    screen->settle();
    // One switch after one follow shows that this fixture starts with no followed wallet, so
    // front() below is the wallet just added.
    ASSERT_EQ(named(QStringLiteral("copySwitch")).size(), 1);

    screen->click(*named(QStringLiteral("copySwitch")).front());
    EXPECT_TRUE(state().copyRules().wallets.contains(bigMoneyHeron));
    screen->click(*named(QStringLiteral("paperSwitch")).front());
    EXPECT_TRUE(state().wallets().front().paperCopyEnabled);
    EXPECT_TRUE(named(QStringLiteral("copySwitch")).front()->property("checked").toBool());

    screen->click(*named(QStringLiteral("unfollow")).front());
    screen->settle();
    EXPECT_TRUE(state().wallets().empty());
    EXPECT_TRUE(named(QStringLiteral("copySwitch")).isEmpty());
    EXPECT_TRUE(screen->find(QStringLiteral("noWallets")).isVisible());
    EXPECT_TRUE(state().copyRules().wallets.contains(bigMoneyHeron)) << "the copy list keeps it";
}

TEST_F(BigMoneyScreen, StartingLiveCopyingAsksAndARefusalLeavesItOff) {
    open(QStringLiteral("connected"));
    ASSERT_TRUE(state().tradingConnected());
    CopyRules rules = state().copyRules();
    rules.liveOrders = true;
    rules.wallets = {bigMoneyHeron};
    state().setCopyRules(rules);
    screen->settle();

    QQuickItem& start = screen->find(QStringLiteral("startCopying"));
    EXPECT_EQ(text(&start, "title"), "Start (real orders)");
    screen->show();
    // Taken before the click, as the undimmed picture that the later render is compared with.
    const QImage before = screen->render();
    screen->click(start);
    screen->settle();
    QQuickItem& cancel = inWindow(QStringLiteral("realOrdersCancel"));
    EXPECT_TRUE(cancel.isVisible());
    // The question stands in its own frame over a dimmed page.
    const QObject* confirm = testing::popupNamed(screen->root(), QStringLiteral("realOrdersConfirm"));
    ASSERT_NE(confirm, nullptr);
    const QRectF frame = testing::popupFrame(*confirm);
    EXPECT_TRUE(testing::inside(cancel, frame) && testing::inside(inWindow(QStringLiteral("realOrdersYes")), frame))
        << "the buttons lie inside the frame of " << frame.height() << " pixels";
    // The point lies in the window's top left corner, away from the question's frame, so it
    // samples the page behind.
    EXPECT_TRUE(testing::dimmedAt(before, screen->render(), QPoint(4, 4))) << "the page behind is dimmed";
    EXPECT_TRUE(text(&inWindow(QStringLiteral("realOrdersMessage"))).startsWith("Ondrika will buy up to $10 per trade and $50 per day"));
    screen->click(cancel);
    screen->settle();
    EXPECT_FALSE(state().copyRules().enabled);
    EXPECT_EQ(text(&screen->find(QStringLiteral("copyMode"))), "Off");

    screen->click(start);
    screen->settle();
    screen->click(inWindow(QStringLiteral("realOrdersYes")));
    screen->settle();
    EXPECT_TRUE(state().copyRules().enabled);
    EXPECT_EQ(text(&screen->find(QStringLiteral("copyMode"))), "Live: real orders");
    EXPECT_TRUE(screen->find(QStringLiteral("stopCopying")).isVisible());

    screen->click(screen->find(QStringLiteral("stopCopying")));
    EXPECT_FALSE(state().copyRules().enabled);
    // Stopping clears only the enabled flag; the choice of real orders stays in the rules.
    EXPECT_TRUE(state().copyRules().liveOrders);
}

TEST_F(BigMoneyScreen, APracticeStartGoesAtOnce) {
    open();
    CopyRules rules = state().copyRules();
    rules.wallets = {bigMoneyHeron};
    state().setCopyRules(rules);
    screen->settle();
    QQuickItem& start = screen->find(QStringLiteral("startCopying"));
    EXPECT_EQ(text(&start, "title"), "Start (practice)");
    screen->click(start);
    // Checked straight after the click, without settle(): a practice start takes effect within the
    // click itself, with no question in between.
    EXPECT_TRUE(state().copyRules().enabled);
    EXPECT_EQ(text(&screen->find(QStringLiteral("copyMode"))), "Practice: no real orders");
}

}  // namespace
}  // namespace ondrika
