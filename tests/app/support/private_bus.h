#pragma once
// What the tests that talk to a session bus share: they run only on a private one
// (tests/support/with-session-bus.sh), where stand-in services (the notification service, the
// tray's watcher and host) record what they are sent.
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

// Waits (briefly polling the bus) until nobody owns this name.
inline bool nameIsFree(const QString& service = kService) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    for (int round = 0; round < 2000; ++round) {
        if (!bus->isServiceRegistered(service).value()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A stand-in service program (tests/support/programs) that owns `service` on the private bus, for
// the life of the value: started with `arguments`, ready once it says so, ended with the value.
// It answers the test through its interface app.ondrika.test.Recorder at `path`.
class StandInService {
public:
    StandInService(const QString& program, QString service, QString path, const QStringList& arguments = {})
        : service_(std::move(service)), path_(std::move(path)) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        while (process_.waitForReadyRead(10000)) {
            if (process_.readAll().contains("ready")) {
                ready_ = true;
                break;
            }
        }
    }
    ~StandInService() {
        process_.terminate();
        process_.waitForFinished(10000);
        nameIsFree(service_);
    }
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    bool ready() const { return ready_; }

    // The answer of the Recorder's `method`; a failure of the test when it gives none. Asked
    // after a message of the test's, it comes after that message: the bus delivers one sender's
    // messages to one receiver in order.
    QDBusMessage ask(const QString& method, const QList<QVariant>& arguments = {}) const {
        QDBusMessage question = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("app.ondrika.test.Recorder"), method);
        question.setArguments(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(question, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << method.toStdString() << " went unanswered: " << reply.errorName().toStdString() << ": "
                          << reply.errorMessage().toStdString();
        }
        return reply;
    }
    // A Recorder method that answers a list of texts.
    QStringList texts(const QString& method) const {
        const QDBusMessage reply = ask(method);
        return reply.arguments().isEmpty() ? QStringList() : reply.arguments().first().toStringList();
    }

private:
    QString service_;
    QString path_;
    QProcess process_;
    bool ready_ = false;
};

#ifdef ONDRIKA_FAKE_NOTIFICATIONS
// The stand-in notification service, for the life of the value.
class FakeNotificationService {
public:
    FakeNotificationService()
        : service_(QStringLiteral(ONDRIKA_FAKE_NOTIFICATIONS), kService, QStringLiteral("/org/freedesktop/Notifications")) {}

    bool ready() const { return service_.ready(); }

    // Every Notify the service has seen. Asked after posting, it includes those posts.
    QList<QJsonObject> calls() const {
        QList<QJsonObject> calls;
        for (const QString& call : service_.texts(QStringLiteral("Calls"))) {
            calls.append(QJsonDocument::fromJson(call.toUtf8()).object());
        }
        return calls;
    }

private:
    StandInService service_;
};
#endif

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

// For tests that run only on a private bus and need no notification service free.
#define REQUIRE_PRIVATE_SESSION_BUS()                                               \
    if (!::ondrika::testing::onPrivateBus())                                        \
        GTEST_SKIP() << "runs only on a private bus: tests/support/with-session-bus.sh"; \
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())

}  // namespace ondrika::testing
