#include "app/state/fmt.h"

#include <charconv>
#include <cmath>

#include <fmt/printf.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

namespace ondrika::Fmt {

namespace {

// The amount's shortest text that reads back as the same double, a whole number keeping ".0".
std::string plainDecimal(double amount) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, amount);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (std::isfinite(amount) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string usd(double amount, std::string_view locale) {
    namespace number = icu::number;
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit dollars(u"USD", status);
    if (U_SUCCESS(status)) {
        const int digits = std::fabs(amount) >= 1000 ? 0 : 2;
        const icu::UnicodeString text =
            number::NumberFormatter::withLocale(icu::Locale(std::string(locale).c_str()))
                .unit(dollars)
                .precision(number::Precision::fixedFraction(digits))
                .roundingMode(UNUM_ROUND_HALFEVEN)
                .formatDouble(amount, status)
                .toString(status);
        if (U_SUCCESS(status) && !text.isEmpty()) {
            std::string result;
            text.toUTF8String(result);
            return result;
        }
    }
    // Built in place: g++ 12 at -O3 takes "$" + a temporary for an overlapping copy (-Wrestrict).
    std::string plain = "$";
    plain += plainDecimal(amount);
    return plain;
}

std::string compactUSD(double amount) {
    const double magnitude = std::fabs(amount);
    if (magnitude >= 1'000'000) return fmt::sprintf("$%.1fM", amount / 1'000'000);
    if (magnitude >= 1000) return fmt::sprintf("$%.0fK", amount / 1000);
    return fmt::sprintf("$%.0f", amount);
}

}  // namespace ondrika::Fmt
