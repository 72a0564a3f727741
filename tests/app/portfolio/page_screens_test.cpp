// The Portfolio and Track record pages in the frame, as QML over a real state on the fixture data
// folders and the fake world.
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <stdexcept>
#include <string>

#include "registered_screen_test.h"

namespace ondrika {
namespace {

using PageScreens = testing::RegisteredScreenTest;

// With no positions, the list and the button for starting over have nothing to work on, so the
// empty state takes their place.
TEST_F(PageScreens, AFreshPortfolioShowsTheEmptyStateAndNoStartOver) {
    const auto screen = open(QStringLiteral("fresh/portfolio"));
    EXPECT_TRUE(screen->find(QStringLiteral("portfolioEmpty")).isVisible());
    EXPECT_FALSE(screen->find(QStringLiteral("startOver")).isVisible());
    EXPECT_FALSE(screen->find(QStringLiteral("practicePositions")).isVisible());
}

TEST_F(PageScreens, AFreshPortfolioKeepsItsThreeTilesAndSaysWhyTheHitRateHasNoFigure) {
    const auto screen = open(QStringLiteral("fresh/portfolio"));
    const auto tiles = testing::itemsNamed(screen->root(), QStringLiteral("portfolioTile"));
    // Stops on another count, because the third tile is read by index below.
    ASSERT_EQ(tiles.size(), 3);
    for (const QQuickItem* tile : tiles) {
        SCOPED_TRACE(tile->property("label").toString().toStdString());
        EXPECT_TRUE(tile->isVisible());
        // Visibility alone would not notice a tile squeezed to a sliver by the layout.
        EXPECT_GT(tile->width(), 100);
    }
    EXPECT_EQ(tiles[2]->property("label").toString(), QStringLiteral("Hit rate"));
    // This is an en dash. The em dash is another matter: the tile tests count it as a filler that
    // hides a TicketTile.
    EXPECT_EQ(tiles[2]->property("value").toString(), QStringLiteral("\u2013"));
    EXPECT_EQ(tiles[2]->property("caption").toString(), QStringLiteral("Shown once a position settles"));
}

TEST_F(PageScreens, ABusyPortfolioListsItsPositionsLazilyAndStartsOver) {
    const auto screen = open(QStringLiteral("busy/portfolio"));
    QQuickItem& list = screen->find(QStringLiteral("practiceList"));
    ASSERT_TRUE(list.isVisible());
    // Counts the rows that exist as items. The list creates rows as they are needed, so this
    // number depends on its height and is only bounded, not fixed.
    const int built = testing::itemsNamed(list, QStringLiteral("practiceRow")).size();
    EXPECT_GT(built, 0);
    // Building a row for every position would make the two numbers equal and fail here. It has to
    // be checked before starting over, which empties the ledger.
    EXPECT_LT(built, static_cast<int>(fixture->state().ledger().positions.size())) << "only the rows in view";
    screen->click(screen->find(QStringLiteral("startOver")));
    screen->settle();
    // The ledger is checked as well as the page, so that a page which merely hid its rows would
    // not pass.
    EXPECT_TRUE(fixture->state().ledger().positions.empty());
    EXPECT_TRUE(screen->find(QStringLiteral("portfolioEmpty")).isVisible());
}

TEST_F(PageScreens, APositionsListLongerThanItsBoxShowsItsScrollBar) {
    const auto screen = open(QStringLiteral("busy/portfolio"));
    QQuickItem& list = screen->find(QStringLiteral("practiceList"));
    // Without overflow there would be no reason for a scroll bar, and the checks below would say
    // nothing.
    ASSERT_GT(list.property("contentHeight").toReal(), list.height()) << "the busy ledger overflows the box";
    QQuickItem& bar = screen->find(QStringLiteral("practiceScrollBar"));
    EXPECT_TRUE(bar.isVisible());
    // The size is the visible share of the content: a box of 400 over 800 of rows gives 0.5, and 1
    // means that everything fits.
    EXPECT_LT(bar.property("size").toReal(), 1);
    // The handle is what the user sees. A scroll bar can count as visible while its handle is
    // fully transparent, so the handle's opacity is checked separately.
    const auto* handle = bar.property("contentItem").value<QQuickItem*>();
    ASSERT_NE(handle, nullptr);
    EXPECT_GT(handle->opacity(), 0) << "shown before the list is scrolled or hovered";
    EXPECT_GT(bar.width(), 0);
    EXPECT_GT(handle->height(), 0);
}

TEST_F(PageScreens, TheWatchedWalletShowsItsRowsUnderTheWinnings) {
    const auto screen = open(QStringLiteral("connected/portfolio-wallet"));
    // Asks only that rows of both kinds exist, so the test does not depend on how many the fixture
    // holds.
    EXPECT_FALSE(testing::itemsNamed(screen->root(), QStringLiteral("walletRow")).isEmpty());
    EXPECT_FALSE(testing::itemsNamed(screen->root(), QStringLiteral("winningsRow")).isEmpty());
}

TEST_F(PageScreens, TheTrackRecordShowsItsResultListAndProgress) {
    const auto screen = open(QStringLiteral("busy/trackrecord"));
    EXPECT_TRUE(screen->find(QStringLiteral("checkProgress")).isVisible());
    EXPECT_TRUE(screen->find(QStringLiteral("checkResult")).isVisible());
    // The button is off while progress is on show, so a second run cannot be started from the
    // page.
    EXPECT_FALSE(screen->find(QStringLiteral("runCheck")).isEnabled());
    // This count and the next follow from the busy fixture and the page together; a change to
    // either may need new numbers.
    EXPECT_EQ(testing::itemsNamed(screen->root(), QStringLiteral("gradedRow")).size(), 20);
    EXPECT_EQ(testing::itemsNamed(screen->root(), QStringLiteral("signalRow")).size(), 4);
}

// A page taller than its window has a scroll bar along its right edge, as tall as the page.
TEST_F(PageScreens, APageTallerThanItsWindowHasItsScrollBar) {
    const auto screen = open(QStringLiteral("busy/trackrecord"));
    screen->window().resize(1280, 800);
    // Resizing a QQuickWindow does not resize the items placed in it, so the root gets the new
    // height separately.
    screen->root().setHeight(800);
    screen->settle();
    // The bar is found by its class name, which needs no private Qt header. If several match, the
    // last one is kept.
    QQuickItem* bar = nullptr;
    for (QQuickItem* item : testing::itemsBelow(screen->root()))
        if (item->inherits("QQuickScrollBar")) bar = item;
    ASSERT_NE(bar, nullptr);
    // Confirms that 800 is too low for the page, without which the bar's measurements would prove
    // little.
    ASSERT_LT(bar->property("size").toReal(), 1) << "the page overflows";
    EXPECT_GT(bar->width(), 0);
    EXPECT_DOUBLE_EQ(bar->height(), bar->parentItem()->height()) << "the page's whole height";
}

// The graded list reads as a table: each row has room above and below its text, the prices end on
// one line and the results start on one, and the summary stands apart from the first row.
TEST_F(PageScreens, TheGradedRowsAreSpacedAndTheirColumnsAligned) {
    const auto screen = open(QStringLiteral("busy/trackrecord"));
    const auto rows = testing::itemsNamed(screen->root(), QStringLiteral("gradedRow"));
    ASSERT_GE(rows.size(), 2);
    // Rows, cells and the summary have different parents, so their positions can only be compared
    // in the scene.
    const auto sceneRect = [](const QQuickItem& item) { return item.mapRectToScene(QRectF(0, 0, item.width(), item.height())); };
    // Finds the one cell of that name in a row. It throws because the ASSERT macros cannot be used
    // in a function that returns a value; the exception fails the test just the same.
    const auto only = [&](const QQuickItem& row, const char* name) -> QQuickItem& {
        const auto found = testing::itemsNamed(row, QString::fromLatin1(name));
        if (found.size() != 1) throw std::runtime_error(std::string("no single ") + name);
        return *found.front();
    };
    // The first row's cells are the reference for the columns; all rows are measured against them.
    const QRectF firstPrice = sceneRect(only(*rows.front(), "gradedPrice"));
    const QRectF firstResult = sceneRect(only(*rows.front(), "gradedResult"));
    const QRectF summary = sceneRect(screen->find(QStringLiteral("gradedSummary")));
    EXPECT_GE(sceneRect(*rows.front()).top() - summary.bottom(), 8) << "the summary stands apart";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const QRectF row = sceneRect(*rows[i]);
        const QRectF question = sceneRect(only(*rows[i], "gradedQuestion"));
        // The 8 is the room above and below taken together: a question 20 high needs a row of at
        // least 28.
        EXPECT_GE(row.height() - question.height(), 8) << "room around the text";
        if (i > 0) {
            // Rows may touch, since an equal top and bottom passes.
            EXPECT_GE(row.top(), sceneRect(*rows[i - 1]).bottom()) << "rows do not overlap";
        }
        // Prices are aligned by their right edge and results by their left. The half pixel allows
        // for rounding in the layout.
        EXPECT_NEAR(sceneRect(only(*rows[i], "gradedPrice")).right(), firstPrice.right(), 0.5);
        EXPECT_NEAR(sceneRect(only(*rows[i], "gradedResult")).left(), firstResult.left(), 0.5);
    }
}

// Each paragraph of the Portfolio (a wrapped sentence: the page's subtitle, a panel's explanation, a
// tile's caption) stands at least a row's gap above the first thing under it, as on Track record.
TEST_F(PageScreens, ThePortfoliosParagraphsStandApartFromTheRowsBelowThem) {
    const auto screen = open(QStringLiteral("busy/portfolio"));
    // Taken from the design's own spacing, so the test keeps up when that value changes.
    const double gap = screen->singleton("Spacing").property("row").toDouble();
    // A property that cannot be read converts to 0, and with a gap of 0 the check below would
    // accept paragraphs that touch their neighbours.
    ASSERT_GT(gap, 0);
    const auto sceneRect = [](const QQuickItem& item) { return item.mapRectToScene(QRectF(0, 0, item.width(), item.height())); };
    // Leaves out items that take part in the layout but draw nothing, such as empty or fully
    // transparent ones, which would otherwise count as neighbours.
    const auto shown = [](const QQuickItem& item) {
        return item.isVisible() && item.opacity() > 0 && item.width() > 0 && item.height() > 0;
    };
    const QList<QQuickItem*> items = testing::itemsBelow(screen->root());
    int paragraphs = 0;
    for (const QQuickItem* paragraph : items) {
        // A wrapMode of 0 is Text.NoWrap, so single-line labels are passed over and only texts
        // that may wrap count as paragraphs.
        if (!paragraph->inherits("QQuickText") || !shown(*paragraph) || paragraph->property("wrapMode").toInt() == 0) continue;
        const QRectF text = sceneRect(*paragraph);
        const QString said = paragraph->property("text").toString();
        SCOPED_TRACE(said.left(40).toStdString());
        ++paragraphs;
        // The nearest item that starts lower down and shares some of the paragraph's width.
        const QQuickItem* next = nullptr;
        for (const QQuickItem* item : items) {
            // An item around the paragraph or inside it is no neighbour. The paragraph itself
            // needs no test here, as it does not start below its own top.
            if (!shown(*item) || item->isAncestorOf(paragraph) || paragraph->isAncestorOf(item)) continue;
            const QRectF below = sceneRect(*item);
            // Compares with the paragraph's top, not its bottom, so an overlapping item is caught
            // too: for a text from 100 to 140, an item at 120 counts, and its distance of -20
            // fails the check.
            if (below.top() <= text.top() + 0.5 || below.left() >= text.right() || below.right() <= text.left()) continue;
            if (!next || below.top() < sceneRect(*next).top()) next = item;
        }
        // A paragraph at the bottom of the page has nothing to keep away from, though it is still
        // counted.
        if (!next) continue;
        EXPECT_GE(sceneRect(*next).top() - text.bottom(), gap - 0.5)
            << "under it: " << next->metaObject()->className() << " " << next->objectName().toStdString();
    }
    // Guards against an empty pass: had the filters rejected every text, no distance would have
    // been checked.
    EXPECT_GE(paragraphs, 2) << "the subtitle and the wallet panel's explanation at least";
}

}  // namespace
}  // namespace ondrika
