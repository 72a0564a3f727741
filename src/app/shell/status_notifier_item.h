#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusObjectPath>
#include <QtGui/QIcon>

class QDBusServiceWatcher;

namespace ondrika {
class StatusNotifierItemAdaptor;
}

namespace ondrika {

// One picture of an item's icon as the tray protocol carries it: ARGB32, in network byte order.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// The tooltip as the protocol carries it: an icon (by name or pictures), a title and a text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip);

// The program's item in the desktop's tray, spoken over the session bus as a StatusNotifierItem
// (the org.kde.StatusNotifierItem interface at /StatusNotifierItem, registered with the
// org.kde.StatusNotifierWatcher). Besides the icon and the tooltip it carries a label: the short
// text that hosts of the AppIndicator kind (GNOME's AppIndicator extension, Ubuntu's panel, MATE,
// Xfce, Budgie) draw beside the icon, the XAyatanaLabel property with its XAyatanaNewLabel signal.
// Other hosts (KDE Plasma) show the icon and the tooltip. It does no drawing of its own: the
// host's clicks come back as signals.
class StatusNotifierItem final : public QObject {
    Q_OBJECT

public:
    static const QString watcherService;  // org.kde.StatusNotifierWatcher

    // Whether `bus` has a watcher that says a host shows its items. Asks the bus and the watcher,
    // waiting for each at most `timeoutMs`; a silent or missing watcher counts as no host.
    static bool hostPresent(const QDBusConnection& bus = QDBusConnection::sessionBus(), int timeoutMs = 1000);

    // `id` names the item to the host (the application's name); `title` is its readable name.
    StatusNotifierItem(const QString& id, const QString& title,
                       const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Puts the item on the bus under a name of its own and registers it with the watcher, now and
    // whenever a watcher appears anew (a desktop shell that restarts). False when the bus refused
    // the name or the object.
    bool registerItem();
    // The bus name the item is registered under; empty before registerItem().
    QString serviceName() const { return serviceName_; }

    QString label() const { return label_; }
    // The text beside the icon; empty shows the icon alone. Hosts are told of every change.
    void setLabel(const QString& label);
    StatusNotifierToolTip toolTip() const { return toolTip_; }
    void setToolTip(const QString& title, const QString& text);
    StatusNotifierPixmaps iconPixmaps() const { return pixmaps_; }
    void setIcon(const QIcon& icon);

    QString id() const { return id_; }
    QString title() const { return title_; }

Q_SIGNALS:
    // The host's primary click (Activate) at a point on screen; 0, 0 when the host does not say.
    void activated(QPoint at);
    // The host's middle click (SecondaryActivate).
    void secondaryActivated(QPoint at);
    // The host asks for the item's menu (ContextMenu) at a point on screen.
    void contextMenuRequested(QPoint at);

private:
    friend class StatusNotifierItemAdaptor;
    void announce();

    QDBusConnection bus_;
    QString id_;
    QString title_;
    QString serviceName_;
    QString label_;
    StatusNotifierToolTip toolTip_;
    StatusNotifierPixmaps pixmaps_;
    StatusNotifierItemAdaptor* adaptor_ = nullptr;
    QDBusServiceWatcher* watcher_ = nullptr;
};

}  // namespace ondrika

Q_DECLARE_METATYPE(ondrika::StatusNotifierPixmap)
Q_DECLARE_METATYPE(ondrika::StatusNotifierToolTip)

namespace ondrika {

// The item's face on the bus: the interface's properties, methods and signals, read from and
// handed to the item.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(ondrika::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(ondrika::StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(ondrika::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(ondrika::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ label)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return item_.id(); }
    QString title() const { return item_.title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    // No exported menu: the host asks for it with ContextMenu, and the program shows its own.
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }
    bool itemIsMenu() const { return false; }
    StatusNotifierPixmaps iconPixmap() const { return item_.iconPixmaps(); }
    StatusNotifierPixmaps noPixmaps() const { return {}; }
    StatusNotifierToolTip toolTip() const { return item_.toolTip(); }
    QString label() const { return item_.label(); }

public Q_SLOTS:
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem& item_;
};

}  // namespace ondrika
