// The moving pieces driven off screen on the stepped clock.
#include <gtest/gtest.h>

#include <QtCore/QVariantAnimation>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/design/animation_stepper.h"
#include "app/design/frame_clock.h"
#include "app/design/motion_rules.h"
#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::LoadedScreen;

double property(const QObject& object, const char* name) {
    return object.property(name).toDouble();
}

// How far an item is drawn below where it is laid out (the reveal's rise).
double drawnLower(const QQuickItem& item) {
    return item.mapToScene(QPointF(0, 0)).y() - item.parentItem()->mapToScene(QPointF(0, item.y())).y();
}

const QByteArray revealedCard = R"(
Item {
    Rectangle {
        objectName: "card"
        visible: false
        width: 100; height: 40
        Reveal { objectName: "reveal"; index: 12; step: 0.05 }
    }
})";

TEST(Motion, revealWaitsItsDelayThenFadesInRisingFourteenPoints) {
    LoadedScreen screen(revealedCard, {300, 200});
    auto& card = screen.find("card");
    card.setVisible(true);
    screen.step(16ms);
    EXPECT_EQ(card.opacity(), 0);
    EXPECT_DOUBLE_EQ(drawnLower(card), 14);
    screen.step(480ms);
    EXPECT_EQ(card.opacity(), 0) << "index 12 waits 0.5 s, as index 10 does";
    screen.step(150ms);
    EXPECT_GT(card.opacity(), 0);
    EXPECT_LT(drawnLower(card), 14);
    screen.settle();
    EXPECT_NEAR(card.opacity(), 1, 0.01);
    EXPECT_NEAR(drawnLower(card), 0, 0.1);

    card.setVisible(false);
    card.setVisible(true);
    screen.step(16ms);
    EXPECT_NEAR(card.opacity(), 1, 0.01) << "coming on screen again replays nothing";
}

TEST(Motion, revealUnderReduceMotionFadesInOverAFifthOfASecondWithoutRising) {
    LoadedScreen screen(revealedCard, {300, 200});
    screen.singleton("Motion").setProperty("reduceMotion", true);
    auto& card = screen.find("card");
    card.setVisible(true);
    screen.step(96ms);
    EXPECT_GT(card.opacity(), 0.3) << "starts at once, without the delay";
    EXPECT_LT(card.opacity(), 1);
    EXPECT_EQ(drawnLower(card), 0);
    screen.step(112ms);
    EXPECT_EQ(card.opacity(), 1);
}

const QByteArray movingPieces = R"(
Row {
    spacing: 0
    Item { width: 20; height: 20 }
    Rectangle { objectName: "ghostA"; width: 120; height: 20; clip: true
        SweepBand { objectName: "sweepA"; anchors.fill: parent; highlight: "white"; period: 1.7 } }
    Rectangle { objectName: "ghostB"; width: 120; height: 20; clip: true
        SweepBand { objectName: "sweepB"; anchors.fill: parent; highlight: "white"; period: 1.7 } }
    PulseDot { objectName: "pulse"; size: 8 }
    ThinkingDots { objectName: "dots" }
    TextShimmer { objectName: "shimmer"; text: "Thinking it through…"; base: Colors.muted; highlight: Colors.text }
})";

TEST(Motion, continuousPiecesFollowTheFrameClockInStep) {
    LoadedScreen screen(movingPieces, {800, 60});
    screen.show();
    EXPECT_TRUE(FrameClock::instance().running());
    const auto& ring = screen.find("ring");
    const double before = ring.width();
    screen.step(400ms);
    EXPECT_NE(ring.width(), before) << "the ring grows with the clock";
    EXPECT_DOUBLE_EQ(FrameClock::instance().seconds(), screen.stepper().clock());

    const auto& sweepA = screen.find("sweepA");
    const auto& sweepB = screen.find("sweepB");
    const auto bandLeft = [](const QQuickItem& sweep) { return sweep.mapToScene(QPointF(property(sweep, "bandX"), 0)).x(); };
    EXPECT_NEAR(bandLeft(sweepA), bandLeft(sweepB), 1e-6) << "neighbouring placeholders show one band";
}

