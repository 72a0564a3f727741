#include "app/design/motion_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ondrika {

namespace {

// How far `seconds` is through the current cycle of `period`, in [0, 1). A reading a hair short
// of a whole number of cycles (as decimal periods such as 1.7 give in binary) counts as the start
// of the next one, so every multiple of the period is exactly the start of a cycle.
double cycle(double seconds, double period) {
    if (!std::isfinite(seconds) || !(period > 0)) return 0;
    const double cycles = seconds / period;
    const double fraction = cycles - std::floor(cycles);
    return fraction > 1 - 1e-6 ? 0 : fraction;
}

}  // namespace

Motion::SpringAnimationParameters Motion::springAnimation(double response, double dampingFraction) {
    // One step maps (distance left, velocity) linearly; its two eigenvalues multiply to
    // 1 - damping and add to 2 - damping - spring x step. Choosing them as the designed spring's
    // two modes over one step makes the stepped motion decay and swing as the spring does.
    const double h = springAnimationStep;
    const double angular = 2 * std::numbers::pi / response;
    const double decay = std::exp(-dampingFraction * angular * h);
    const double detune = std::abs(1 - dampingFraction * dampingFraction);
    const double turn = dampingFraction < 1 ? std::cos(angular * std::sqrt(detune) * h)
                                             : std::cosh(angular * std::sqrt(detune) * h);
    const double damping = 1 - decay * decay;
    const double spring = (2 - damping - 2 * decay * turn) / h;
    return {spring, damping};
}

double Reveal::delay(int index, double step) {
    return std::clamp(index, 0, 10) * step;
}

double SweepBand::offset(double seconds, double period, double windowX) {
    const double p = cycle(seconds, period);
    const double eased = p * p * (3 - 2 * p);
    return eased * travel - bandWidth - windowX;
}

double TextShimmer::bandWidth(double contentWidth) {
    return std::max(0.45 * contentWidth, 60.0);
}

double TextShimmer::bandOffset(double seconds, double contentWidth) {
    const double phase = cycle(seconds, period);
    const double band = bandWidth(contentWidth);
    return phase * (band + contentWidth) - band;
}

double PulseDot::phase(double seconds, bool reduceMotion) {
    return reduceMotion ? 0 : cycle(seconds, period);
}

double PulseDot::frameSide(double size) {
    return 2.8 * size;
}

double PulseDot::ringDiameter(double size, double phase) {
    return size * (1 + 1.7 * phase);
}

double PulseDot::ringOpacity(double phase, bool reduceMotion) {
    return reduceMotion ? 0 : (1 - phase) * 0.5;
}

double ThinkingDots::level(double seconds, int index, bool reduceMotion) {
    if (reduceMotion) return 0.6;
    // Only the phase matters; taking it first keeps sin() exact for clocks far from the reference.
    return std::max(0.0, std::sin(2 * std::numbers::pi * cycle(seconds, period) - 0.75 * index));
}

double ThinkingDots::opacity(double level) {
    return 0.35 + 0.65 * level;
}

double ThinkingDots::rise(double level) {
    return 3.5 * level;
}

long long Elapsed::wholeSeconds(double since, double now) {
    const double difference = now - since;
    if (!(difference > 0)) return 0;  // also NaN
    if (difference >= 9.0e15) return 9'000'000'000'000'000LL;
    return static_cast<long long>(difference);
}

std::string Elapsed::text(double since, double now) {
    const long long seconds = wholeSeconds(since, now);
    const long long rest = seconds % 60;
    return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

}  // namespace ondrika
