#include "app/design/animation_stepper.h"

#include <QtCore/QAbstractAnimation>
#include <QtCore/QCoreApplication>

#include <stdexcept>

#include "app/design/frame_clock.h"

namespace ondrika {

namespace {
AnimationStepper* active = nullptr;

// Queued work of the animation timers (starting and stopping them) runs from posted events;
// two rounds deliver what the first round posts.
void deliverPostedEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
}  // namespace

// The driver's time is the stepped time since the animation timer last started it; the total
// keeps counting across restarts for the frame clock.
class AnimationStepper::Driver : public QAnimationDriver {
public:
    qint64 elapsed() const override { return elapsed_; }
    qint64 total() const { return total_; }
    void frame(qint64 milliseconds) {
        elapsed_ += milliseconds;
        total_ += milliseconds;
        advance();
    }

protected:
    void start() override {
        elapsed_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 elapsed_ = 0;
    qint64 total_ = 0;
};

// Runs for the stepper's life. When every running animation is a pause (a delay, a QML Timer),
// Qt stops the driver and waits for the pauses on a wall-clock timer; a running animation keeps
// the driver in charge, so pauses and timers follow the stepped time too.
class AnimationStepper::Keeper : public QAbstractAnimation {
public:
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override {}
};

AnimationStepper::AnimationStepper(double clockStart)
    : driver_(std::make_unique<Driver>()), keeper_(std::make_unique<Keeper>()), clockStart_(clockStart) {
    if (active) throw std::logic_error("Only one animation stepper may run at a time");
    driver_->install();
    active = this;
    FrameClock::setSource([this] { return clock(); });
    keeper_->start();
    deliverPostedEvents();
    // Until now the animation system counted on the wall clock (between two steppers nobody
    // steps): a frame of no length brings its last frame up to now, so that the time since the
    // previous stepper's last frame, up to the 50 ms it does not skip by itself, is not added to
    // the first step of the animations started from here on.
    driver_->frame(0);
}

AnimationStepper::~AnimationStepper() {
    keeper_->stop();
    FrameClock::setSource({});
    driver_->uninstall();
    active = nullptr;
}

AnimationStepper* AnimationStepper::current() {
    return active;
}

void AnimationStepper::step(std::chrono::milliseconds duration) {
    deliverPostedEvents();
    const auto frames = std::max<std::chrono::milliseconds::rep>(1, (duration.count() + frame.count() - 1) / frame.count());
    for (std::chrono::milliseconds::rep i = 0; i < frames; ++i) {
        driver_->frame(frame.count());
        // Stepped frames are frames of a window someone looks at, shown or not: the moving pieces
        // are drawn at each one, whether or not their window holds the clock.
        FrameClock::instance().tick();
        deliverPostedEvents();
    }
}

void AnimationStepper::settle() {
    step(std::chrono::milliseconds(2500));
}

double AnimationStepper::clock() const {
    return clockStart_ + static_cast<double>(driver_->total()) / 1000.0;
}

}  // namespace ondrika