TEST(Motion, reduceMotionStillsEveryContinuousPiece) {
    LoadedScreen screen(movingPieces, {800, 60});
    screen.show();
    screen.singleton("Motion").setProperty("reduceMotion", true);
    screen.step(16ms);
    EXPECT_FALSE(FrameClock::instance().running()) << "nothing moves, so no frames are drawn";
    EXPECT_FALSE(screen.find("band").isVisible()) << "sweep bands draw nothing";
    EXPECT_EQ(screen.find("ring").opacity(), 0) << "a still dot without a ring";
    const auto dots = testing::itemsNamed(screen.find("dots"), "dot");
    ASSERT_EQ(dots.size(), 3);
    for (const auto* dot : dots) {
        EXPECT_NEAR(dot->opacity(), 0.74, 1e-6);
        EXPECT_NEAR(dot->y(), (14 - 6) / 2.0 - 2.1, 1e-6);
    }
    const auto& painter = screen.find("painter");
    EXPECT_FALSE(painter.property("banded").toBool());
    EXPECT_EQ(painter.property("base").value<QColor>(), QColor(0xF2, 0xF3, 0xF5)) << "drawn plainly in the highlight";
}

TEST(Motion, theFrameClockRunsOnlyWhileAMovingPieceIsVisible) {
    LoadedScreen screen(QByteArray(R"(
Item {
    PulseDot { objectName: "pulse"; visible: false }
    Text { text: "Idle" }
})"),
                        {200, 60});
    screen.show();
    EXPECT_FALSE(FrameClock::instance().running()) << "an idle window ticks no frames";
    auto& pulse = screen.find("pulse");
    pulse.setVisible(true);
    EXPECT_TRUE(FrameClock::instance().running());
    pulse.setVisible(false);
    EXPECT_FALSE(FrameClock::instance().running());
    pulse.setVisible(true);
    delete &pulse;
    EXPECT_FALSE(FrameClock::instance().running()) << "a destroyed piece lets go of the clock";
}

TEST(Motion, aWindowOffScreenHoldsNoFrameClock) {
    struct Case {
        const char* name;
        void (LoadedScreen::*put)() const;
    };
    const Case cases[] = {
        {"never shown", nullptr},
        {"hidden after being shown", &LoadedScreen::hide},
        {"minimised", &LoadedScreen::minimise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedScreen screen(movingPieces, {800, 60});
        if (c.put) {
            screen.show();
            ASSERT_TRUE(FrameClock::instance().running());
            (screen.*c.put)();
        }
        EXPECT_FALSE(FrameClock::instance().running()) << "no frames for moving pieces nobody can see";
        EXPECT_FALSE(screen.singleton("Motion").property("frames").value<QObject*>()->property("running").toBool());
        screen.show();
        EXPECT_TRUE(FrameClock::instance().running()) << "back on screen, they move again";
    }
}

const QByteArray revealedControls = R"(
Item {
    property bool dim: false
    Column {
        objectName: "column"
        visible: false
        spacing: 4
        PillButton { objectName: "pill"; title: "Not now"; enabled: false; Reveal {} }
        Rectangle { objectName: "row"; width: 80; height: 20; opacity: dim ? 0.3 : 1; Reveal { index: 1; step: 0.1 } }
    }
})";

TEST(Motion, revealLeavesTheTargetsOwnOpacityInChargeOnceItHasRun) {
    LoadedScreen screen(revealedControls, {300, 200});
    screen.find("column").setVisible(true);
    auto& pill = screen.find("pill");
    auto& row = screen.find("row");
    screen.step(16ms);
    EXPECT_EQ(row.opacity(), 0) << "held while the reveal waits";
    screen.step(200ms);
    EXPECT_GT(pill.opacity(), 0);
    EXPECT_LT(pill.opacity(), 0.45) << "a disabled pill fades in to its own 0.45";
    screen.settle();
    EXPECT_DOUBLE_EQ(pill.opacity(), 0.45);
    EXPECT_DOUBLE_EQ(row.opacity(), 1);
    screen.root().setProperty("dim", true);
    EXPECT_DOUBLE_EQ(row.opacity(), 0.3) << "a row that fades itself is not fought";
    pill.setEnabled(true);
    EXPECT_DOUBLE_EQ(pill.opacity(), 1);
}

