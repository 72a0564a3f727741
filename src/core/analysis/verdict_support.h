#pragma once

#include <string>

#include "core/models/market.h"

// Small pieces the verdict, the bet call and their helpers share; not part of their contract.
namespace ondrika::VerdictSupport {

// The first outcome's name, or "Yes" without outcomes.
inline std::string firstName(const Market& market) {
    return market.outcomes.empty() ? std::string("Yes") : market.outcomes.front().name;
}

// The first outcome's price, or 0 without outcomes.
inline double firstPrice(const Market& market) { return market.outcomes.empty() ? 0 : market.outcomes.front().price; }

}  // namespace ondrika::VerdictSupport
