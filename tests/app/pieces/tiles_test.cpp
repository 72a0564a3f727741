// Figure and statistic tiles, panels and paper rows, driven off screen.
#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>

#include <chrono>

#include "app/design/palette.h"
#include "app/design/tilted_shadow.h"
#include "app/support/loaded_screen.h"
#include "app/support/piece_markets.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::LoadedScreen;

// Goes through the property system, so it works on any item with a QML color; an item without one
// gives an invalid QColor instead of an error.
QColor colorOf(const QQuickItem& item) {
    return item.property("color").value<QColor>();
}

TEST(Tiles, aFillerTileTakesNoSpaceInItsRow) {
    // The third filler wraps an em dash in a space, a tab and another space, so the tile has to
    // ignore blanks around a filler.
    const char* fillers[] = {"0", "$0.00", " \t\u2014 ", ""};
    for (const char* filler : fillers) {
        SCOPED_TRACE(filler);
        // The filler arrives as a property of the row, which the middle tile reads through its
        // parent. That keeps tabs and other odd characters out of the QML source, where they would
        // need escaping.
        LoadedScreen screen(QByteArray(R"(
RowLayout {
    property string middle
    width: 900
    spacing: 14
    TicketTile { objectName: "first"; label: "Edge"; value: "+12¢" }
    TicketTile { objectName: "middle"; label: "Balance"; value: parent.middle }
    TicketTile { objectName: "last"; label: "Hit rate"; value: "64%" }
})"),
                            {900, 200}, {{"middle", QString::fromUtf8(filler)}});
        EXPECT_FALSE(screen.find("middle").isVisible());
        const auto& first = screen.find("first");
        const auto& last = screen.find("last");
        // Exactly one spacing of 14 may remain between the outer tiles. A filler that was merely
        // made transparent would keep its width and a second gap.
        EXPECT_DOUBLE_EQ(last.x(), first.x() + first.width() + 14) << "no gap where the filler would be";
        // The two visible tiles share 900 - 14 = 886, so the width the filler gives up goes to
        // them.
        EXPECT_DOUBLE_EQ(first.width() + 14 + last.width(), 900);
    }
}

