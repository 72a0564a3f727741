#pragma once

#include <string>

// The arithmetic behind the moving pieces of the design kit. Every continuous effect is a pure
// function of the wall clock, given in seconds since 2001-01-01 00:00:00 UTC, so that all
// instances of a piece run in step. Lengths are in points (logical pixels).
namespace ondrika {

// Seconds from the Unix epoch to the motion clock's reference instant, 2001-01-01 00:00:00 UTC.
inline constexpr double motionReferenceUnixSeconds = 978307200.0;

namespace Motion {

// Qt Quick's SpringAnimation steps its spring every 16 ms as
//   velocity += spring * (target - value) - damping * velocity;  value += velocity * 0.016
inline constexpr double springAnimationStep = 0.016;

struct SpringAnimationParameters {
    double spring = 0;
    double damping = 0;
};

// A spring described by its response (seconds per oscillation were it undamped) and its
// damping fraction (1 is critical), as the SpringAnimation parameters whose steps decay and swing
// as that spring does, frame by frame.
SpringAnimationParameters springAnimation(double response, double dampingFraction);

// The timing curve of bars, rings and numbers drawn in for the first time.
inline constexpr double drawSeconds = 1.1;
inline constexpr double drawControlPoints[4] = {0.22, 1.0, 0.36, 1.0};

}  // namespace Motion

namespace Reveal {
inline constexpr double rise = 14;             // how far the content rises into place
inline constexpr double reducedSeconds = 0.2;  // the ease-out used under reduce motion
// The delay of the item at `index` in a staggered reveal: min(index, 10) x step.
double delay(int index, double step);
}  // namespace Reveal

namespace SweepBand {
inline constexpr double bandWidth = 380;
inline constexpr double travel = 2080;  // from 380 left of the window to 1700 right of it
// The band's horizontal offset inside its space, whose left edge lies at `windowX` in window
// coordinates: every band with the same period sits at the same window position.
double offset(double seconds, double period, double windowX);
}  // namespace SweepBand

namespace TextShimmer {
inline constexpr double period = 2;
double bandWidth(double contentWidth);                    // max(0.45 x width, 60)
double bandOffset(double seconds, double contentWidth);  // left edge of the band in the text
}  // namespace TextShimmer

namespace PulseDot {
inline constexpr double period = 1.6;
double phase(double seconds, bool reduceMotion);       // 0..1, 0 under reduce motion
double frameSide(double size);                          // the square the dot occupies
double ringDiameter(double size, double phase);
double ringOpacity(double phase, bool reduceMotion);
}  // namespace PulseDot

namespace ThinkingDots {
inline constexpr double period = 1.1;
// How far dot `index` (0, 1, 2) is through its bounce: 0..1, or 0.6 held still under reduce motion.
double level(double seconds, int index, bool reduceMotion);
double opacity(double level);
double rise(double level);
}  // namespace ThinkingDots

namespace Elapsed {
// Whole seconds from `since` to `now` (both on the motion clock), never below zero.
long long wholeSeconds(double since, double now);
// "m:ss", minutes without an upper bound: 75 s is "1:15", an hour "60:00".
std::string text(double since, double now);
}  // namespace Elapsed

}  // namespace ondrika
