#pragma once

#include <string>
#include <string_view>

// The two money texts every screen uses. Amounts are dollars. Pure; callable from any thread.
namespace ondrika::Fmt {

// A currency text in `locale` (an ICU locale id such as "en_US"; grouping, symbol placement and
// minus sign follow it): no cents from $1,000 up in magnitude, else exactly two digits, rounded
// half to even. "$12.50", "$1,235", "-$1,500".
std::string usd(double amount, std::string_view locale);

// A short text for tight places, the same in every locale: "$1.3M", "$2K", "$950", "$-2K" (the
// sign stays with the number). The form is chosen by the magnitude before rounding, so 999.6
// shows as "$1000" and 999,999 as "$1000K".
std::string compactUSD(double amount);

}  // namespace ondrika::Fmt
