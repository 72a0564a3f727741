// The Portfolio and Track record pages in the frame, as QML over a real state on the fixture data
// folders and the fake world.
#include <QtQuick/QQuickItem>

#include "registered_screen_test.h"

namespace ondrika {
namespace {

using PageScreens = testing::RegisteredScreenTest;

TEST_F(PageScreens, AFreshPortfolioShowsTheEmptyStateAndNoStartOver) {
    const auto screen = open(QStringLiteral("fresh/portfolio"));
    EXPECT_TRUE(screen->find(QStringLiteral("portfolioEmpty")).isVisible());
    EXPECT_FALSE(screen->find(QStringLiteral("startOver")).isVisible());
    EXPECT_FALSE(screen->find(QStringLiteral("practicePositions")).isVisible());
}

TEST_F(PageScreens, AFreshPortfolioKeepsItsThreeTilesAndSaysWhyTheHitRateHasNoFigure) {
    const auto screen = open(QStringLiteral("fresh/portfolio"));
    const auto tiles = testing::itemsNamed(screen->root(), QStringLiteral("portfolioTile"));
    ASSERT_EQ(tiles.size(), 3);
    for (const QQuickItem* tile : tiles) {
        SCOPED_TRACE(tile->property("label").toString().toStdString());
        EXPECT_TRUE(tile->isVisible());
        EXPECT_GT(tile->width(), 100);
    }
    EXPECT_EQ(tiles[2]->property("label").toString(), QStringLiteral("Hit rate"));
    EXPECT_EQ(tiles[2]->property("value").toString(), QStringLiteral("\u2013"));
    EXPECT_EQ(tiles[2]->property("caption").toString(), QStringLiteral("Shown once a position settles"));
}

TEST_F(PageScreens, ABusyPortfolioListsItsPositionsLazilyAndStartsOver) {
    const auto screen = open(QStringLiteral("busy/portfolio"));
    QQuickItem& list = screen->find(QStringLiteral("practiceList"));
    ASSERT_TRUE(list.isVisible());
    const int built = testing::itemsNamed(list, QStringLiteral("practiceRow")).size();
    EXPECT_GT(built, 0);
    EXPECT_LT(built, static_cast<int>(fixture->state().ledger().positions.size())) << "only the rows in view";
    screen->click(screen->find(QStringLiteral("startOver")));
    screen->settle();
    EXPECT_TRUE(fixture->state().ledger().positions.empty());
    EXPECT_TRUE(screen->find(QStringLiteral("portfolioEmpty")).isVisible());
}

TEST_F(PageScreens, TheWatchedWalletShowsItsRowsUnderTheWinnings) {
    const auto screen = open(QStringLiteral("connected/portfolio-wallet"));
    EXPECT_FALSE(testing::itemsNamed(screen->root(), QStringLiteral("walletRow")).isEmpty());
    EXPECT_FALSE(testing::itemsNamed(screen->root(), QStringLiteral("winningsRow")).isEmpty());
}

TEST_F(PageScreens, TheTrackRecordShowsItsResultListAndProgress) {
    const auto screen = open(QStringLiteral("busy/trackrecord"));
    EXPECT_TRUE(screen->find(QStringLiteral("checkProgress")).isVisible());
    EXPECT_TRUE(screen->find(QStringLiteral("checkResult")).isVisible());
    EXPECT_FALSE(screen->find(QStringLiteral("runCheck")).isEnabled());
    EXPECT_EQ(testing::itemsNamed(screen->root(), QStringLiteral("gradedRow")).size(), 20);
    EXPECT_EQ(testing::itemsNamed(screen->root(), QStringLiteral("signalRow")).size(), 4);
}

}  // namespace
}  // namespace ondrika
