#pragma once

#include <string>

#include "core/util/dates.h"

namespace ondrika::testing {

// A fixed instant written as RFC 3339 text; the tests' fixtures name their times this way.
inline TimePoint at(const std::string& iso) { return *DateParsing::parse(iso); }

}  // namespace ondrika::testing
