// A stand-in for the desktop's tray, for the tray item's tests on a private session bus:
//   fake-status-notifier-watcher [--no-host]
//     owns org.kde.StatusNotifierWatcher (at /StatusNotifierWatcher) and takes the items that
//     register with it; says "ready" on standard output once it answers calls, and ends with its
//     parent. With --no-host it says that no host shows the items.
// It is also the host, as one of the AppIndicator kind: it reads each registered item's
// XAyatanaLabel and ToolTip when the item registers and again at each XAyatanaNewLabel and
// NewToolTip the item sends, and remembers what it read.
// The test reads and drives it through the interface app.ondrika.test.Recorder (same path):
//   Items() -> as: the registered items' names, as they registered
//   Labels() -> as: every label read, oldest first
//   ToolTips() -> as: every tooltip read, "title|text", oldest first
//   Click(s method, i x, i y): sends the newest item Activate, SecondaryActivate or ContextMenu.
#include <cstdio>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include "fake_bus_service.h"

namespace {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kRecorder = QStringLiteral("app.ondrika.test.Recorder");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

class Watcher final : public QDBusVirtualObject {
    Q_OBJECT

public:
    Watcher(QDBusConnection bus, bool host) : bus_(std::move(bus)), host_(host) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (message.interface() == kService && member == QStringLiteral("RegisterStatusNotifierItem")) {
            // The item names itself by its bus name (or, as some do, by its path: then the sender).
            QString name = message.arguments().value(0).toString();
            if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) name = message.service();
            items_ << name;
            connection.send(message.createReply());
            follow(name);
            return true;
        }
        if (message.interface() == kService && member == QStringLiteral("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == kProperties && member == QStringLiteral("Get")) {
            const QString property = message.arguments().value(1).toString();
            QVariant value;
            if (property == QStringLiteral("IsStatusNotifierHostRegistered")) value = host_;
            else if (property == QStringLiteral("RegisteredStatusNotifierItems")) value = items_;
            else if (property == QStringLiteral("ProtocolVersion")) value = 0;
            else return false;
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        if (message.interface() == kRecorder) {
            if (member == QStringLiteral("Items")) connection.send(message.createReply(items_));
            else if (member == QStringLiteral("Labels")) connection.send(message.createReply(labels_));
            else if (member == QStringLiteral("ToolTips")) connection.send(message.createReply(toolTips_));
            else if (member == QStringLiteral("Click")) click(message, connection);
            else return false;
            return true;
        }
        return false;
    }

private Q_SLOTS:
    void labelChanged(const QDBusMessage& signal) { readLabel(signal.service()); }
    void toolTipChanged(const QDBusMessage& signal) { readToolTip(signal.service()); }

private:
    void follow(const QString& item) {
        bus_.connect(item, kItemPath, kItemInterface, QStringLiteral("XAyatanaNewLabel"), this,
                     SLOT(labelChanged(QDBusMessage)));
        bus_.connect(item, kItemPath, kItemInterface, QStringLiteral("NewToolTip"), this,
                     SLOT(toolTipChanged(QDBusMessage)));
        readLabel(item);
        readToolTip(item);
    }

    // Reads one of the item's properties without waiting: the item answers from its own event loop.
    template <typename Then>
    void read(const QString& item, const QString& property, Then then) {
        QDBusMessage get = QDBusMessage::createMethodCall(item, kItemPath, kProperties, QStringLiteral("Get"));
        get << kItemInterface << property;
        auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get, 10000), this);
        QObject::connect(call, &QDBusPendingCallWatcher::finished, this, [call, then] {
            const QDBusMessage reply = call->reply();
            call->deleteLater();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                std::fprintf(stderr, "fake-status-notifier-watcher: %s\n", qPrintable(reply.errorMessage()));
                return;
            }
            then(reply.arguments().front().value<QDBusVariant>().variant());
        });
    }

    void readLabel(const QString& item) {
        read(item, QStringLiteral("XAyatanaLabel"), [this](const QVariant& value) { labels_ << value.toString(); });
    }

    void readToolTip(const QString& item) {
        read(item, QStringLiteral("ToolTip"), [this](const QVariant& value) {
            // (s a(iiay) s s): icon name, pictures, title, text.
            const QDBusArgument tip = value.value<QDBusArgument>();
            QString iconName, title, text;
            tip.beginStructure();
            tip >> iconName;
            tip.beginArray();
            while (!tip.atEnd()) {
                int width = 0, height = 0;
                QByteArray bytes;
                tip.beginStructure();
                tip >> width >> height >> bytes;
                tip.endStructure();
            }
            tip.endArray();
            tip >> title >> text;
            tip.endStructure();
            toolTips_ << title + QLatin1Char('|') + text;
        });
    }

    void click(const QDBusMessage& message, const QDBusConnection& connection) {
        const QList<QVariant> arguments = message.arguments();
        if (!items_.isEmpty()) {
            QDBusMessage call = QDBusMessage::createMethodCall(items_.back(), kItemPath, kItemInterface,
                                                               arguments.value(0).toString());
            call << arguments.value(1).toInt() << arguments.value(2).toInt();
            bus_.send(call);
        }
        connection.send(message.createReply());
    }

    QDBusConnection bus_;
    bool host_;
    QStringList items_;
    QStringList labels_;
    QStringList toolTips_;
};

}  // namespace

int main(int argc, char** argv) {
    return ondrika::testing::serveOnSessionBus(argc, argv, "fake-status-notifier-watcher", kService, kPath,
                                               [](QDBusConnection& bus, const QStringList& arguments) {
                                                   const bool host = !arguments.contains(QStringLiteral("--no-host"));
                                                   return std::make_unique<Watcher>(bus, host);
                                               });
}

#include "fake_status_notifier_watcher.moc"
