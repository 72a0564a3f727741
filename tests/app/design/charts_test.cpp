// The card charts: the bars and the ring each drawn by one item, from their values.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/design/bar_chart.h"
#include "app/design/ring_chart.h"
#include "app/support/accessibility_check.h"
#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double endless = std::numeric_limits<double>::infinity();
const QColor orange(0xF5, 0xA0, 0x4A);
const QColor pink(0xF0, 0x7F, 0xB5);
const QColor track(0x2A, 0x2C, 0x30);

// A chart painted into an image of its size on black, as its item paints it.
template <class Chart>
QImage painted(Chart& chart) {
    QImage image(chart.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    chart.paint(&painter);
    return image;
}

// A chart painted into a clear image at `scale` device pixels a point, its origin moved by `offset`
// points: as a window of that many pixels a point paints it, with the hints the scene graph gives
// a smooth item's painter, which the chart leaves as it found them.
template <class Chart>
QImage paintedAt(Chart& chart, double scale, QPointF offset) {
    QImage image((chart.size() * scale).toSize() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const auto hints = QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;
    painter.setRenderHints(hints);
    painter.translate(offset);
    chart.paint(&painter);
    EXPECT_EQ(painter.renderHints() & QPainter::SmoothPixmapTransform, QPainter::SmoothPixmapTransform);
    return image;
}

// The largest difference of one colour channel of a pixel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb one = a.pixel(x, y);
            const QRgb other = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(one) - qRed(other)), std::abs(qGreen(one) - qGreen(other)),
                                std::abs(qBlue(one) - qBlue(other)), std::abs(qAlpha(one) - qAlpha(other))});
        }
    }
    return largest;
}

// How much of a picture is covered, in pixels.
double covered(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum;
}

TEST(BarChart, laysEachBarOnTheBottomOfItsShareCentredAndAsHighAsItsValue) {
    const QSizeF size(329, 150);
    // Five shares of (329 - 16) / 5 = 62.6, each starting on a whole point; bars 26 wide in the middle.
    const std::vector<BarChart::Value> values = {
        {120, 10, orange}, {90, 7, pink}, {66, 5, orange}, {40, 3, pink}, {16, 12, orange}};
    const auto bars = BarChart::layout(size, values, 26, 4, 1);
    ASSERT_EQ(bars.size(), 5u);
    const double lefts[] = {18, 85, 152, 218, 285};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bars[i].track, QRectF(lefts[i], 0, 26, 150));
        EXPECT_EQ(bars[i].fill, QRectF(lefts[i], 150 - values[i].height, 26, values[i].height));
        EXPECT_EQ(bars[i].color, values[i].color);
    }
}

TEST(BarChart, drawsOnlyWhatItsValuesAllow) {
    const QSizeF size(100, 150);
    struct Case {
        const char* name;
        BarChart::Value value;
        QRectF fill;  // empty: no bar, the track alone
    };
    const Case cases[] = {
        {"a bar at its height", {60, 5, orange}, QRectF(37, 90, 26, 60)},
        {"no height", {0, 0, orange}, QRectF()},
        {"a height past the top is held to the top", {400, 0, orange}, QRectF(37, 0, 26, 150)},
        {"a negative height draws nothing", {-20, 0, orange}, QRectF()},
        {"a height that is no number draws nothing", {notANumber, 0, orange}, QRectF()},
        {"an endless height is no number", {endless, 0, orange}, QRectF()},
        {"no colour, no bar", {60, 5, QColor()}, QRectF()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bars = BarChart::layout(size, {c.value}, 26, 4, 1);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].track, QRectF(37, 0, 26, 150));
        EXPECT_EQ(bars[0].fill, c.fill);
    }
    EXPECT_TRUE(BarChart::layout(size, {}, 26, 4, 1).empty()) << "no values, nothing drawn";
    EXPECT_TRUE(BarChart::layout(QSizeF(0, 150), {{60, 5, orange}}, 26, 4, 1).empty()) << "no room, nothing drawn";
    // A bar wider than its share keeps within it.
    const auto crowded = BarChart::layout(QSizeF(40, 150), {{60, 5, orange}, {60, 5, pink}}, 26, 4, 1);
    ASSERT_EQ(crowded.size(), 2u);
    EXPECT_EQ(crowded[0].track.width(), 18);
    EXPECT_LE(crowded[0].track.right(), crowded[1].track.left());
}

