#include "app/state/fmt.h"

#include <charconv>
#include <cmath>
#include <memory>

#include <fmt/printf.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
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

bool cOrPosix(std::string_view locale) {
    // "C", "C.UTF-8", "POSIX", and ICU's own names for them ("c", "en_US_POSIX").
    const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    return base.empty() || base == "C" || base == "c" || base == "POSIX" || base == "posix" ||
           base == "en_US_POSIX";
}

}  // namespace

std::string displayLocale(std::string_view locale) {
    return cOrPosix(locale) ? std::string("en_US") : std::string(locale);
}

std::string number(double value, int digits, std::string_view locale) {
    namespace number = icu::number;
    UErrorCode status = U_ZERO_ERROR;
    // Rounded as C rounds (the double's exact value, as every other figure on screen), then
    // grouped by the locale: ICU would round the shortest decimal, 7.255 up where C gives 7.25.
    const std::string rounded = fmt::sprintf("%.*f", digits, std::fabs(value));
    const icu::UnicodeString text =
        number::NumberFormatter::withLocale(icu::Locale(displayLocale(locale).c_str()))
            .precision(number::Precision::fixedFraction(digits))
            .formatDecimal(icu::StringPiece(rounded.data(), static_cast<int32_t>(rounded.size())), status)
            .toString(status);
    std::string result = rounded;
    if (U_SUCCESS(status) && std::isfinite(value)) {
        result.clear();
        text.toUTF8String(result);
    }
    // A figure that rounds to nothing has no sign.
    const bool zero = result.find_first_of("123456789") == std::string::npos;
    return std::signbit(value) && !zero && !std::isnan(value) ? "\u2212" + result : result;
}

std::string signedNumber(double value, int digits) {
    std::string text = number(value, digits);
    return text.rfind("\u2212", 0) == 0 ? text : "+" + text;
}

std::string_view plural(double count, std::string_view one, std::string_view other) {
    UErrorCode status = U_ZERO_ERROR;
    static const std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale::getEnglish(), status));
    if (!rules) return count == 1 ? one : other;
    return rules->select(count) == UNICODE_STRING_SIMPLE("one") ? one : other;
}

std::string counted(long long count, std::string_view one, std::string_view other) {
    return number(static_cast<double>(count), 0) + " " + std::string(plural(static_cast<double>(count), one, other));
}

std::string usd(double amount, std::string_view locale) {
    namespace number = icu::number;
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit dollars(u"USD", status);
    if (U_SUCCESS(status)) {
        const int digits = std::fabs(amount) >= 1000 ? 0 : 2;
        const icu::UnicodeString text =
            number::NumberFormatter::withLocale(icu::Locale(displayLocale(locale).c_str()))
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