TEST(Tiles, aFigureTileStays168HighAndCutsItsCaptionAfterTwoLines) {
    struct Case {
        const char* name;
        const char* value;
        const char* caption;
        const char* link;
    };
    const Case cases[] = {
        {"short", "64%", "", ""},
        {"three-line caption", "64%",
         "Of 25 graded calls over the last three months, with the calls on sports counted apart from the calls on "
         "politics, and the rest in a third group that nobody reads",
         ""},
        {"very long figure", "$1,234,567,890,123,456.78", "One line", "Open analysis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same short tile and changes it afterwards, so the height has
        // to hold through updates as well as at creation.
        LoadedScreen screen(QByteArray("ColumnLayout { width: 320; TicketTile { objectName: \"tile\"; label: \"Hit rate\"; value: \"64%\" } }"),
                            {320, 400});
        auto& tile = screen.find("tile");
        tile.setProperty("value", QString::fromUtf8(c.value));
        tile.setProperty("caption", QString::fromUtf8(c.caption));
        tile.setProperty("link", QString::fromUtf8(c.link));
        // Qt Quick lays items out at polish time, so sizes read before settling could still belong
        // to the old texts.
        screen.settle();
        EXPECT_DOUBLE_EQ(tile.height(), 168);
        const auto& caption = screen.find("caption");
        // The first byte of the C string tells whether the case has a caption; without one the
        // caption item must be hidden, not left as a blank line.
        EXPECT_EQ(caption.isVisible(), *c.caption != 0);
        if (caption.isVisible()) {
            EXPECT_LE(caption.property("lineCount").toInt(), 2);
        }
        const auto& figure = screen.find("figure");
        // The limit is 276 of the tile's 320, which the very long figure can only meet by
        // shrinking or being cut.
        EXPECT_LE(figure.width(), 320 - 44);
    }
    // Here the long figure is present from the start, to see how it is made to fit: first by
    // shrinking, then by cutting.
    LoadedScreen screen(QByteArray("ColumnLayout { width: 320; TicketTile { objectName: \"tile\"; label: \"Big\"; value: \"$1,234,567,890,123,456.78\" } }"),
                        {320, 400});
    const auto& figure = screen.find("figure");
    EXPECT_TRUE(figure.property("truncated").toBool()) << "past half size the figure is cut";
    // fontInfo reports the font in use rather than the one asked for, so it shows the shrunken
    // size. At 20 for half, the full size is 40.
    EXPECT_EQ(figure.property("fontInfo").toMap().value("pixelSize").toInt(), 20) << "shrunk to half its size first";
}

TEST(Tiles, aTicketTileWithAMarketShowsItsPictureAndOneWithNeitherShowsNone) {
    const QVariant market = testing::PieceMarkets::toQml(testing::PieceMarkets::crypto());
    struct Case {
        const char* name;
        QVariantMap properties;
        bool picture;
        bool plate;
    };
    // The plate belongs to a symbol standing alone: when a market is given too, the picture slot
    // stays visible and the plate goes.
    const Case cases[] = {
        {"market and symbol", {{"market", market}, {"symbol", "trophy"}}, true, false},
        {"symbol only", {{"symbol", "trophy"}}, true, true},
        {"neither", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedScreen screen(QByteArray("TicketTile { label: \"Edge\"; value: \"+12¢\" }"), {400, 168}, c.properties);
        EXPECT_EQ(screen.find("pictureSlot").isVisible(), c.picture);
        EXPECT_EQ(screen.find("symbolPlate").isVisible(), c.plate);
    }
}

// The picture's shadow is drawn whole, turned with the picture and falling below it. Read from the
// shadow as it paints itself: where each column's shadow ends at the bottom and begins at the top.
TEST(Tiles, aTilesPictureCastsItsWholeShadowTurnedWithItAndDownward) {
    LoadedScreen screen(QByteArray("TicketTile { label: \"Edge\"; value: \"+12¢\"; symbol: \"trophy\" }"), {400, 168});
    // The cast proves the item's type and gives access to paint(). The assertion has to stop the
    // test on null, because the pointer is used right after it.
    auto* shadow = qobject_cast<TiltedShadow*>(&screen.find("pictureShadow"));
    ASSERT_NE(shadow, nullptr);
    // The image is exactly as large as the item, so a shadow too big for its item reaches the
    // border pixels, which the edge loops below look for.
    QImage image(shadow->size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without this fill the alpha test could take leftovers
    // for shadow.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    shadow->paint(&painter);
    // Painting has to be finished before the pixels are read.
    painter.end();

    const auto shaded = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 0; };
    for (int i = 0; i < image.width(); ++i) {
        EXPECT_FALSE(shaded(i, 0) || shaded(i, image.height() - 1)) << "cut at the top or bottom, column " << i;
    }
    for (int i = 0; i < image.height(); ++i) {
        EXPECT_FALSE(shaded(0, i) || shaded(image.width() - 1, i)) << "cut at a side, row " << i;
    }
    // The lowest and the highest shaded row of a column.
    const auto lowest = [&](int x) {
        // Scans upwards from the bottom edge. A column without shadow gives -1, a value no real
        // row has.
        for (int y = image.height() - 1; y >= 0; --y)
            if (shaded(x, y)) return y;
        return -1;
    };
    // The counterpart scans downwards and gives the height for an empty column. With a height of
    // 100 and nothing painted, the comparison below becomes -51 > -50, so a missing shadow fails
    // instead of passing.
    const auto highest = [&](int x) {
        for (int y = 0; y < image.height(); ++y)
            if (shaded(x, y)) return y;
        return image.height();
    };
    const int middle = image.width() / 2, centre = image.height() / 2;
    // Rows count downwards. With the centre at 50, a shadow from row 25 to row 80 reaches 30 below
    // and 25 above, and passes.
    EXPECT_GT(lowest(middle) - centre, centre - highest(middle)) << "it falls below the picture";
    // Turned anticlockwise, the shadow's bottom edge runs down to the left.
    EXPECT_GT(lowest(middle - 20), lowest(middle + 20));
    // The top edge has to slope the same way as the bottom one. A shadow that only grew thicker
    // towards the left would pass the check above but fail here.
    EXPECT_GT(highest(middle - 20), highest(middle + 20));
}

// A market's thumb without its picture stands on its raised fill, turned with it: the fill is
// painted with the shadow, under the symbol, rather than by the thumb.
TEST(Tiles, aTilesThumbWithoutItsPictureStandsOnItsRaisedFill) {
    const QVariant market = testing::PieceMarkets::toQml(testing::PieceMarkets::crypto());
    // The tile's colour is set explicitly so that the last check can recognise it: #7ef0c9 is 126,
    // 240, 201.
    LoadedScreen screen(QByteArray("TicketTile { label: \"Edge\"; value: \"+12¢\"; color: \"#7ef0c9\" }"), {400, 168},
                        {{"market", market}});
    auto& slot = screen.find("pictureSlot");
    ASSERT_TRUE(slot.isVisible());
    // The centre is mapped to the scene because the rendered image is read in scene coordinates,
    // not in the slot's own.
    const QPointF centre = slot.mapToScene({slot.width() / 2, slot.height() / 2});
    const QImage image = screen.render();
    // Below the symbol, within the square; the tile's own colour lies beyond it.
    EXPECT_EQ(QColor(image.pixel(qRound(centre.x()), qRound(centre.y() + 22))), QColor(35, 39, 45));
    EXPECT_EQ(QColor(image.pixel(qRound(centre.x()), qRound(centre.y() - 44))), QColor(126, 240, 201));
}

TEST(Tiles, aTileRunsItsActionOnAClickOnlyWhenGivenOne) {
    // The tiles differ in clickAction and in position; y: 180 keeps the second one clear of the
    // first, so each click meets one tile.
    LoadedScreen screen(QByteArray(R"(
Item {
    property int clicks: 0
    TicketTile { objectName: "acting"; width: 300; label: "Edge"; value: "+12¢"; clickAction: () => clicks++ }
    TicketTile { objectName: "still"; y: 180; width: 300; label: "Edge"; value: "+12¢" }
})"),
                        {320, 360});
    screen.click(screen.find("acting"));
    screen.click(screen.find("still"));
    // Both tiles were clicked, so a count of 1 means that the click on the still tile reached no
    // action.
    EXPECT_EQ(screen.root().property("clicks").toInt(), 1);
    // The ticket is laid on the screen pixel for pixel at rest, and filtered while the press shrinks it.
    const auto* ticket = screen.find("acting").property("background").value<QQuickItem*>();
    ASSERT_NE(ticket, nullptr);
    EXPECT_FALSE(ticket->smooth());
    screen.press(screen.find("acting"));
    // The press is held while time is stepped, so the shrinking has ended before the scale is
    // read.
    screen.step(600ms);
    EXPECT_NEAR(screen.find("acting").scale(), 0.975, 0.001);
    EXPECT_TRUE(ticket->smooth());
    // Released and stepped again to bring the ticket back to rest, where smoothing has to be off
    // once more.
    screen.release(screen.find("acting"));
    screen.step(600ms);
    EXPECT_FALSE(ticket->smooth());
    screen.press(screen.find("still"));
    screen.step(600ms);
    // The comparison is exact, unlike the one for the acting tile: without an action the scale
    // must not move at all.
    EXPECT_DOUBLE_EQ(screen.find("still").scale(), 1);
    screen.release(screen.find("still"));
}

TEST(Tiles, aStatTileWithOnlyALabelAndAFigureIsStillAtLeast132High) {
    // The 300 high window leaves room to spare, so 132 is the tile's own minimum and not a limit
    // set by its surroundings.
    LoadedScreen screen(QByteArray("ColumnLayout { width: 300; StatTile { objectName: \"tile\"; label: \"Sources\"; value: \"12\" } }"),
                        {300, 300});
    EXPECT_DOUBLE_EQ(screen.find("tile").height(), 132);
    EXPECT_FALSE(screen.find("badge").isVisible());
}

TEST(Tiles, aPanelShowsACountOfZeroAndNoneWithoutOne) {
    struct Case {
        const char* panel;
        int count;
        bool shown;
    };
    // A count of -1 means that there is none, while 0 is a real count. A test for truth instead of
    // sign would wrongly hide the 0.
    const Case cases[] = {
        {"InfoPanel", 0, true}, {"InfoPanel", -1, false}, {"PaperPanel", 0, true}, {"PaperPanel", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.panel) + " " + std::to_string(c.count));
        LoadedScreen screen(QByteArray(c.panel) + " { title: \"Evidence\" }", {400, 200}, {{"count", c.count}});
        const auto& count = screen.find("count");
        EXPECT_EQ(count.isVisible(), c.shown);
        if (c.shown) {
            // The count may carry the text itself or hold it in an item below, so both places are
            // searched and one check serves both kinds of panel.
            const auto texts = testing::itemsBelow(count);
            const bool zero = count.property("text").toString() == "0" ||
                              std::any_of(texts.begin(), texts.end(), [](auto* item) { return item->property("text").toString() == "0"; });
            EXPECT_TRUE(zero);
        }
    }
}

// The tests below share these rows: one acts as a whole, one only through its button, and one has
// neither action nor figure. The two counters on the root tell which action ran.
const QByteArray paperRows = R"(
ColumnLayout {
    property int rowClicks: 0
    property int buttonClicks: 0
    width: 500
    PaperRow { objectName: "acting"; title: "Senate passes the bill"; subtitle: "Yes"; value: "+$3.20"; clickAction: () => rowClicks++ }
    PaperRow { objectName: "still"; title: "Bitcoin above $120,000"; subtitle: "No"; value: "-$1.10"
               buttonTitle: "Sell"; buttonAction: () => buttonClicks++ }
    PaperRow { objectName: "bare"; title: "No figure" }
})";

