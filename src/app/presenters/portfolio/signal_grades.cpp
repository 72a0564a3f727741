/*
 * Turns one SignalGrade into the pieces a panel row shows. While needed() is above zero the chip
 * reports progress, and proven() decides between the two verdicts once it is not. The bar and the
 * caption don't consult the chip, so a comparison can appear while the chip is still counting.
 */
#include "app/presenters/portfolio/signal_grades.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

namespace ondrika::SignalGrades {

Chip chip(const SignalGrade& grade) {
    if (grade.needed() > 0) {
        return {fmt::sprintf("%lld of %lld graded", static_cast<long long>(grade.n),
                             static_cast<long long>(SignalGrade::minSamples)),
                "paper"};
    }
    if (grade.proven()) return {"Proven", "accent"};
    return {"Not beating the market", "pink"};
}

double bar(const SignalGrade& grade) {
    return std::min(static_cast<double>(grade.n) / static_cast<double>(SignalGrade::minSamples), 1.0);
}

std::optional<std::string> caption(const SignalGrade& grade) {
    if (grade.n < 1) return std::nullopt;
    const double d = grade.advantage();
    // The errors print with three decimals, so a smaller gap could show the same figure twice.
    if (std::fabs(d) < 0.001) return "So far it's tied with the price.";
    if (d > 0) {
        return fmt::sprintf(
            "So far it's been closer to the outcome than the price (average error %.3f vs the price's %.3f).",
            grade.signalBrier, grade.marketBrier);
    }
    return fmt::sprintf("So far the price has been closer to the outcome (average error %.3f vs this signal's %.3f).",
                        grade.marketBrier, grade.signalBrier);
}

}  // namespace ondrika::SignalGrades
