#pragma once

#include <chrono>
#include <memory>

namespace ondrika {

// Takes the animations of the GUI thread off the wall clock for its lifetime: they move only
// when stepped, 16 ms frame by 16 ms frame, and the frame clock of the moving pieces follows the
// same stepped time from `clockStart` (motion-clock seconds), ticking at every step even for
// windows that are never shown. Renders and screen tests use it to
// show an animation's end state, or any moment of it, without waiting. One at a time.
class AnimationStepper {
public:
    // A fixed instant, so that renders of continuous effects come out the same every time; after
    // a render's settle the sweep bands cross the left part of the window, where they show.
    static constexpr double defaultClockStart = 760'000'000.57;
    static constexpr std::chrono::milliseconds frame{16};

    explicit AnimationStepper(double clockStart = defaultClockStart);
    ~AnimationStepper();
    AnimationStepper(const AnimationStepper&) = delete;
    AnimationStepper& operator=(const AnimationStepper&) = delete;

    // The stepper in charge now, if any.
    static AnimationStepper* current();

    // Moves time on by `duration` (whole frames, at least one), delivering the events each frame posts.
    void step(std::chrono::milliseconds duration);
    // Steps 2.5 s: long enough for every entrance and change of the design kit to come to rest
    // (the longest is a reveal delayed 0.5 s that then springs into place).
    void settle();
    // The stepped motion clock, in seconds since 2001-01-01 00:00:00 UTC.
    double clock() const;

private:
    class Driver;
    class Keeper;
    std::unique_ptr<Driver> driver_;
    std::unique_ptr<Keeper> keeper_;
    double clockStart_;
};

}  // namespace ondrika
