#include "core/discovery/watch.h"

#include <cmath>

#include <fmt/printf.h>

#include "core/util/tolerance.h"

namespace ondrika::Watch {

std::optional<std::string> moveKey(std::string_view id, double from, double to) {
    const double quotient = (to - from) / step;
    // A price that is not a number makes no move (and must not reach the integer conversion).
    if (!std::isfinite(quotient) || std::abs(quotient) >= 1e15) return std::nullopt;
    const auto steps = static_cast<long long>(std::trunc(quotient + std::copysign(Tolerance::epsilon, quotient)));
    if (steps == 0) return std::nullopt;
    return "move:" + std::string(id) + ":" + std::to_string(steps);
}

std::string moveText(std::string_view title, double from, double to, std::string_view since) {
    return fmt::sprintf("%s: %.0f%% → %.0f%% %s (%+.0f points).", std::string(title), from * 100, to * 100,
                        std::string(since), (to - from) * 100);
}

std::string storyKey(std::string_view id, std::string_view link) {
    return "story:" + std::string(id) + ":" + std::string(link);
}

std::string mistakeKey(const Opportunity& opportunity) { return "mistake:" + opportunity.id(); }

}  // namespace ondrika::Watch