// The band's centre one frame from now, in window coordinates, for a sweep of `period`.
double nextBandCentre(const LoadedScreen& screen, double period) {
    const double next = screen.stepper().clock() + std::chrono::duration<double>(AnimationStepper::frame).count();
    return SweepBand::offset(next, period, 0) + SweepBand::bandWidth / 2;
}

TEST(Motion, aSweepPaintsOnlyInsideItsRoundedShape) {
    LoadedScreen screen(QByteArray(R"(
Item {
    Rectangle { objectName: "ghost"; y: 10; width: 34; height: 34; radius: 17; color: Colors.raised
        SweepBand { anchors.fill: parent; radius: 17; highlight: "white"; period: 1.7 } }
    Item { objectName: "ringFrame"; y: 60; width: 112; height: 112
        SweepBand { anchors.fill: parent; ring: 16; highlight: "white"; period: 1.7 } }
})"),
                        {400, 200});
    auto& ghost = screen.find("ghost");
    auto& ring = screen.find("ringFrame");
    // Under the brightest part of the band, once it crosses the window; the frame is grabbed as
    // it is, without the render's settling time that would move the band on.
    while (nextBandCentre(screen, 1.7) < 60 || nextBandCentre(screen, 1.7) > 340) screen.step(16ms);
    ghost.setX(nextBandCentre(screen, 1.7) - 17);
    ring.setX(nextBandCentre(screen, 1.7) - 56);
    screen.step(16ms);
    const QImage image = screen.window().grabWindow();
    const QColor canvas(0x0F, 0x11, 0x14);
    const QPoint g(qRound(ghost.x()), 10);
    for (const QPoint corner : {QPoint(0, 0), QPoint(1, 1), QPoint(33, 0), QPoint(0, 33), QPoint(33, 33), QPoint(32, 2)}) {
        SCOPED_TRACE(corner.x() * 100 + corner.y());
        EXPECT_EQ(image.pixelColor(g + corner), canvas) << "no band outside the disc";
    }
    EXPECT_GT(image.pixelColor(g + QPoint(17, 17)).red(), 0xC0) << "the band lights the disc";
    const QPoint r(qRound(ring.x()), 60);
    EXPECT_EQ(image.pixelColor(r + QPoint(56, 56)), canvas) << "nothing inside the ring";
    EXPECT_EQ(image.pixelColor(r + QPoint(2, 2)), canvas) << "nothing outside it";
    EXPECT_GT(image.pixelColor(r + QPoint(56, 4)).red(), 0xC0) << "the ring itself, 48 to 64 from the centre";
}

TEST(Motion, aShimmerOverATranslucentBaseIsNoBrighterThanTheBaseLets) {
    LoadedScreen screen(QByteArray(R"(
ShimmerTextPainter {
    objectName: "painter"
    text: "MMMM"
    font.pixelSize: 80
    font.weight: Font.DemiBold
    base: Qt.rgba(Colors.text.r, Colors.text.g, Colors.text.b, 0.55)
    highlight: Colors.text
    bandOffset: -1000
    bandWidth: 2400
})"),
                        {400, 100});
    // The band's middle lies over the whole text: at most 0.55 of the text, then 0.55 of the rest.
    const QImage image = screen.render();
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) brightest = std::max(brightest, image.pixelColor(x, y).red());
    const double base = 15 + 0.55 * (242 - 15);
    const double masked = base + 0.55 * (242 - base);
    EXPECT_GT(brightest, base + 10) << "the band shows";
    EXPECT_NEAR(brightest, masked, 6) << "scaled by the base's opacity, not up to the full text colour";
}

