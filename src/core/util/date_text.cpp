#include "core/util/date_text.h"

#include <cmath>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace ondrika::DateText {
namespace {

UDate toUDate(TimePoint time) { return secondsSinceEpoch(time) * 1000.0; }

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string format(icu::DateFormat* formatter, UErrorCode status, TimePoint time) {
    const std::unique_ptr<icu::DateFormat> owned(formatter);
    if (U_FAILURE(status) || !owned) return {};
    icu::UnicodeString out;
    owned->format(toUDate(time), out);
    return utf8(out);
}

}  // namespace

std::string monthDay(TimePoint time) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormat* formatter = icu::DateFormat::createInstanceForSkeleton("MMMd", icu::Locale::getDefault(), status);
    return format(formatter, status, time);
}

std::string abbreviatedDate(TimePoint time, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    return format(icu::DateFormat::createInstanceForSkeleton("yMMMd", chosen, status), status, time);
}

std::string shortTime(TimePoint time) {
    return format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()), U_ZERO_ERROR,
                  time);
}

std::string relative(TimePoint time, TimePoint now) {
    const double seconds = secondsSinceEpoch(time) - secondsSinceEpoch(now);
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Largest unit first; a unit is used once the interval reaches one whole of it.
    static constexpr Unit units[] = {
        {365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH}, {7 * 86400.0, UDAT_REL_UNIT_WEEK},
        {86400.0, UDAT_REL_UNIT_DAY},        {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE},
    };
    double offset = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& candidate : units) {
        if (std::abs(seconds) >= candidate.seconds) {
            offset = std::trunc(seconds / candidate.seconds);
            unit = candidate.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    formatter.format(offset == 0 ? 0.0 : offset, unit, out, status);  // no "-0"
    return U_FAILURE(status) ? std::string() : utf8(out);
}

bool sameDay(TimePoint a, TimePoint b) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) return false;
    auto fields = [&](TimePoint time) {
        calendar->setTime(toUDate(time), status);
        return std::tuple(calendar->get(UCAL_ERA, status), calendar->get(UCAL_YEAR, status),
                          calendar->get(UCAL_DAY_OF_YEAR, status));
    };
    const auto first = fields(a);
    const auto second = fields(b);
    return U_SUCCESS(status) && first == second;
}

}  // namespace ondrika::DateText
