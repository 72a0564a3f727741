#pragma once

#include <QtCore/QObject>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace ondrika {

class Tray;

// The icon in the desktop's tray host: the chart symbol, the menu bar's line as its tooltip (an
// icon shows no text), the popup on a click and a menu with Open, Check wallets and Quit. Made
// only where QSystemTrayIcon::isSystemTrayAvailable(); it marks the tray as hosted.
class TrayIcon final : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(Tray& tray, QObject* parent = nullptr);

private:
    void updateTooltip();

    Tray& tray_;
    QMenu menu_;
    QSystemTrayIcon icon_;
};

}  // namespace ondrika
