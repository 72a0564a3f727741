// These tests talk to a session bus, so they run only on a private one
// (tests/support/with-session-bus.sh), where a stand-in notification service records the calls.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>

#include "app/state/notifier.h"
#include "app/support/private_bus.h"

namespace ondrika {
namespace {

using testing::FakeNotificationService;
using testing::PostsSwitched;

TEST(Notifier, postingIsOffUntilTheApplicationTurnsItOn) {
    REQUIRE_PRIVATE_BUS();
    EXPECT_FALSE(Notifier::enabled());
}

TEST(Notifier, twoEqualPostsShowTwoNotificationsAsOndrikaWithItsIconEntryAndTheDesktopsOwnTimeout) {
    REQUIRE_PRIVATE_BUS();
    FakeNotificationService service;
    ASSERT_TRUE(service.ready());
    PostsSwitched on(true);

    Notifier::post("Price move", "Will it rain in Paris? moved 7 points · now 63¢");
    Notifier::post("Price move", "Will it rain in Paris? moved 7 points · now 63¢");

    const QList<QJsonObject> calls = service.calls();
    ASSERT_EQ(calls.size(), 2);
    for (const QJsonObject& call : calls) {
        EXPECT_EQ(call["signature"].toString(), "susssasa{sv}i");
        EXPECT_EQ(call["appName"].toString(), "Ondrika");
        EXPECT_EQ(call["replacesId"].toInt(-1), 0);  // a new notification each time
        // The desktop names and draws them as the application of the desktop entry.
        EXPECT_EQ(call["icon"].toString(), "app.ondrika");
        EXPECT_EQ(call["summary"].toString(), "Price move");
        EXPECT_EQ(call["body"].toString(), QString::fromUtf8("Will it rain in Paris? moved 7 points · now 63¢"));
        EXPECT_EQ(call["actions"].toArray().size(), 0);
        EXPECT_EQ(call["hints"].toObject(), (QJsonObject{{"desktop-entry", "app.ondrika"}}));
        EXPECT_EQ(call["timeout"].toInt(0), -1);
    }
}

TEST(Notifier, withPostingOffNothingReachesTheBus) {
    REQUIRE_PRIVATE_BUS();
    FakeNotificationService service;
    ASSERT_TRUE(service.ready());
    {
        PostsSwitched off(false);
        Notifier::post("Practice bet settled", "You won $12.50");
    }
    // A post after it marks the end: anything the first one sent would arrive before it.
    PostsSwitched on(true);
    Notifier::post("Marker", "after");

    const QList<QJsonObject> calls = service.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0]["summary"].toString(), "Marker");
}

TEST(Notifier, withNoNotificationServiceAPostIsDroppedQuietly) {
    REQUIRE_PRIVATE_BUS();
    PostsSwitched on(true);
    EXPECT_NO_THROW(Notifier::post("Model ready", "The built-in AI is set up"));

    // The dropped post did not wait anywhere for a service to come, and the bus still works.
    FakeNotificationService service;
    ASSERT_TRUE(service.ready());
    Notifier::post("Model ready", "second");
    const QList<QJsonObject> calls = service.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0]["body"].toString(), "second");
}

}  // namespace
}  // namespace ondrika
