#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubator>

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

TEST(SlicedIncubation, buildsWhatIsAskedAsynchronouslyBetweenEventsAndThenStopsItsTimer) {
    QQmlEngine engine;
    SlicedIncubation slices;
    engine.setIncubationController(&slices);
    EXPECT_FALSE(slices.building()) << "nothing to build, no timer";

    QQmlComponent component(&engine);
    component.setData(asynchronousLoader, QUrl(QStringLiteral("sliced.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> root(component.create());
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

}  // namespace
}  // namespace ondrika
