#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;
class QQuickWindow;

namespace ondrika {

// The one clock of every continuous effect: the time of the current animation frame in seconds
// since 2001-01-01 00:00:00 UTC. It ticks only while a moving piece on screen holds it, so an idle
// or hidden window draws no frames; a FrameAnimation of the Motion singleton calls tick() on every
// frame, and stepped time (AnimationStepper) ticks it on every step.
class FrameClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double seconds READ seconds NOTIFY secondsChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    using Source = std::function<double()>;

    // The process-wide clock; every engine's singleton is this one object.
    static FrameClock& instance();
    static FrameClock* create(QQmlEngine*, QJSEngine*);

    double seconds() const { return seconds_; }
    bool running() const { return !holders_.isEmpty(); }

    // The time now, read from the source whether or not the clock is ticking.
    Q_INVOKABLE double now() const;
    Q_INVOKABLE void tick();

    // A holder keeps the clock ticking while it is active; it must let go before it is destroyed.
    void hold(const QObject* holder, bool active);

    // Replaces the wall clock (tests and off-screen renders step time themselves); an empty
    // source restores the wall clock.
    static void setSource(Source source);

Q_SIGNALS:
    void secondsChanged();
    void runningChanged();

private:
    FrameClock();

    double seconds_ = 0;
    QSet<const QObject*> holders_;
};

// Declared inside a moving piece: holds the frame clock while `active` (typically while the piece
// is visible and reduce motion is off) and the piece's window is on screen, that is shown and not
// minimised. A tray popup hidden most of the time so costs no frames.
class FrameHold : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)

public:
    explicit FrameHold(QObject* parent = nullptr);
    ~FrameHold() override;

    bool active() const { return active_; }
    void setActive(bool active);
    // Whether it holds the clock now: active, in a window that is on screen.
    bool holding() const { return holding_; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void activeChanged();
    void holdingChanged();

private:
    void follow(QQuickWindow* window);
    void update();

    bool active_ = false;
    bool holding_ = false;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection windowChanged_;
    QMetaObject::Connection visibilityChanged_;
};

}  // namespace ondrika
