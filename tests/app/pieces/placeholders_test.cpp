// The loading placeholders: the skeletons' shapes and the one shimmer band they share.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtQuick/QQuickItem>

#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

using testing::LoadedScreen;

// Draws the loading skeletons and checks their measurements, their stillness when motion is
// reduced, and the shimmer band that crosses them. The animation is moved on with screen.step(),
// and the results are read from item geometry or from rendered pixels. Band positions are compared
// in window coordinates, because neighbouring ghosts must show parts of one band.
TEST(Placeholders, theExploreSkeletonShows3TilesAnd6CardsWithColumnsNeverUnder288) {
    for (const int width : {600, 900, 1100, 1600}) {
        SCOPED_TRACE(width);
        LoadedScreen screen(QByteArray("Item { ExploreSkeleton { width: parent.width } }"), {width, 1400});
        EXPECT_EQ(testing::itemsNamed(screen.root(), "headlineTile").size(), 3);
        const auto cards = testing::itemsNamed(screen.root(), "card");
        ASSERT_EQ(cards.size(), 6);
        // Three columns share the width less two gaps of 16: at 1100 that is (1100 - 32) / 3 =
        // 356. Under 896 the minimum takes over, so at 600 each column is 288 and not 189.
        const double column = std::max(288.0, (width - 32.0) / 3);
        for (const auto* card : cards) {
            EXPECT_DOUBLE_EQ(card->width(), column);
            EXPECT_DOUBLE_EQ(card->height(), 372);
        }
        EXPECT_DOUBLE_EQ(cards[1]->x() - cards[0]->x(), column + 16);
        EXPECT_DOUBLE_EQ(cards[3]->y() - cards[0]->y(), 372 + 16) << "two rows of three";
        // The grid is centred on the skeleton, however narrow.
        const double left = cards[0]->mapToItem(&screen.root(), {0, 0}).x();
        const double right = cards[2]->mapToItem(&screen.root(), {cards[2]->width(), 0}).x();
        // This also holds when the grid is wider than the skeleton: at 600 the cards and gaps take
        // 896, so left is -148, right is 748, and 600 - 748 is -148 again.
        EXPECT_DOUBLE_EQ(left, width - right);
    }
}

TEST(Placeholders, withReduceMotionEveryGhostIsAFlatBlock) {
    const QByteArray pieces[] = {"AnswerSkeleton { width: 800 }", "Item { ExploreSkeleton { width: 1000 } }",
                                 "PaperRowGhost { width: 600 }", "Ghost { ghostWidth: 200; ghostHeight: 20 }"};
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.toStdString());
        LoadedScreen screen(piece, {1000, 1400});
        // The setting changes after the piece has loaded, so the piece has to obey a change and
        // not just the value it started with.
        screen.singleton("Motion").setProperty("reduceMotion", true);
        screen.settle();
        for (const auto* band : testing::itemsNamed(screen.root(), "band")) EXPECT_FALSE(band->isVisible());
        const QImage before = screen.render();
        screen.step(std::chrono::milliseconds(500));
        EXPECT_EQ(screen.render(), before) << "nothing moves";
        screen.singleton("Motion").setProperty("reduceMotion", false);
    }
}

TEST(Placeholders, twoGhostsSideBySideShowOneContinuousBand) {
    LoadedScreen screen(QByteArray(R"(
Row {
    y: 10
    Ghost { objectName: "left"; ghostWidth: 300; ghostHeight: 20; radius: 0 }
    Ghost { objectName: "right"; ghostWidth: 300; ghostHeight: 20; radius: 0 }
})"),
                        {600, 40});
    // Step until the band straddles the seam between the two ghosts.
    const auto bandX = [&](const char* name) {
        // The sweep is taken by its place, second among the items below the ghost, so a change to
        // the ghost's inner order breaks this. Adding its scene x turns the ghost's own bandX into
        // a window coordinate.
        auto* sweep = testing::itemsBelow(screen.find(name)).at(1);
        return sweep->property("bandX").toDouble() + sweep->mapToScene({0, 0}).x();
    };
    bool straddled = false;
    for (int frame = 0; frame < 200 && !straddled; ++frame) {
        screen.step(std::chrono::milliseconds(16));
        const double x = bandX("left");
        // The seam is at 300 and the band reaches 380 to the right of x, so at x = 0 it covers 0
        // to 380 and straddles the seam. The search gives up after 200 frames, or 3.2 seconds.
        straddled = x < 300 && x + 380 > 300;
    }
    ASSERT_TRUE(straddled);
    EXPECT_DOUBLE_EQ(bandX("left"), bandX("right")) << "one band in window coordinates";
    const QImage image = screen.render();
    const QColor beforeSeam(image.pixel(299, 20));
    const QColor afterSeam(image.pixel(300, 20));
    // A difference of 2 leaves room for the band's own gradient between neighbouring pixels.
    EXPECT_LE(std::abs(beforeSeam.red() - afterSeam.red()), 2) << "no step in brightness at the seam";
}

TEST(Placeholders, aGhostWithoutAWidthFillsItsRowAndOneWithAWidthKeepsIt) {
    for (const int width : {300, 700}) {
        SCOPED_TRACE(width);
        LoadedScreen screen(QByteArray(R"(
Item {
    ColumnLayout {
        width: parent.width
        Ghost { objectName: "fill"; ghostHeight: 12 }
        Ghost { objectName: "fixed"; ghostWidth: 140; ghostHeight: 12 }
    }
})"),
                            {width, 60});
        // The ghost with no width must follow the layout at both window widths, so a fixed default
        // could not pass.
        EXPECT_DOUBLE_EQ(screen.find("fill").width(), width);
        EXPECT_DOUBLE_EQ(screen.find("fixed").width(), 140);
    }
}

}  // namespace
}  // namespace ondrika