TEST(BarChart, growsItsBarsFromTheirStartOneAfterAnother) {
    const QSizeF size(200, 150);
    const std::vector<BarChart::Value> values = {{100, 8, orange}, {100, 8, pink}, {100, 8, orange}};
    const auto heights = [&](double drawn) {
        std::vector<double> shown;
        for (const auto& bar : BarChart::layout(size, values, 26, 4, drawn)) shown.push_back(bar.fill.height());
        return shown;
    };
    EXPECT_EQ(heights(0), (std::vector<double>{8, 8, 8})) << "each bar starts at its start";
    EXPECT_EQ(heights(1), (std::vector<double>{100, 100, 100}));
    const auto halfway = heights(0.3);
    EXPECT_GT(halfway[0], halfway[1]) << "the first is ahead of the second";
    EXPECT_GT(halfway[1], halfway[2]);
    EXPECT_LT(halfway[0], 100);
    for (const double drawn : {-1.0, notANumber}) {
        const auto held = heights(drawn);
        EXPECT_EQ(held, drawn < 0 ? heights(0) : heights(1)) << "below 0 is 0, no number is drawn whole";
    }
    EXPECT_EQ(heights(7), heights(1));
    // A start that is no number grows from the full height: the bar stands at once.
    const auto standing = BarChart::layout(size, {{100, notANumber, orange}}, 26, 4, 0);
    EXPECT_EQ(standing[0].fill.height(), 100);
    // The whole draw-in: the drawing curve and a stagger a bar after the first.
    BarChart chart;
    chart.setBars({QVariantMap{{"height", 100}, {"start", 8}, {"color", orange}},
                   QVariantMap{{"height", 50}, {"start", 4}, {"color", pink}}});
    EXPECT_EQ(chart.duration(), 1160);
}

TEST(BarChart, paintsTheTracksAndTheBarsInTheirColours) {
    BarChart chart;
    chart.setSize(QSizeF(200, 150));
    chart.setTrackColor(track);
    chart.setBars({QVariantMap{{"height", 100}, {"color", orange}}, QVariantMap{{"height", 30}, {"color", pink}},
                   QVariantMap{{"height", notANumber}, {"color", orange}}});
    const QImage image = painted(chart);
    // Shares of 64, bars 26 wide at 19, 87 and 155.
    EXPECT_EQ(image.pixelColor(32, 140), orange);
    EXPECT_EQ(image.pixelColor(32, 60), orange) << "the first bar 100 high";
    EXPECT_EQ(image.pixelColor(32, 40), track) << "above it, its track";
    EXPECT_EQ(image.pixelColor(100, 140), pink);
    EXPECT_EQ(image.pixelColor(100, 100), track);
    EXPECT_EQ(image.pixelColor(168, 140), track) << "a bar that is no number leaves its track empty";
    EXPECT_EQ(image.pixelColor(5, 140), QColor(Qt::black)) << "nothing between the bars";
    EXPECT_EQ(image.pixelColor(19, 1), QColor(Qt::black)) << "the track's ends are round";
}

// Bars are put on whole device pixels, their ends from a kept disc: at any pixel scale, on the
// grid or off it, a bar covers what a filled round-ended outline covers, give or take half a pixel
// along its edges.
TEST(BarChart, drawsTheRoundEndedOutlineOnEveryPixelScale) {
    struct Case {
        const char* name;
        double scale;
        QPointF offset;
    };
    const Case cases[] = {
        {"one pixel a point", 1, {}},
        {"two pixels a point", 2, {}},
        {"one and a half pixels a point", 1.5, {}},
        {"off the pixel grid", 1, {0.5, 0.25}},
    };
    // Heights: tall, part of a pixel, as high as wide, shorter than wide, a sliver.
    const double heights[] = {120, 87.4, 26, 19.5, 3};
    for (const Case& c : cases) {
        for (const double height : heights) {
            SCOPED_TRACE(::testing::Message() << c.name << ", a bar " << height << " high");
            BarChart chart;
            chart.setSize(QSizeF(40, 150));
            chart.setTrackColor(Qt::transparent);
            chart.setBars({QVariantMap{{"height", height}, {"color", orange}}});
            const QImage image = paintedAt(chart, c.scale, c.offset);

            QImage outline(image.size(), QImage::Format_ARGB32_Premultiplied);
            outline.setDevicePixelRatio(c.scale);
            outline.fill(Qt::transparent);
            {
                QPainter painter(&outline);
                painter.translate(c.offset);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(orange);
                const QRectF bar(7, 150 - height, 26, height);
                const double round = std::min(bar.width(), bar.height()) / 2;
                painter.drawRoundedRect(bar, round, round);
            }
            EXPECT_LE(largestDifference(image, outline), 140);
            EXPECT_NEAR(covered(image), covered(outline), 0.015 * covered(outline) + 1);
            const QPoint middle(qRound(20 * c.scale), qRound((150 - height / 2) * c.scale));
            EXPECT_EQ(image.pixelColor(middle), orange);
        }
    }
}

