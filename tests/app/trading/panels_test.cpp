// The buy and sell panels in the window's frame, driven by real keys and clicks over a fixture's
// state: Escape closes in any phase, Return acts only while the default button may, and a Return
// that reaches both the field and the default button sells once.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>

#include <functional>
#include <memory>

#include "app/presenters/trading/buy_panel.h"
#include "app/shell/shell_module.h"
#include "app/support/event_loop_wait.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "core/trading/paper_ledger.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;

const QUrl tradingRoot(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml"));

// GoogleTest builds a new object for each test, so every test starts from its own busy fixture and
// no trade carries over to the next one.
class TradingPanels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    std::unique_ptr<LoadedScreen> load() {
        // The window gets a pointer to the fixture's shell, so the fixture has to outlive it. It
        // does: each test keeps the screen in a local, which goes before the fixture member.
        auto screen = std::make_unique<LoadedScreen>(
            tradingRoot, QSize(1280, 1180), QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
        screen->show();
        screen->settle();
        return screen;
    }
    // Lets the panel's first book read land.
    static void waitFor(const std::function<bool()>& done) {
        // Gives up after 20 seconds without failing the test, so a caller that depends on the
        // condition has to assert it afterwards, as the sell test does with its button.
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 20000) testing::awaitEvents();
    }
    AppState& state() { return fixture.state(); }
    // Needs at least one report in the fixture, and returns a reference to that report's market
    // rather than a copy.
    const Market& newestMarket() { return state().reports().front().market; }

    FixtureState fixture{QStringLiteral("busy")};
};

TEST_F(TradingPanels, escapeClosesTheBuyPanelOnTheFormAndOnTheResult) {
    state().openBuy(newestMarket(), 0);
    auto screen = load();
    screen->key(Qt::Key_Escape);
    screen->settle();
    EXPECT_FALSE(state().buying()) << "closed from the form";

    // Opened again in the window that is already loaded, so this also covers a panel that appears
    // after the first one was closed.
    state().openBuy(newestMarket(), 0);
    screen->settle();
    QQuickItem& buy = screen->find(QStringLiteral("buyButton"));
    ASSERT_TRUE(buy.isEnabled());
    screen->click(buy);
    screen->settle();
    ASSERT_TRUE(screen->find(QStringLiteral("buyResult")).isVisible());
    // One position shows that the click really bought, so the Escape below closes a result and not
    // a form that merely changed its look.
    EXPECT_EQ(state().ledger().positions.size(), 1u);
    screen->key(Qt::Key_Escape);
    screen->settle();
    EXPECT_FALSE(state().buying()) << "closed from the result";
}

TEST_F(TradingPanels, returnBuysOnlyWhileBuyIsEnabledAndThenChoosesDone) {
    state().openBuy(newestMarket(), 0);
    auto screen = load();
    QQuickItem& field = screen->find(QStringLiteral("amountField"));
    ASSERT_TRUE(field.hasActiveFocus()) << "the amount field has the keys";
    // Setting the text from code does not emit textEdited, which Qt keeps for edits by the user.
    // The signal is therefore invoked by hand, so that handlers of typing run as well.
    field.setProperty("text", QString());
    QMetaObject::invokeMethod(&field, "textEdited");
    screen->settle();
    EXPECT_FALSE(screen->find(QStringLiteral("buyButton")).isEnabled());
    screen->key(Qt::Key_Return);
    screen->settle();
    EXPECT_TRUE(state().ledger().positions.empty()) << "no amount, no buy";

    screen->click(screen->find(QStringLiteral("preset1")));  // $25
    screen->settle();
    screen->key(Qt::Key_Return);
    screen->settle();
    // The ledger was empty a moment ago, so a size of 1 means that this Return bought exactly
    // once; a key handled by two receivers would leave 2.
    ASSERT_EQ(state().ledger().positions.size(), 1u) << "one Return, one buy";
    EXPECT_TRUE(screen->find(QStringLiteral("buyResult")).isVisible());
    // The amount field went with the form: the keys go on from the result's first button.
    EXPECT_EQ(screen->window().activeFocusItem(), &screen->find(QStringLiteral("viewPortfolioButton")));
    // The focus is on the portfolio button, yet Return must still act as the default button and
    // close the panel.
    screen->key(Qt::Key_Return);
    screen->settle();
    EXPECT_FALSE(state().buying()) << "Return is Done on a filled result";
}

// A side chosen from the keyboard keeps the keyboard, also once its live price arrives: the side
// options are brought up to date, not made again (a new option would not hold the focus).
TEST_F(TradingPanels, aSideChosenFromTheKeyboardKeepsTheKeyboardAsItsPriceArrives) {
    state().openBuy(newestMarket(), 0);
    auto screen = load();
    auto* panel = qobject_cast<BuyPanel*>(screen->find(QStringLiteral("buyPanelView")).property("panel").value<QObject*>());
    ASSERT_NE(panel, nullptr);
    // The first read has to land before the side changes, or the later wait could end on that read
    // instead of the one for the chosen side.
    waitFor([&] { return !panel->reading(); });
    // A QPointer turns null when its item is destroyed, so an option that was made again fails the
    // checks below instead of leaving a dangling pointer.
    const QPointer<QQuickItem> noSide = &screen->find(QStringLiteral("side1"));
    noSide->forceActiveFocus(Qt::TabFocusReason);
    screen->key(Qt::Key_Space);
    ASSERT_TRUE(noSide) << "the option pressed was made again";
    waitFor([&] { return !panel->reading(); });
    screen->settle();
    ASSERT_TRUE(noSide) << "the option was made again as the panel changed";
    EXPECT_TRUE(noSide->property("selected").toBool());
    // Being selected is not enough: a replaced or refreshed option could show as chosen while the
    // keyboard had gone elsewhere.
    EXPECT_EQ(screen->window().activeFocusItem(), noSide.data());
}

