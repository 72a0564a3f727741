#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/clock.h"

namespace ondrika::DateParsing {

// Reads, in this order: an RFC 3339 date-time with a fraction of a second, the same without the
// fraction (both with Z or a +hh:mm / -hh:mm zone), or a full date alone (that day, 00:00 UTC).
std::optional<TimePoint> parse(std::string_view text);

// RFC 3339 date-time without a fraction only: the form the document store writes and reads.
std::optional<TimePoint> parseWholeSeconds(std::string_view text);

// "2026-12-03T18:30:00Z": UTC, the fraction of a second dropped (rounded down).
std::string formatISO8601(TimePoint time);

// "2026-12-03T18:30:00.250Z": UTC with milliseconds.
std::string formatISO8601Milliseconds(TimePoint time);

}  // namespace ondrika::DateParsing
