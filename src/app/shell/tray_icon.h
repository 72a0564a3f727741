#pragma once

#include <memory>

#include <QtCore/QObject>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace ondrika {

class StatusNotifierItem;
class Tray;

// The icon in the desktop's tray host: the chart symbol, the popup on a click and a menu with
// Open, Check wallets and Quit. Where a StatusNotifier host runs (on the session bus's
// org.kde.StatusNotifierWatcher) it is a StatusNotifierItem of our own, which carries the menu
// bar's line as the label beside the icon and as its tooltip; elsewhere, where Qt finds a tray, a
// QSystemTrayIcon with the line as its tooltip (an icon alone shows no text). Made only where one
// of the two shows; it marks the tray as hosted.
class TrayIcon final : public QObject {
    Q_OBJECT

public:
    // The icon the desktop has room for; none without a tray host of either kind.
    static std::unique_ptr<TrayIcon> make(Tray& tray);
    ~TrayIcon() override;

private:
    explicit TrayIcon(Tray& tray);
    // Our item, where the bus takes it; false leaves nothing behind.
    bool showItem();
    // Qt's tray icon, with the line as its tooltip.
    void showQtIcon();
    void updateTooltip();

    Tray& tray_;
    QMenu menu_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace ondrika
