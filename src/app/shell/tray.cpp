/*
 * Runs the tray's actions and the popup window, and decides whether the program outlives its last
 * window. The menu presenter feeds the popup and the item's label, and its requests to open or
 * quit come back here as signals. The popup is built at its first toggle and afterwards only shown
 * and hidden. hosted_ links the two halves: attach() or setHosted() sets it, and
 * lastWindowClosed() quits while it is false.
 */
#include "app/shell/tray.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>

#include "app/shell/status_notifier_item.h"
#include "app/presenters/tray/menu_bar_presenter.h"

namespace ondrika {

namespace {

const QUrl popupSource(QStringLiteral("qrc:/qt/qml/Ondrika/Views/tray/TrayPopup.qml"));

}  // namespace

Tray::Tray(AppState& state, QQmlEngine& engine, QQuickWindow& mainWindow, Options options, QObject* parent)
    : QObject(parent), state_(state), engine_(engine), mainWindow_(&mainWindow), options_(std::move(options)),
      menu_(new MenuBarPresenter(this)) {
    menu_->setState(&state_);
    connect(menu_, &MenuBarPresenter::mainWindowWanted, this, [this] {
        if (popup_) popup_->hide();
        showMain();
    });
    connect(menu_, &MenuBarPresenter::quitWanted, this, &Tray::quit);
}

Tray::~Tray() {
    // The popup was created without a parent. Deleting it here takes it down before menu_, a child
    // of this object that the popup was given as a property.
    delete popup_.data();
}

void Tray::showMain() {
    if (!mainWindow_) return;
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->requestActivate();
}

void Tray::quit() {
    if (popup_) popup_->hide();
    if (options_.quit) options_.quit();
    else QCoreApplication::quit();
}

void Tray::buildPopup() {
    QQmlComponent component(&engine_, popupSource);
    // `menu` is passed as an initial property, so it is set before the popup's bindings first run.
    QObject* built = component.createWithInitialProperties({{QStringLiteral("menu"), QVariant::fromValue(menu_)}});
    popup_ = qobject_cast<QQuickWindow*>(built);
    if (!popup_) {
        // A root object that is not a window is dropped, and popup_ stays null, so the next toggle
        // tries again.
        delete built;
        qWarning("The tray's popup could not be built: %s", qPrintable(component.errorString()));
    }
}

void Tray::togglePopup(QRect near) {
    if (!popup_) buildPopup();
    if (!popup_) return;
    if (popup_->isVisible()) {
        popup_->hide();
        return;
    }
    // Under the icon, its left edge with the icon's, kept on the icon's screen; or at the pointer.
    const QPoint anchor = near.isEmpty() ? QCursor::pos() : QPoint(near.left(), near.top() + near.height());
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // For an icon at top 1050, 24 high, the anchor is y 1074; a popup 400 high would pass a bottom
    // of 1079, so it moves to 1050 - 400 = 650.
    QPoint at = anchor;
    if (screen) {
        const QRect room = screen->availableGeometry();
        // An icon at the foot of the screen opens the popup above it.
        if (at.y() + popup_->height() > room.bottom()) at.setY((near.isEmpty() ? anchor.y() : near.top()) - popup_->height());
        // With room from 0 to 1919 and a popup 360 wide, x 1800 becomes 1559. The inner max keeps
        // the upper bound from dropping below the lower one, which std::clamp does not allow; a
        // popup too big for the room starts at its left or top edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup_->width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - popup_->height())));
    }
    popup_->setPosition(at);
    popup_->show();
    popup_->raise();
    popup_->requestActivate();
}

void Tray::lastWindowClosed() {
    if (!hosted_) quit();
}

bool Tray::attach(StatusNotifierItem& item) {
    const auto follow = [this, item = QPointer<StatusNotifierItem>(&item)] {
        if (!item) return;
        const QString text = menu_->menuBarText();
        item->setLabel(text);
        // Hosts that draw no label show the line as the tooltip.
        item->setToolTip(QStringLiteral("Ondrika"), text);
    };
    // The item is the connection's context, so the updates stop when it is destroyed.
    connect(menu_, &MenuBarPresenter::changed, &item, follow);
    follow();
    connect(&item, &StatusNotifierItem::activated, this, [this](QPoint at) {
        // The point becomes a 1 by 1 rectangle because togglePopup() takes an empty one to mean an
        // unknown place.
        togglePopup(at.isNull() ? QRect() : QRect(at, QSize(1, 1)));
    });
    // Registered after its label is set, so the host's first read has the line.
    hosted_ = item.registerItem();
    return hosted_;
}

}  // namespace ondrika
