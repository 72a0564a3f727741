#pragma once

#include <string>
#include <string_view>

// Figures in sentences the core writes itself, grouped as the screens group theirs.
namespace ondrika::Figures {

// Whole digits with a comma between groups of three: "1234567" gives "1,234,567".
std::string groupThousands(std::string_view digits);

// `value` as C's "%.*f" writes it (the double's exact value, C rounding), its whole part grouped:
// 1234.5 with 2 gives "1,234.50", -1000 with 0 gives "-1,000". NaN and infinities as C writes them.
std::string grouped(double value, int decimals);

}  // namespace ondrika::Figures
