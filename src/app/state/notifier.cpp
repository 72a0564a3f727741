#include "app/state/notifier.h"

#include <atomic>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace ondrika::Notifier {

namespace {

std::atomic<bool> postsEnabled{false};

// The desktop entry and icon-theme name the program installs as (app.ondrika.desktop): the desktop
// shows the notification as Ondrika's, with its icon, and groups and lets the user silence them.
// Without the entry installed the desktop shows them all the same, with its own icon.
const QString desktopEntry = QStringLiteral("app.ondrika");

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

void setEnabled(bool enabled) { postsEnabled.store(enabled); }

bool enabled() { return postsEnabled.load(); }

void post(std::string_view title, std::string_view body) {
    if (!enabled()) return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify << QStringLiteral("Ondrika")   // app_name
           << 0u                          // replaces_id: 0 asks for a new notification every time
           << desktopEntry                // app_icon, by its name in the icon theme
           << text(title)                 // summary
           << text(body)                  // body
           << QStringList()               // actions: none
           << QVariantMap{{QStringLiteral("desktop-entry"), desktopEntry}}  // hints
           << -1;                         // expire_timeout: the desktop's own
    // Sent without waiting for an answer: a missing service or a refusal is not the caller's
    // business, and nothing on the GUI thread waits for the bus.
    QDBusConnection::sessionBus().send(notify);
}

}  // namespace ondrika::Notifier