TEST(BarChart, putsTheFirstBarsTopAndFollowsAPressedButton) {
    BarChart chart;
    chart.setSize(QSizeF(200, 150));
    chart.setBars({QVariantMap{{"height", 100}, {"start", 8}, {"color", orange}}});
    EXPECT_EQ(chart.leadTop(), 50);
    EXPECT_EQ(chart.leadShown(), 1);
    chart.setDrawn(0);
    EXPECT_EQ(chart.leadTop(), 142);
    EXPECT_EQ(chart.leadShown(), 0);
    chart.setDrawn(1);
    // Shrunk about the bar's middle, the bar no longer reaches the bottom.
    chart.scaleBar(0, 0.5, QPointF(100, 75));
    chart.scaleBar(3, 0.5, QPointF(100, 75));  // no such bar: nothing
    const QImage image = painted(chart);
    EXPECT_EQ(image.pixelColor(100, 145), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(100, 105), orange);
}

TEST(RingChart, drawsOneArcASegmentClockwiseFromTheTopWithAGapBetween) {
    const std::vector<RingChart::Segment> segments = {{0, 0.25, orange}, {0.25, 1, pink}};
    const auto arcs = RingChart::arcs(segments, 1);
    ASSERT_EQ(arcs.size(), 2u);
    // Sixteenths of a degree from three o'clock, anticlockwise: the top is 90°, clockwise negative.
    EXPECT_EQ(arcs[0], (RingChart::Arc{90 * 16, -static_cast<int>(std::lround((0.25 - RingChart::gap) * 360 * 16)), orange}));
    EXPECT_EQ(arcs[1].startAngle, 0);
    EXPECT_EQ(arcs[1].color, pink);
    // Drawn halfway in, both arcs are halved and start halfway along.
    const auto half = RingChart::arcs(segments, 0.5);
    ASSERT_EQ(half.size(), 2u);
    EXPECT_EQ(half[1].startAngle, static_cast<int>(std::lround((90 - 0.125 * 360) * 16)));
    EXPECT_TRUE(RingChart::arcs(segments, 0).empty()) << "not drawn in yet";
}

