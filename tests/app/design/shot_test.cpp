// The off-screen render routine.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>

#include <filesystem>

#include "app/design/design_module.h"
#include "app/design/shot.h"
#include "app/support/loaded_screen.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::TempDir;

// Writes a component into `folder` and returns its address.
QUrl component(const TempDir& folder, const std::string& name, const std::string& body) {
    testing::writeFile(folder / name, "import QtQuick\nimport Ondrika.Design\n" + body);
    return QUrl::fromLocalFile(QString::fromStdString((folder / name).string()));
}

TEST(Shot, writesAPngOfTheGivenSizeInPoints) {
    TempDir folder;
    QQmlEngine engine;
    addDesignModule(engine);
    const QUrl source = component(folder, "Card.qml", R"(Rectangle { color: Colors.accent; Text { text: "Hello"; color: Colors.ink } })");
    const QString png = QString::fromStdString((folder / "card.png").string());
    shot(engine, source, {320, 1200}, png);
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 1200)) << "one pixel per point";
    EXPECT_EQ(image.pixelColor(300, 1100), QColor(0xC8, 0xF2, 0x5A));
}

TEST(Shot, drawsAtDevicePixelRatioTwoWithTwoPixelsPerPoint) {
    TempDir folder;
    QQmlEngine engine;
    addDesignModule(engine);
    // A line one point wide: two whole pixels at ratio 2, where an enlarged one-pixel render would
    // smear it over its neighbours.
    const QUrl source = component(folder, "Line.qml", R"(Item { Rectangle { x: 10; width: 1; height: 40; color: Colors.accent } })");
    const QImage image = shot(engine, source, {60, 40}, {}, 2);
    EXPECT_EQ(image.size(), QSize(120, 80));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    const QColor accent(0xC8, 0xF2, 0x5A), canvas(0x0F, 0x11, 0x14);
    EXPECT_EQ(image.pixelColor(19, 40), canvas);
    EXPECT_EQ(image.pixelColor(20, 40), accent);
    EXPECT_EQ(image.pixelColor(21, 40), accent);
    EXPECT_EQ(image.pixelColor(22, 40), canvas);
    EXPECT_THROW(shot(engine, source, {60, 40}, {}, 3), ShotError) << "no screen draws at 3";
}

TEST(Shot, showsAnimationsAtTheirEnd) {
    TempDir folder;
    QQmlEngine engine;
    addDesignModule(engine);
    const QUrl source = component(folder, "Revealed.qml", R"(
Item {
    Rectangle { width: 40; height: 40; color: Colors.accent; Reveal { index: 10; step: 0.05 } }
    RollingNumber { y: 50; value: 42; text: function (n) { return n.toFixed(3) } }
})");
    const QImage image = shot(engine, source, {100, 100});
    EXPECT_EQ(image.pixelColor(20, 20), QColor(0xC8, 0xF2, 0x5A)) << "the reveal has ended, fully opaque and in place";
}

TEST(Shot, failsOnAQmlWarningAndSaysWhichOne) {
    TempDir folder;
    QQmlEngine engine;
    addDesignModule(engine);
    const QUrl source = component(folder, "Broken.qml", R"(Item { width: noSuchThing.width })");
    try {
        shot(engine, source, {100, 100});
        FAIL() << "a render with a warning must fail";
    } catch (const ShotError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("noSuchThing"))) << error.what();
        EXPECT_FALSE(error.warnings().isEmpty());
    }
}

TEST(Shot, failsOnAComponentThatDoesNotLoad) {
    TempDir folder;
    QQmlEngine engine;
    addDesignModule(engine);
    const QUrl source = component(folder, "Unknown.qml", R"(NoSuchType {})");
    EXPECT_THROW(shot(engine, source, {100, 100}), ShotError);
}

TEST(Shot, failsWhenTheImageCannotBeWritten) {
    TempDir folder;
    QQmlEngine engine;
    addDesignModule(engine);
    const QUrl source = component(folder, "Plain.qml", R"(Rectangle { color: Colors.surface })");
    const QString png = QString::fromStdString((folder / "missing" / "plain.png").string());
    EXPECT_THROW(shot(engine, source, {50, 50}, png), ShotError) << "the folder is not made for it";
}

}  // namespace
}  // namespace ondrika
