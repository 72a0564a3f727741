#include "core/util/zoned_time.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace ondrika::ZonedTime {
namespace {

std::unique_ptr<icu::TimeZone> zoneNamed(std::string_view name) {
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size()))));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

// ICU counts milliseconds in a double. Whole milliseconds and the part below one are kept apart
// both ways, so a whole second stays whole at any date the clock reaches (through one double of
// seconds, a date past about 2115 came back a few hundred nanoseconds off).
UDate toUDate(TimePoint time) {
    const auto since = time.time_since_epoch();
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(since);  // towards zero
    return static_cast<UDate>(whole.count()) + std::chrono::duration<double, std::milli>(since - whole).count();
}

// ICU's dates reach far beyond the nanosecond clock; one outside it is held at the nearest end.
TimePoint fromUDate(UDate milliseconds) {
    if (std::isnan(milliseconds)) return TimePoint{};
    const double seconds = std::trunc(milliseconds / 1000);
    const TimePoint whole = fromSecondsSinceEpoch(seconds);
    if (whole == TimePoint::max() || whole == TimePoint::min()) return whole;
    const double rest = milliseconds - seconds * 1000;  // exact: both are whole or share the fraction
    return shifted(whole, std::chrono::duration_cast<TimePoint::duration>(
                              std::chrono::nanoseconds(std::llround(rest * 1'000'000))));
}

}  // namespace

std::optional<TimePoint> instant(std::string_view zone, int year, int month, int day, int hour, int minute) {
    auto timeZone = zoneNamed(zone);
    if (!timeZone) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(timeZone.release(), status);  // adopts the zone
    if (U_FAILURE(status)) return std::nullopt;
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, 0);
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(result);
}

std::optional<CivilDate> civilDate(TimePoint time, std::string_view zone) {
    auto timeZone = zoneNamed(zone);
    if (!timeZone) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(timeZone.release(), status);
    if (U_FAILURE(status)) return std::nullopt;
    calendar.setTime(toUDate(time), status);
    CivilDate date{calendar.get(UCAL_EXTENDED_YEAR, status), calendar.get(UCAL_MONTH, status) + 1,
                   calendar.get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return date;
}

std::optional<std::string> format(TimePoint time, std::string_view pattern, std::string_view locale,
                                  std::string_view zone) {
    auto timeZone = zoneNamed(zone);
    if (!timeZone) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), pattern.size())),
                                    icu::Locale(std::string(locale).c_str()), status);
    if (U_FAILURE(status)) return std::nullopt;
    formatter.adoptTimeZone(timeZone.release());
    icu::UnicodeString text;
    formatter.format(toUDate(time), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::optional<TimePoint> parse(std::string_view text, std::string_view pattern, std::string_view locale) {
    // Building a formatter loads locale data; each thread keeps the ones it has used.
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    auto& formatter = formatters[{std::string(pattern), std::string(locale)}];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), pattern.size())),
            icu::Locale(std::string(locale).c_str()), status);
        if (U_FAILURE(status)) return std::nullopt;
        made->setLenient(false);
        made->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
        formatter = std::move(made);
    }
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    icu::ParsePosition position(0);
    const UDate result = formatter->parse(source, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length()) return std::nullopt;
    return fromUDate(result);
}

}  // namespace ondrika::ZonedTime
