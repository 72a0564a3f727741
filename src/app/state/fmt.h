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

// The locale figures are written in: `locale` itself, or en_US for the C and POSIX locales, which
// many desktops and every container start in and which write money as "$ 1000".
std::string displayLocale(std::string_view locale);

// A figure with grouped thousands and exactly `digits` fraction digits ("1,234.50"), a negative
// one with the minus sign U+2212, in `locale` (en_US for C and POSIX).
std::string number(double value, int digits, std::string_view locale = "en_US");

// A figure that always shows its sign: "+29", "−29" (U+2212), "+0", grouped like `number`.
std::string signedNumber(double value, int digits);

// The form of an English noun that agrees with `count` by ICU's plural rules: ("point", "points")
// gives "point" for 1 and "points" for 0, 2 and 1.5.
std::string_view plural(double count, std::string_view one, std::string_view other);

// A whole count with grouped thousands and the noun that agrees with it: "1 point", "18,370 points".
std::string counted(long long count, std::string_view one, std::string_view other);

}  // namespace ondrika::Fmt
