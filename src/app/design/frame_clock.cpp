/*
 * Keeps one time value for the whole process and records which pieces currently need it to
 * advance. A FrameHold combines its active flag with the visibility of its item's window and
 * reports the result to FrameClock::hold(). The clock announces when that starts or stops it, and
 * tick() publishes a new time. The time comes from a replaceable source, or from the wall clock
 * when none is set.
 */
#include "app/design/frame_clock.h"

#include <QtCore/QDateTime>
#include <QtGui/QWindow>
#include <QtQml/QJSEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "app/design/motion_rules.h"
#include "app/state/changed_value.h"

namespace ondrika {

namespace {

FrameClock::Source& source() {
    static FrameClock::Source current;
    return current;
}

double wallSeconds() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - motionReferenceUnixSeconds;
}

}  // namespace

FrameClock::FrameClock() : seconds_(now()) {}

FrameClock& FrameClock::instance() {
    static FrameClock* const clock = new FrameClock;  // lives as long as the process
    return *clock;
}

FrameClock* FrameClock::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

double FrameClock::now() const {
    return source() ? source()() : wallSeconds();
}

void FrameClock::tick() {
    const double next = now();
    if (changeValue(seconds_, next)) Q_EMIT secondsChanged();
}

// A repeated call with the same state returns at once, so a holder counts once however often it
// asks, and one release is enough.
void FrameClock::hold(const QObject* holder, bool active) {
    if (active == holders_.contains(holder)) return;
    // Read before the set changes, so that only a real start or stop gets past the comparison
    // below.
    const bool wasRunning = running();
    if (active) holders_.insert(holder);
    else holders_.remove(holder);
    if (running() == wasRunning) return;
    // A piece that comes on screen draws its first frame at the current time, not a stale one.
    if (running()) tick();
    Q_EMIT runningChanged();
}

// An empty source brings back the wall clock. The tick publishes the new source's time at once.
void FrameClock::setSource(Source replacement) {
    source() = std::move(replacement);
    instance().tick();
}

FrameHold::FrameHold(QObject* parent) : QObject(parent) {}

FrameHold::~FrameHold() {
    // The clock keeps the holder's bare address, so it must be removed before this object is gone.
    FrameClock::instance().hold(this, false);
}

void FrameHold::setActive(bool active) {
    if (!changeValue(active_, active)) return;
    update();
    Q_EMIT activeChanged();
}

// The piece is the item the hold is declared in; its window may come and go.
void FrameHold::componentComplete() {
    auto* piece = qobject_cast<QQuickItem*>(parent());
    if (!piece) return;
    windowChanged_ = connect(piece, &QQuickItem::windowChanged, this, &FrameHold::follow);
    // windowChanged reports only later changes, so a window the item already has is passed on by
    // hand.
    follow(piece->window());
}

void FrameHold::follow(QQuickWindow* window) {
    // Drops the previous window's connection first, so that window no longer triggers update().
    disconnect(visibilityChanged_);
    window_ = window;
    if (window) visibilityChanged_ = connect(window, &QWindow::visibilityChanged, this, &FrameHold::update);
    update();
}

void FrameHold::update() {
    // A hidden or minimized window counts as off screen, and so does a piece without a window.
    const bool onScreen = window_ && window_->isVisible() && window_->visibility() != QWindow::Minimized;
    const bool holding = active_ && onScreen;
    // The clock is told first, so it has already caught up when holdingChanged reaches its
    // listeners.
    FrameClock::instance().hold(this, holding);
    if (changeValue(holding_, holding)) Q_EMIT holdingChanged();
}

}  // namespace ondrika
