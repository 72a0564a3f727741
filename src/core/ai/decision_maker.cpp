#include "core/ai/decision_maker.h"

#include <cmath>

namespace ondrika {

bool readsAsChances(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) {
        if (!std::isfinite(value) || value < 0) return false;
        sum += value;
    }
    return std::isfinite(sum) && sum > 0;
}

}  // namespace ondrika
