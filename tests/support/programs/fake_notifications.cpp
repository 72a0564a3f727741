// A stand-in for the desktop's notification service, for the notifier's tests on a private
// session bus:
//   fake-notifications
//     owns org.freedesktop.Notifications, answers Notify with a fresh id and remembers each call,
//     says "ready" on standard output once it owns the name and answers calls, and ends with its
//     parent.
// The calls seen so far come back, oldest first, from the method Calls of the interface
// app.ondrika.test.Recorder (same path), each one a JSON object:
//   {"signature", "appName", "replacesId", "icon", "summary", "body", "actions", "hints", "timeout"}.
// A caller that asks after posting sees its posts: the bus keeps one sender's messages in order.
#include <memory>
#include <mutex>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVirtualObject>

#include "fake_bus_service.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kRecorder = QStringLiteral("app.ondrika.test.Recorder");

QVariantMap mapOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

QJsonObject recordOf(const QDBusMessage& message) {
    QJsonObject call{{"signature", message.signature()}};
    const QList<QVariant> arguments = message.arguments();
    if (message.signature() != QStringLiteral("susssasa{sv}i") || arguments.size() != 8) return call;
    call["appName"] = arguments[0].toString();
    call["replacesId"] = static_cast<qint64>(arguments[1].toUInt());
    call["icon"] = arguments[2].toString();
    call["summary"] = arguments[3].toString();
    call["body"] = arguments[4].toString();
    call["actions"] = QJsonArray::fromStringList(arguments[5].toStringList());
    call["hints"] = QJsonObject::fromVariantMap(mapOf(arguments[6]));
    call["timeout"] = arguments[7].toInt();
    return call;
}

class NotificationService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == kService && message.member() == QStringLiteral("Notify")) {
            uint id = 0;
            {
                std::lock_guard lock(mutex_);
                calls_.append(QString::fromUtf8(QJsonDocument(recordOf(message)).toJson(QJsonDocument::Compact)));
                id = static_cast<uint>(calls_.size());
            }
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.interface() == kRecorder && message.member() == QStringLiteral("Calls")) {
            std::lock_guard lock(mutex_);
            connection.send(message.createReply(calls_));
            return true;
        }
        return false;
    }

private:
    std::mutex mutex_;
    QStringList calls_;
};

}  // namespace

int main(int argc, char** argv) {
    return ondrika::testing::serveOnSessionBus(argc, argv, "fake-notifications", kService, kPath,
                                               [](QDBusConnection&, const QStringList&) {
                                                   return std::make_unique<NotificationService>();
                                               });
}
