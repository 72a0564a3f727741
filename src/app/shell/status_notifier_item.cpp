/*
 * Puts a tray item on the session bus and keeps the host's view of it current. Setters store a
 * value in the item and then emit a change signal on the adaptor; the host reads the value back
 * through the adaptor's properties. Clicks take the other way: the host calls an adaptor slot,
 * which emits the matching signal of the item. registerItem() has to succeed before a host can
 * find any of this, and serviceName_ records that it did.
 */
#include "app/shell/status_notifier_item.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtEndian>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <QtGui/QImage>

#include <atomic>

#include "app/state/changed_value.h"

namespace ondrika {

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// QtDBus can carry these structs only once their streaming operators are registered. The static
// makes that happen on the first call alone, however many items are built.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusNotifierPixmap>();
        qDBusRegisterMetaType<StatusNotifierPixmaps>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    (void)registered;
}

// The icon's pictures at the sizes trays draw, as ARGB32 in network byte order.
StatusNotifierPixmaps pixmapsOf(const QIcon& icon) {
    StatusNotifierPixmaps pixmaps;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        // An icon without a picture gives a null image and adds no entry, so an empty icon ends as
        // an empty list.
        const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        StatusNotifierPixmap pixmap{image.width(), image.height(), {}};
        // Sized from the image itself, not from `side`, since an icon may return another size than
        // asked. Four bytes a pixel: 16 by 16 takes 1024.
        pixmap.bytes.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            // The alpha byte goes first whatever the machine's byte order: 0x80FF0000 is written
            // as 80 FF 00 00.
            for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian(line[x]);
        }
        pixmaps.append(std::move(pixmap));
    }
    return pixmaps;
}

}  // namespace

// The order of the fields is the wire format, (iiay), and the reading operator must match it.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

// Goes out as (sa(iiay)ss); the pictures in the middle use the pixmap operator above.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

const QString StatusNotifierItem::watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Asks in two steps, so a missing watcher is found without calling it. A failed reply to the first
// question reads as false as well.
bool StatusNotifierItem::hostPresent(const QDBusConnection& bus, int timeoutMs) {
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(watcherService).value()) return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(ask, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // Properties.Get wraps its answer in a variant, so the bool is unpacked from inside it.
    return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

StatusNotifierItem::StatusNotifierItem(const QString& id, const QString& title, const QDBusConnection& bus,
                                       QObject* parent)
    : QObject(parent), bus_(bus), id_(id), title_(title) {
    registerTypes();
    toolTip_.title = title;
    // The adaptor is a child of the item, which is how ExportAdaptors finds it and how it gets
    // deleted.
    adaptor_ = new StatusNotifierItemAdaptor(*this);
}

StatusNotifierItem::~StatusNotifierItem() {
    if (serviceName_.isEmpty()) return;
    bus_.unregisterObject(itemPath);
    bus_.unregisterService(serviceName_);
}

// A second call after success changes nothing. The object goes up before the name, so whoever sees
// the name finds the object there, and a refused name takes the object down again.
bool StatusNotifierItem::registerItem() {
    if (!serviceName_.isEmpty()) return true;
    // One name per item of this process, as the protocol asks: org.kde.StatusNotifierItem-PID-N.
    static std::atomic<int> items{0};
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++items);
    if (!bus_.registerObject(itemPath, this, QDBusConnection::ExportAdaptors)) return false;
    if (!bus_.registerService(name)) {
        bus_.unregisterObject(itemPath);
        return false;
    }
    // Set only after both steps succeeded: the destructor takes it as the sign that there is
    // something to withdraw, and announce() sends it.
    serviceName_ = name;
    // A watcher that comes (again) later, as when the desktop's shell restarts, learns of the item.
    watcher_ = new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierItem::announce);
    announce();
    return true;
}

void StatusNotifierItem::announce() {
    QDBusMessage message = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherInterface,
                                                          QStringLiteral("RegisterStatusNotifierItem"));
    message << serviceName_;
    // Not waited for: without a watcher nothing shows the item, and nothing else depends on it.
    bus_.send(message);
}

void StatusNotifierItem::setLabel(const QString& label) {
    if (!changeValue(label_, label)) return;
    // The label is sent as its own guide too, just as the XAyatanaLabelGuide property returns it.
    Q_EMIT adaptor_->XAyatanaNewLabel(label_, label_);
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
    if (title == toolTip_.title && text == toolTip_.text) return;
    toolTip_.title = title;
    toolTip_.text = text;
    // The signal carries no text, so the new values must be stored before it tells the host to
    // read them.
    Q_EMIT adaptor_->NewToolTip();
}

// Does not compare with the old icon: each call renders the pictures again and signals the host.
void StatusNotifierItem::setIcon(const QIcon& icon) {
    pixmaps_ = pixmapsOf(icon);
    Q_EMIT adaptor_->NewIcon();
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem& item) : QDBusAbstractAdaptor(&item), item_(item) {}

// A host that sends 0, 0 yields a null QPoint, which receivers can test with isNull().
void StatusNotifierItemAdaptor::ContextMenu(int x, int y) { Q_EMIT item_.contextMenuRequested(QPoint(x, y)); }

void StatusNotifierItemAdaptor::Activate(int x, int y) { Q_EMIT item_.activated(QPoint(x, y)); }

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) { Q_EMIT item_.secondaryActivated(QPoint(x, y)); }

// Accepted and ignored; without the slot the host's call would get an error reply.
void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

}  // namespace ondrika
