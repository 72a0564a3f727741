#pragma once

#include <string>
#include <string_view>

#include "core/util/clock.h"

// Dates and times in sentences, in the user's locale (ICU's default locale) and time zone.
namespace ondrika::DateText {

// Abbreviated month and day in the locale's order: "Dec 13".
std::string monthDay(TimePoint time);

// Abbreviated month, day and year, without a time, in the order of `locale` (an ICU name such as
// "en_US" or "de_DE"; empty: the default locale): "Dec 13, 2026", "13. Dez. 2026".
std::string abbreviatedDate(TimePoint time, std::string_view locale = {});

// The time of day in the locale's short style, without the date: "3:45 PM".
std::string shortTime(TimePoint time);

// `time` relative to `now` in words, named where the language has a name ("yesterday",
// "2 hours ago", "in 3 days"), in the largest whole unit that fits.
std::string relative(TimePoint time, TimePoint now);

// True when both fall on the same calendar day in the current time zone.
bool sameDay(TimePoint a, TimePoint b);

}  // namespace ondrika::DateText
