#pragma once

#include <optional>
#include <string>

#include "core/scoring/track_record.h"

// What the "Signals on trial" panel shows of one signal's grade: its chip, its bar and the line
// comparing its error with the price's.
namespace ondrika::SignalGrades {

// The chip: its text and its fill ("paper", "accent" or "pink").
struct Chip {
    std::string text;
    std::string fill;
    friend bool operator==(const Chip&, const Chip&) = default;
};

// "12 of 50 graded" until the signal has enough markets; then "Proven" (the same test that
// switches it on) or "Not beating the market".
Chip chip(const SignalGrade& grade);
// The bar's fill: n / 50, at most 1.
double bar(const SignalGrade& grade);
// The comparison of the two mean errors; none before the first graded market.
std::optional<std::string> caption(const SignalGrade& grade);

}  // namespace ondrika::SignalGrades