TEST(Tiles, aPaperRowWithAnActionTurnsInkWithin120MsAndOneWithoutNeverDoes) {
    LoadedScreen screen(paperRows, {500, 200});
    const QColor ink = PaletteTokens::ink();
    for (const char* name : {"acting", "still"}) {
        SCOPED_TRACE(name);
        auto& row = screen.find(name);
        // The colour belongs to the row's background item, not to the row.
        const auto& capsule = *row.property("background").value<QQuickItem*>();
        screen.hover(row);
        // Stepping 128 ms goes just past the 120 ms limit, so the change of colour has to be
        // complete by now.
        screen.step(128ms);
        const bool acting = std::string(name) == "acting";
        EXPECT_EQ(row.property("hover").toBool(), acting);
        // rgba() compares the 8-bit channels; comparing QColor objects would also compare how each
        // colour is stored.
        EXPECT_EQ(colorOf(capsule).rgba() == ink.rgba(), acting);
        // The far corner takes the pointer off the row, so each row starts the loop without hover
        // left from the one before.
        screen.hover(QPointF(499, 199));
        screen.step(128ms);
        EXPECT_EQ(colorOf(capsule).alpha(), 0);
    }
}

TEST(Tiles, aPaperRowWithoutAnActionIgnoresClicksButItsButtonWorks) {
    LoadedScreen screen(paperRows, {500, 200});
    screen.click(screen.find("still"));
    EXPECT_EQ(screen.root().property("rowClicks").toInt(), 0);
    // The row has no action of its own, and a click on it must not be passed on to its button
    // either.
    EXPECT_EQ(screen.root().property("buttonClicks").toInt(), 0);
    // Searched within this row, because the name can occur in other rows too.
    const auto& button = *testing::itemsNamed(screen.find("still"), "rowButton").first();
    ASSERT_TRUE(button.isVisible());
    EXPECT_GT(testing::windowCentre(button).x(), 0) << testing::windowCentre(button).x();
    screen.click(button);
    EXPECT_EQ(screen.root().property("buttonClicks").toInt(), 1);
    // This click proves that rows do receive clicks, which gives the zero above its meaning.
    screen.click(screen.find("acting"));
    EXPECT_EQ(screen.root().property("rowClicks").toInt(), 1);
}

TEST(Tiles, aPaperRowKeepsAtLeast70ForItsFigureAndNoneWithoutOne) {
    LoadedScreen screen(paperRows, {500, 200});
    // The list includes hidden items, so the bare row has its entry as well, and the indexes
    // follow the order of the rows.
    const auto values = testing::itemsNamed(screen.root(), "value");
    ASSERT_EQ(values.size(), 3);
    EXPECT_GE(values[0]->width(), 70);
    EXPECT_GE(values[1]->width(), 70);
    // Right edges are compared in the scene, since each figure's x is relative to its own parent.
    EXPECT_DOUBLE_EQ(values[0]->mapToScene({values[0]->width(), 0}).x(), values[1]->mapToScene({values[1]->width(), 0}).x())
        << "figures line up on the right";
    EXPECT_FALSE(values[2]->isVisible());
}

}  // namespace
}  // namespace ondrika
