#pragma once
// What the tests that talk to a session bus share: they run only on a private one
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

namespace ondrika::testing {

inline const QString kService = QStringLiteral("org.freedesktop.Notifications");

inline bool onPrivateBus() {
    const char* flag = std::getenv("ONDRIKA_PRIVATE_BUS");
    return flag && std::strcmp(flag, "1") == 0;
}

// Waits (briefly polling the bus) until nobody owns the notification service's name.
inline bool nameIsFree() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    for (int round = 0; round < 2000; ++round) {
        if (!bus->isServiceRegistered(kService).value()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The stand-in notification service, for the life of the value.
class FakeNotificationService {
public:
    FakeNotificationService() {
        process_.setProgram(QStringLiteral(ONDRIKA_FAKE_NOTIFICATIONS));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        while (process_.waitForReadyRead(10000)) {
            if (process_.readAll().contains("ready")) {
                ready_ = true;
                break;
            }
        }
    }
    ~FakeNotificationService() {
        process_.terminate();
        process_.waitForFinished(10000);
        nameIsFree();
    }
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    bool ready() const { return ready_; }

    // Every Notify the service has seen. Asked after posting, it includes those posts: the bus
    // delivers one sender's messages to one receiver in order.
    QList<QJsonObject> calls() const {
        const QDBusMessage ask = QDBusMessage::createMethodCall(
            kService, QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("app.ondrika.test.Recorder"),
            QStringLiteral("Calls"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
        QList<QJsonObject> calls;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << "Calls went unanswered: " << reply.errorName().toStdString() << ": "
                          << reply.errorMessage().toStdString();
            return calls;
        }
        for (const QString& call : reply.arguments().first().toStringList()) {
            calls.append(QJsonDocument::fromJson(call.toUtf8()).object());
        }
        return calls;
    }

private:
    QProcess process_;
    bool ready_ = false;
};

// Turns posting on or off for one test, and off again afterwards.
class PostsSwitched {
public:
    explicit PostsSwitched(bool on) { Notifier::setEnabled(on); }
    ~PostsSwitched() { Notifier::setEnabled(false); }
    PostsSwitched(const PostsSwitched&) = delete;
    PostsSwitched& operator=(const PostsSwitched&) = delete;
};

#define REQUIRE_PRIVATE_BUS()                                                       \
    if (!::ondrika::testing::onPrivateBus())                                        \
        GTEST_SKIP() << "runs only on a private bus: tests/support/with-session-bus.sh"; \
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());                       \
    ASSERT_TRUE(::ondrika::testing::nameIsFree())

}  // namespace ondrika::testing
