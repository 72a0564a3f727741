#pragma once

#include <cmath>

// The roundings of the buy and sell tickets. Every floor and ceiling of money and grid prices is
// nudged by a billionth, so that a value a hair off a whole step through binary rounding lands on it.
namespace ondrika::TicketRounding {

inline constexpr double nudge = 1e-9;

// Down (up) to a multiple of 1 / scale: floorTo(x, 100) is x floored to cents.
inline double floorTo(double value, double scale) { return std::floor(value * scale + nudge) / scale; }
inline double ceilTo(double value, double scale) { return std::ceil(value * scale - nudge) / scale; }
// To cents, halves away from zero.
inline double roundCents(double value) { return std::round(value * 100) / 100; }
// A tick that is not above 0 (or not a number) counts as one cent.
inline double usableTick(double tick) { return tick > 0 ? tick : 0.01; }

}  // namespace ondrika::TicketRounding
