#pragma once

// Threshold tests on prices and probabilities computed from decimal inputs. A difference such as
// 0.6 - 0.5 lands a hair below 0.1 in binary floating point; where a rule's threshold is a decimal,
// a value within 1e-9 of it counts as reaching it. Rules that state their own arithmetic (an explicit
// allowance, or a plain double comparison) do not use these.
namespace ondrika::Tolerance {

inline constexpr double epsilon = 1e-9;

// value >= threshold, counting a value within epsilon below it.
constexpr bool atLeast(double value, double threshold) { return value >= threshold - epsilon; }
// value < threshold, not counting a value within epsilon below it.
constexpr bool below(double value, double threshold) { return !atLeast(value, threshold); }
// value > threshold by more than epsilon.
constexpr bool above(double value, double threshold) { return value > threshold + epsilon; }
// value <= threshold, counting a value within epsilon above it.
constexpr bool atMost(double value, double threshold) { return !above(value, threshold); }

}  // namespace ondrika::Tolerance
