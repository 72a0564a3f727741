#include "app/design/frame_clock.h"

#include <QtCore/QDateTime>
#include <QtQml/QJSEngine>

#include "app/design/motion_rules.h"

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
    if (next == seconds_) return;
    seconds_ = next;
    emit secondsChanged();
}

void FrameClock::hold(const QObject* holder, bool active) {
    if (active == holders_.contains(holder)) return;
    const bool wasRunning = running();
    if (active) holders_.insert(holder);
    else holders_.remove(holder);
    if (running() == wasRunning) return;
    // A piece that comes on screen draws its first frame at the current time, not a stale one.
    if (running()) tick();
    emit runningChanged();
}

void FrameClock::setSource(Source replacement) {
    source() = std::move(replacement);
    instance().tick();
}

FrameHold::FrameHold(QObject* parent) : QObject(parent) {}

FrameHold::~FrameHold() {
    FrameClock::instance().hold(this, false);
}

void FrameHold::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    FrameClock::instance().hold(this, active);
    emit activeChanged();
}

}  // namespace ondrika
