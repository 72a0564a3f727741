#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/clock.h"

// Civil dates and times in a named time zone ("America/New_York"), through ICU's calendars.
namespace ondrika::ZonedTime {

struct CivilDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The instant of a wall-clock time in `zone` (Gregorian calendar; out-of-range fields roll over
// as the calendar's lenient mode does). nullopt for an unknown zone or a date ICU refuses.
std::optional<TimePoint> instant(std::string_view zone, int year, int month, int day, int hour, int minute);

// The calendar day that `time` falls on in `zone`; nullopt for an unknown zone.
std::optional<CivilDate> civilDate(TimePoint time, std::string_view zone);

// `time` written with an ICU date pattern in `locale` and `zone` ("h:mm a", "en_GB"); nullopt for
// an unknown zone or a pattern ICU refuses.
std::optional<std::string> format(TimePoint time, std::string_view pattern, std::string_view locale,
                                  std::string_view zone);

// Reads `text` with an ICU date pattern in `locale` ("EEE, dd MMM yyyy HH:mm:ss zzz",
// "en_US_POSIX"), strictly (no lenient field roll-over) and only when the pattern takes the
// whole text. A time without a zone of its own is read in UTC. nullopt when it does not read.
// Formatters are kept per thread, so reading many dates of one pattern is cheap.
std::optional<TimePoint> parse(std::string_view text, std::string_view pattern, std::string_view locale);

}  // namespace ondrika::ZonedTime
