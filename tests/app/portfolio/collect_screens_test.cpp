// The collect-winnings panel in the frame and the winnings card, as QML over a real state on the
// connected fixture, with the fake world's chain: the same set-ups `make screens` draws.
#include <QtCore/QCoreApplication>
#include <QtQuick/QQuickItem>

#include <memory>
#include <string>

#include "registered_screen_test.h"

namespace ondrika {
namespace {

using testing::LoadedScreen;

// Collects the texts in the order the items are found and skips hidden ones, so a comparison with
// a full list also proves that nothing else is on view.
QStringList textsOf(const QQuickItem& root, const QString& name) {
    QStringList texts;
    for (QQuickItem* item : testing::itemsNamed(root, name)) {
        if (item->isVisible()) texts.append(item->property("text").toString());
    }
    return texts;
}

class CollectScreens : public testing::RegisteredScreenTest {
protected:
    // Hands out the object behind the panel, so that tests can follow its phase directly instead
    // of inferring it from texts. The panel has to be on the screen already.
    QObject& controller(const LoadedScreen& screen) const {
        return *screen.find(QStringLiteral("collectPanel")).property("controller").value<QObject*>();
    }
};

TEST_F(CollectScreens, ThePlanShowsEachMarketTheTotalAndTheRouteAndEscapeCloses) {
    const auto screen = open(QStringLiteral("connected/collect-plan"));
    QObject& panel = controller(*screen);
    // The texts below depend on a finished plan, so another phase ends the test here.
    ASSERT_EQ(panel.property("phase").toString(), "ready");
    EXPECT_EQ(textsOf(screen->root(), QStringLiteral("collectItem")),
              (QStringList{"Collect $1,234.50 from 'Will it rain in London tomorrow?' into your Polymarket balance",
                           "Collect $40.00 from 'Will it snow in Oslo on Friday?' into your Polymarket balance"}));
    EXPECT_TRUE(screen->find(QStringLiteral("collectTotal")).isVisible());
    QQuickItem& button = screen->find(QStringLiteral("collectButton"));
    // The button carries the sum of the two items: 1,234.50 + 40.00 = 1,274.50.
    EXPECT_EQ(button.property("text").toString(), "Collect $1,274.50");
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(screen->find(QStringLiteral("collectCalls")).isVisible()) << "Details start closed";
    screen->click(screen->find(QStringLiteral("collectDetails")));
    EXPECT_TRUE(screen->find(QStringLiteral("collectCalls")).isVisible());

    screen->show();
    // Key presses go to the item with active focus, so the panel needs it before Escape can reach
    // it.
    screen->find(QStringLiteral("collectPanel")).forceActiveFocus();
    screen->key(Qt::Key_Escape);
    // Checked in the state rather than on the panel, because hiding the panel alone would leave
    // the collection open.
    EXPECT_FALSE(state().collecting());
}

TEST_F(CollectScreens, WhileSendingNothingClosesItAndItEndsWithTheLinkedTransaction) {
    const auto screen = open(QStringLiteral("connected/collect-done"), false);
    QObject& panel = controller(*screen);
    // Sending starts from a finished plan, so the click has to wait for it.
    testing::waitUntil([&] { return panel.property("phase").toString() == "ready"; }, "the plan");
    screen->show();
    screen->find(QStringLiteral("collectPanel")).forceActiveFocus();
    // The transaction reaches the chain and waits there until the test has looked at the panel
    // while sending: a fast machine would otherwise end the collection first.
    const auto sending = std::make_shared<testing::RequestHold>([](const testing::RecordedRequest& request) {
        // Matches the JSON-RPC method name in the body, so only the submission of the transaction
        // is kept back and other calls to the node go through.
        return request.body.find("eth_sendRawTransaction") != std::string::npos;
    });
    // The hold must be in place before the click, or the transaction could slip past it.
    fixture->world().chain().node().server().addHold(sending);
    screen->click(screen->find(QStringLiteral("collectButton")));
    // Once a request is kept the phase cannot move on, which makes the checks up to the release
    // independent of timing.
    testing::waitUntil([&] { return sending->kept() > 0; }, "the transaction sent");
    ASSERT_EQ(panel.property("phase").toString(), "sending");
    EXPECT_EQ(screen->find(QStringLiteral("collectButton")).property("text").toString(), "Collecting…");
    EXPECT_FALSE(screen->find(QStringLiteral("collectClose")).isEnabled());
    screen->key(Qt::Key_Escape);
    EXPECT_TRUE(state().collecting()) << "Escape does nothing while sending";

    sending->release();
    // Waits for the end of sending, not for success, so a failed collection shows its phase in the
    // assertion below instead of running into a timeout.
    testing::waitUntil([&] { return panel.property("phase").toString() != "sending"; }, "the collection");
    screen->settle();
    ASSERT_EQ(panel.property("phase").toString(), "done");
    EXPECT_EQ(screen->find(QStringLiteral("collectedText")).property("text").toString(), "Collected $1,234.50");
    EXPECT_TRUE(screen->find(QStringLiteral("collectExplorer")).isVisible());
    // The ellipsis shows that the hash is displayed shortened.
    EXPECT_TRUE(screen->find(QStringLiteral("collectHash")).property("text").toString().contains(QStringLiteral("…")));
    screen->click(screen->find(QStringLiteral("collectDoneButton")));
    EXPECT_FALSE(state().collecting());
}

TEST_F(CollectScreens, TheCardListsTheWinningsAndOpensThePanelForOneOrAll) {
    const auto screen = open(QStringLiteral("connected/winnings-card"));
    const auto rows = testing::itemsNamed(screen->root(), QStringLiteral("winningsRow"));
    // The rows are indexed below, so a different number has to stop the test.
    ASSERT_EQ(rows.size(), 2);
    // Each winning share pays $1, so 1,234.50 shares make the $1,234.50 of the next check.
    EXPECT_EQ(rows[0]->property("subtitle").toString(), "Won · Yes · 1,234.50 shares at $1");
    EXPECT_EQ(rows[0]->property("value").toString(), "$1,234.50");
    QQuickItem& all = screen->find(QStringLiteral("collectAll"));
    EXPECT_TRUE(all.isVisible());
    EXPECT_EQ(all.property("title").toString(), "Collect all $1,274.50");

    // The button is looked up inside the second row, so the panel must open for that one market
    // alone.
    screen->click(*testing::itemsNamed(*rows[1], QStringLiteral("rowButton")).front());
    ASSERT_TRUE(state().collecting());
    EXPECT_EQ(state().collecting()->size(), 1u);
    // Closed first, so that the next check sees a collection opened by the click on the other
    // button.
    state().closeCollect();
    screen->click(all);
    ASSERT_TRUE(state().collecting());
    EXPECT_EQ(state().collecting()->size(), 2u);

    // Emptying the winnings in the running state, not at the start, shows that the card follows
    // later changes.
    state().setWinnings({});
    screen->settle();
    EXPECT_FALSE(screen->root().isVisible()) << "absent, not an empty card";
}

}  // namespace
}  // namespace ondrika