// Between two steppers (one screen test's end and the next one's start) the animations run on the
// wall clock: a new stepper takes over with none of that time left over for its first step.
TEST(Motion, aStepperStartsItsAnimationsFromItsOwnFirstFrame) {
    {
        AnimationStepper earlier;
        earlier.step(16ms);
    }
    // The wall-clock time one test's teardown and the next one's setup may take.
    std::this_thread::sleep_for(20ms);
    AnimationStepper stepper;
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1000.0);
    animation.setDuration(1000);
    animation.start();
    stepper.step(16ms);
    EXPECT_EQ(animation.currentTime(), 16) << "one frame";
    stepper.step(32ms);
    EXPECT_EQ(animation.currentTime(), 48);
}

TEST(Motion, rollingNumberCountsUpOnceThenSpringsToChanges) {
    LoadedScreen screen(QByteArray(R"(
RollingNumber { objectName: "number"; value: 100; text: function (n) { return Math.round(n) + "¢" } })"),
                        {200, 60});
    auto& number = screen.find("number");
    const auto figure = [&] { return screen.find("figure").property("text").toString(); };
    const auto shown = [&] { return property(number, "shown"); };
    EXPECT_LT(shown(), 20) << "counts up from 0";
    screen.step(544ms);
    EXPECT_GT(shown(), 50);
    EXPECT_LT(shown(), 100);
    screen.settle();
    EXPECT_EQ(figure(), QStringLiteral("100¢"));

    number.setProperty("value", 40);
    screen.step(48ms);
    EXPECT_GT(shown(), 40);
    EXPECT_LT(shown(), 100);
    screen.settle();
    EXPECT_EQ(figure(), QStringLiteral("40¢"));
}

TEST(Motion, rollingNumberUnderReduceMotionShowsItsValueAtOnceButStillRollsChanges) {
    LoadedScreen screen(QByteArray(R"(
Item { RollingNumber { objectName: "number"; visible: false; value: 100 } })"),
                        {200, 60});
    screen.singleton("Motion").setProperty("reduceMotion", true);
    auto& number = screen.find("number");
    number.setVisible(true);
    screen.step(16ms);
    EXPECT_EQ(property(number, "shown"), 100);
    number.setProperty("value", 40);
    screen.step(48ms);
    EXPECT_GT(property(number, "shown"), 40) << "a later change rolls with the snappy spring";
    screen.settle();
    EXPECT_NEAR(property(number, "shown"), 40, 0.01);
}

TEST(Motion, elapsedTicksOnTheSecondsOfItsStart) {
    LoadedScreen screen(QByteArray(R"(
Column {
    Elapsed { objectName: "past"; since: new Date((FrameClock.now() + 978307200 - 75) * 1000) }
    Elapsed { objectName: "future"; since: new Date((FrameClock.now() + 978307200 + 30) * 1000) }
})"),
                        {200, 60});
    EXPECT_EQ(screen.find("past").property("text").toString(), QStringLiteral("1:15"));
    EXPECT_EQ(screen.find("future").property("text").toString(), QStringLiteral("0:00"));
    screen.step(1008ms);
    EXPECT_EQ(screen.find("past").property("text").toString(), QStringLiteral("1:15")) << "no ticks in a hidden window";
    screen.show();
    EXPECT_EQ(screen.find("past").property("text").toString(), QStringLiteral("1:16")) << "caught up once shown";
    screen.step(1008ms);
    EXPECT_EQ(screen.find("past").property("text").toString(), QStringLiteral("1:17"));
}

TEST(Motion, aPressedPillShrinksTo96PercentAndSpringsBack) {
    LoadedScreen screen(QByteArray(R"(Item { PillButton { objectName: "pill"; x: 20; y: 20; title: "Press" } })"),
                        {200, 100});
    auto& pill = screen.find("pill");
    screen.press(pill);
    screen.step(48ms);
    EXPECT_LT(pill.scale(), 1);
    EXPECT_GT(pill.scale(), 0.96);
    screen.settle();
    EXPECT_NEAR(pill.scale(), 0.96, 0.001);
    screen.release(pill);
    screen.settle();
    EXPECT_NEAR(pill.scale(), 1, 0.001);
}

}  // namespace
}  // namespace ondrika