// An amount Buy cannot take turns Buy off and says why under the field; a number brings it back.
TEST_F(TradingPanels, anAmountThatIsNoNumberOrBelowZeroSaysWhyBuyIsOffUnderTheField) {
    struct Case {
        const char* text;
        const char* hint;
    };
    // The last case puts a dollar sign before the minus: it must still count as a negative amount,
    // not as text that is no number.
    const Case cases[] = {
        {"ten", "Type the amount as a number, such as 25."},
        {"-5", "The amount can't be below zero."},
        {"$-5", "The amount can't be below zero."},
    };
    state().openBuy(newestMarket(), 0);
    auto screen = load();
    QQuickItem& field = screen->find(QStringLiteral("amountField"));
    // The hint is found while still hidden. These three references serve every case, so the panel
    // has to keep the same items while the amount changes.
    QQuickItem& hint = screen->find(QStringLiteral("amountHint"));
    QQuickItem& buy = screen->find(QStringLiteral("buyButton"));
    EXPECT_FALSE(hint.isVisible()) << "the starting amount is a number";
    // Replaces the whole text at once instead of pressing keys, then emits textEdited as typing
    // would.
    const auto type = [&](const char* text) {
        field.setProperty("text", QString::fromUtf8(text));
        QMetaObject::invokeMethod(&field, "textEdited");
        screen->settle();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        type(c.text);
        EXPECT_FALSE(buy.isEnabled());
        ASSERT_TRUE(hint.isVisible());
        EXPECT_EQ(hint.property("text").toString(), QString::fromUtf8(c.hint));
        // Compares the top of the hint with the bottom edge of the field, both in scene
        // coordinates, so the two items may have different parents.
        EXPECT_GT(hint.mapToScene(QPointF(0, 0)).y(), field.mapToScene(QPointF(0, field.height())).y()) << "under the field";
        // A valid amount ends each round, so the next case starts with Buy on and the hint hidden
        // and cannot pass on what the last one left.
        type("25");
        EXPECT_FALSE(hint.isVisible());
        EXPECT_TRUE(buy.isEnabled());
    }
}

TEST_F(TradingPanels, connectingTheAccountOpensTheTradingSettings) {
    state().openBuy(newestMarket(), 0);
    auto screen = load();
    // Switches to real money through the panel's property, not through a control in the view, so
    // this test does not cover the switch itself.
    screen->find(QStringLiteral("buyPanelView")).property("panel").value<QObject*>()->setProperty("real", true);
    screen->settle();
    QQuickItem& connect = screen->find(QStringLiteral("connectAccount"));
    ASSERT_TRUE(connect.isVisible()) << "real money, and the busy folder has no account";
    // The signal is named as text and looked up at run time, so its name and int argument must
    // match the root's declaration. The spy has to exist before the click, or it would miss the
    // emission.
    QSignalSpy asked(&screen->root(), SIGNAL(settingsRequested(int)));
    screen->click(connect);
    screen->settle();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.front().front().toInt(), 2) << "the Trading tab";
}

TEST_F(TradingPanels, aReturnInTheSharesFieldSellsOnce) {
    const Market& market = newestMarket();
    PaperLedger ledger = state().ledger();
    PaperPosition held;
    held.id = "held-1";
    held.marketID = market.venueID;
    held.marketTitle = market.question;
    held.outcomeName = market.outcomes.at(0).name;
    held.tokenID = market.outcomes.at(0).tokenID;
    held.shares = 10;
    held.entryPrice = 0.4;
    // Ten shares at 0.40 are added to a copy of the ledger, which then replaces the state's own
    // before the sell opens on the same token.
    ledger.positions.push_back(held);
    state().setLedger(std::move(ledger));
    state().openSell(*held.tokenID, market.question, held.outcomeName, std::nullopt, true);
    auto screen = load();
    QQuickItem& sell = screen->find(QStringLiteral("sellButton"));
    // Sell starts working only after the panel's reads have come in; a Return pressed earlier
    // would sell nothing.
    waitFor([&] { return sell.isEnabled(); });
    ASSERT_TRUE(sell.isEnabled()) << "the bid has come and the fee is settled";
    ASSERT_TRUE(screen->find(QStringLiteral("amountField")).hasActiveFocus());
    int sales = 0;
    // Connected after the ledger was seeded, so setting up the position is not counted and the
    // count covers just what Return does.
    QObject::connect(&state(), &AppState::ledgerChanged, [&] { ++sales; });
    screen->key(Qt::Key_Return);
    screen->settle();
    EXPECT_EQ(sales, 1);
    // Shares are floating-point numbers, so the ten sold are checked to leave nearly zero rather
    // than exactly zero.
    EXPECT_NEAR(state().ledger().held(*held.tokenID), 0, 1e-9);
    EXPECT_TRUE(screen->find(QStringLiteral("sellResult")).isVisible());
    QQuickItem* const focused = screen->window().activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName().toStdString(), "resultButton") << "the keys go on from the result's Done";
    // Closes with the pointer this time; the sell must be gone from the state, not merely hidden
    // in the view.
    screen->click(screen->find(QStringLiteral("closeButton")));
    screen->settle();
    EXPECT_FALSE(state().selling());
}

}  // namespace
}  // namespace ondrika