TEST(RingChart, drawsNothingForValuesThatAreNone) {
    struct Case {
        const char* name;
        std::vector<RingChart::Segment> segments;
        double drawn;
        std::size_t arcs;
    };
    const Case cases[] = {
        {"no segments", {}, 1, 0},
        {"one segment: the whole ring less the gap", {{0, 1, orange}}, 1, 1},
        {"a segment narrower than the gap", {{0.5, 0.505, orange}}, 1, 0},
        {"a start that is no number", {{notANumber, 0.5, orange}}, 1, 0},
        {"an end that is no number", {{0, notANumber, orange}}, 1, 0},
        {"an endless end", {{0, endless, orange}}, 1, 0},
        {"no colour", {{0, 0.5, QColor()}}, 1, 0},
        {"drawn that is no number: drawn whole", {{0, 0.5, orange}}, notANumber, 1},
        {"ends past the circle held to it", {{-0.5, 3, orange}}, 1, 1},
        {"drawn past 1 held to 1", {{0, 0.5, orange}}, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arcs = RingChart::arcs(c.segments, c.drawn);
        EXPECT_EQ(arcs.size(), c.arcs);
        for (const auto& arc : arcs) {
            EXPECT_GE(arc.spanAngle, -360 * 16);
            EXPECT_LT(arc.spanAngle, 0);
            EXPECT_LE(arc.startAngle, 90 * 16);
        }
    }
    EXPECT_EQ(RingChart::arcs({{0, 0.5, orange}}, 4), RingChart::arcs({{0, 0.5, orange}}, 1));
}

TEST(RingChart, paintsItsArcsInTheirColoursOnTheLargestCircle) {
    RingChart chart;
    chart.setSize(QSizeF(128, 128));
    chart.setLineWidth(16);
    chart.setSegments({QVariantMap{{"start", 0}, {"end", 0.5}, {"color", orange}},
                       QVariantMap{{"start", 0.5}, {"end", 1}, {"color", pink}}});
    const QImage image = painted(chart);
    EXPECT_EQ(image.pixelColor(120, 64), orange) << "the right half is the first";
    EXPECT_EQ(image.pixelColor(8, 64), pink) << "the left half the second";
    EXPECT_EQ(image.pixelColor(64, 64), QColor(Qt::black)) << "a ring, not a disc";
}

// A ring as its arcs draw it, straight onto the picture.
QImage ringDrawn(const QSizeF& size, double lineWidth, const std::vector<RingChart::Segment>& segments, double drawn,
                 double scale, QPointF offset) {
    QImage image((size * scale).toSize() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(offset);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = (std::min(size.width(), size.height()) - lineWidth) / 2;
    const QRectF circle(size.width() / 2 - radius, size.height() / 2 - radius, 2 * radius, 2 * radius);
    for (const auto& arc : RingChart::arcs(segments, drawn)) {
        painter.setPen(QPen(arc.color, lineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, arc.startAngle, arc.spanAngle);
    }
    return image;
}

// A ring drawn whole is laid down from a kept picture of it. Whatever changes (its split, its
// colours, its width, its size, drawing in), and on any pixel scale, what shows is the ring as its
// arcs draw it, never a picture kept from before.
TEST(RingChart, showsTheRingItsArcsDrawThroughEveryChange) {
    struct Step {
        const char* name;
        QSizeF size;
        double lineWidth;
        std::vector<RingChart::Segment> segments;
        double drawn;
    };
    const std::vector<Step> steps = {
        {"a ring", {128, 128}, 16, {{0, 0.62, orange}, {0.62, 1, pink}}, 1},
        {"the same again", {128, 128}, 16, {{0, 0.62, orange}, {0.62, 1, pink}}, 1},
        {"other colours", {128, 128}, 16, {{0, 0.62, pink}, {0.62, 1, orange}}, 1},
        {"another split", {128, 128}, 16, {{0, 0.3, pink}, {0.3, 1, orange}}, 1},
        {"wider", {128, 128}, 24, {{0, 0.3, pink}, {0.3, 1, orange}}, 1},
        {"larger", {140, 128}, 24, {{0, 0.3, pink}, {0.3, 1, orange}}, 1},
        {"drawing in", {140, 128}, 24, {{0, 0.3, pink}, {0.3, 1, orange}}, 0.4},
        {"drawn whole again", {140, 128}, 24, {{0, 0.3, pink}, {0.3, 1, orange}}, 1},
    };
    for (const double scale : {1.0, 2.0, 1.5}) {
        for (const QPointF offset : {QPointF(), QPointF(0.5, 0)}) {
            RingChart chart;
            for (const Step& step : steps) {
                SCOPED_TRACE(::testing::Message() << step.name << " at " << scale << " pixels a point, moved " << offset.x());
                chart.setSize(step.size);
                chart.setLineWidth(step.lineWidth);
                QVariantList segments;
                for (const auto& segment : step.segments)
                    segments.append(QVariantMap{{"start", segment.start}, {"end", segment.end}, {"color", segment.color}});
                chart.setSegments(segments);
                chart.setDrawn(step.drawn);
                EXPECT_LE(largestDifference(paintedAt(chart, scale, offset),
                                            ringDrawn(step.size, step.lineWidth, step.segments, step.drawn, scale, offset)),
                          1);
            }
        }
    }
}

// The charts are pictures of figures written beside them: screen readers pass them by.
TEST(CardCharts, areHiddenFromScreenReaders) {
    testing::LoadedScreen screen(QByteArray(R"(
        Item {
            width: 400; height: 200
            BarChart { objectName: "bars"; width: 200; height: 150; bars: [{ height: 50, color: "orange" }] }
            RingChart { objectName: "ring"; x: 200; width: 128; height: 128; segments: [{ start: 0, end: 1, color: "pink" }] }
            Text { objectName: "figure"; y: 160; text: "50%"; Accessible.role: Accessible.StaticText; Accessible.name: text }
        }
    )"), {400, 200});
    ASSERT_NE(testing::screenReaderNode(screen.find(QStringLiteral("figure"))), nullptr) << "the figure beside them is read";
    for (const char* name : {"bars", "ring"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testing::screenReaderNode(screen.find(QString::fromLatin1(name))), nullptr);
    }
}

}  // namespace
}  // namespace ondrika
