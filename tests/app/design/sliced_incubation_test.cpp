#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubator>
#include <QtQuick/QQuickWindow>

#include <memory>

#include "app/design/sliced_incubation.h"

namespace ondrika {
namespace {

// A Loader that builds its item asynchronously, as a grid's cards are built ahead.
constexpr const char* asynchronousLoader = R"(
import QtQuick
Item {
    property alias loader: loader
    Loader {
        id: loader
        asynchronous: true
        sourceComponent: Column {
            Repeater {
                model: 40
                Text { text: "line " + index }
            }
        }
    }
}
)";

// The asynchronous loader above, made in `engine`.
std::unique_ptr<QObject> made(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.setData(asynchronousLoader, QUrl(QStringLiteral("sliced.qml")));
    if (!component.isReady()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    return std::unique_ptr<QObject>(component.create());
}

TEST(SlicedIncubation, buildsWhatIsAskedAsynchronouslyBetweenEventsAndThenStopsItsTimer) {
    QQmlEngine engine;
    SlicedIncubation slices;
    engine.setIncubationController(&slices);
    EXPECT_FALSE(slices.building()) << "nothing to build, no timer";

    const std::unique_ptr<QObject> root = made(engine);
    ASSERT_TRUE(root);
    auto* loader = root->property("loader").value<QObject*>();
    ASSERT_TRUE(loader);

    // The item is not built where it was asked for, but in the slices that follow.
    EXPECT_EQ(loader->property("item").value<QObject*>(), nullptr);
    EXPECT_TRUE(slices.building());

    const QDeadlineTimer deadline(10'000);
    while (!loader->property("item").value<QObject*>() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_NE(loader->property("item").value<QObject*>(), nullptr) << "the slices never finished the item";
    EXPECT_EQ(slices.incubatingObjectCount(), 0);
    EXPECT_FALSE(slices.building()) << "a program at rest must not wake for an empty slice";
}

// An object owned by the engine's heap that nothing refers to any more: garbage, deleted when the
// engine collects its heap.
QPointer<QObject> garbageIn(QQmlEngine& engine) {
    auto* object = new QObject;
    (void)engine.newQObject(object);
    return object;
}

void deliverDeletions() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SlicedIncubation, collectsTheGarbageOfItsBuildingRightAfterTheWindowsNextFrame) {
    QQmlEngine engine;
    SlicedIncubation slices;
    engine.setIncubationController(&slices);
    QQuickWindow window;
    window.resize(200, 200);
    slices.collectAfterFramesOf(&window);

    const QPointer<QObject> before = garbageIn(engine);
    const std::unique_ptr<QObject> root = made(engine);
    ASSERT_TRUE(root);
    auto* loader = root->property("loader").value<QObject*>();
    const QDeadlineTimer deadline(10'000);
    while (slices.building() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_NE(loader->property("item").value<QObject*>(), nullptr) << "the slices never finished the item";

    deliverDeletions();
    EXPECT_TRUE(before) << "collected before the window drew a frame";
    ASSERT_FALSE(window.grabWindow().isNull());
    deliverDeletions();
    EXPECT_FALSE(before) << "the garbage of the building outlived the frame after it";

    // A frame with no building before it collects nothing.
    const QPointer<QObject> after = garbageIn(engine);
    ASSERT_FALSE(window.grabWindow().isNull());
    deliverDeletions();
    EXPECT_TRUE(after) << "a frame with nothing built before it collected the heap";
}

}  // namespace
}  // namespace ondrika
