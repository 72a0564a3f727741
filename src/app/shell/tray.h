#pragma once

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtQuick/QQuickWindow>

class QQmlEngine;


namespace ondrika {

class AppState;
class MenuBarPresenter;
class StatusNotifierItem;

// The program's place in the desktop's tray: the actions of the tray icon's menu and of its
// popup (the menu-bar popover in a frameless window 360 wide), and what closing the main window
// means. The icon itself (TrayIcon, on Qt Widgets) exists only where the desktop has a tray host:
// a StatusNotifierItem of our own where a StatusNotifier host runs, so the menu bar's line shows
// beside the icon, else Qt's tray icon; without one the program runs without it, and closing the
// main window ends the program, since nothing could show it again.
class Tray final : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Ends the program; none: the application's quit.
        std::function<void()> quit;
    };

    // The popup is built on `engine` the first time it opens, over `state`; `mainWindow` is the
    // window Open shows.
    Tray(AppState& state, QQmlEngine& engine, QQuickWindow& mainWindow, Options options = {}, QObject* parent = nullptr);
    ~Tray() override;
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Whether an icon sits in a tray host, so the program can be reached with its window closed.
    bool hosted() const { return hosted_; }
    void setHosted(bool hosted) { hosted_ = hosted; }

    // Open: shows, raises and activates the main window; its screen stays as it was.
    void showMain();
    // Quit: ends the program through its usual quit (the bounded stop of the inference server).
    void quit();
    // The icon's click: opens the popup under the icon's place on screen (`near`), or at the
    // pointer when the desktop does not tell where the icon is (an empty rectangle); closes it
    // when it is open.
    void togglePopup(QRect near = {});
    // The popup's window once it was built; none before.
    QQuickWindow* popup() const { return popup_; }
    // The presenter behind the popup and the icon's tooltip.
    MenuBarPresenter& menu() const { return *menu_; }

    // The last window was closed: without a tray the program ends.
    void lastWindowClosed();

    // Makes `item` this tray's item: the menu bar's line as its label and tooltip, kept up to
    // date, and its primary click toggling the popup at the point the host names; then registers
    // it with the desktop's watcher. The tray is hosted once the bus took the item: false when it
    // refused it. The item's menu is the caller's (it needs Qt Widgets).
    bool attach(StatusNotifierItem& item);

private:
    void buildPopup();

    AppState& state_;
    QQmlEngine& engine_;
    QPointer<QQuickWindow> mainWindow_;
    Options options_;
    bool hosted_ = false;
    MenuBarPresenter* menu_;
    QPointer<QQuickWindow> popup_;
};

}  // namespace ondrika
