#pragma once

#include "core/util/clock.h"

namespace ondrika {

// One point of an order-book price history: the price `p` (0 to 1) at time `t`.
struct PricePoint {
    TimePoint t;
    double p = 0;
    friend bool operator==(const PricePoint&, const PricePoint&) = default;
};

}  // namespace ondrika
