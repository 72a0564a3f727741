#include "core/util/dates.h"

#include <charconv>
#include <chrono>

#include <fmt/format.h>

namespace ondrika::DateParsing {
namespace {

using namespace std::chrono;

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool digits(int count, int& value) {
        if (position_ + count > text_.size()) return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = text_[position_ + i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        position_ += count;
        return true;
    }
    bool literal(char expected) {
        if (position_ >= text_.size() || text_[position_] != expected) return false;
        ++position_;
        return true;
    }
    bool peekIs(char c) const { return position_ < text_.size() && text_[position_] == c; }
    bool atEnd() const { return position_ == text_.size(); }
    // One or more digits after a decimal point, as nanoseconds (digits past the ninth are cut).
    bool fraction(long long& nanos) {
        const std::size_t start = position_;
        nanos = 0;
        int taken = 0;
        while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
            if (taken < 9) {
                nanos = nanos * 10 + (text_[position_] - '0');
                ++taken;
            }
            ++position_;
        }
        if (position_ == start) return false;
        for (; taken < 9; ++taken) nanos *= 10;
        return true;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

std::optional<sys_days> readDate(Cursor& cursor) {
    int year = 0, month = 0, day = 0;
    if (!cursor.digits(4, year) || !cursor.literal('-') || !cursor.digits(2, month) ||
        !cursor.literal('-') || !cursor.digits(2, day)) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                              std::chrono::day(unsigned(day))};
    if (!date.ok()) return std::nullopt;
    return sys_days(date);
}

// The clock's nanoseconds reach only about the years 1677 to 2262: a date outside them (a
// "9999-12-31" meaning "no end") becomes the clock's first or last instant instead of wrapping.
TimePoint toTimePoint(sys_seconds whole, nanoseconds fraction) {
    constexpr auto last = floor<std::chrono::seconds>(TimePoint::max()) - std::chrono::seconds(1);
    constexpr auto first = ceil<std::chrono::seconds>(TimePoint::min()) + std::chrono::seconds(1);
    if (whole > last) return TimePoint::max();
    if (whole < first) return TimePoint::min();
    return TimePoint(duration_cast<TimePoint::duration>(whole.time_since_epoch()) +
                     duration_cast<TimePoint::duration>(fraction));
}

enum class Fraction { required, forbidden };

std::optional<TimePoint> readDateTime(std::string_view text, Fraction fractionRule) {
    Cursor cursor(text);
    const auto date = readDate(cursor);
    if (!date) return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (!(cursor.literal('T') || cursor.literal('t')) || !cursor.digits(2, hour) ||
        !cursor.literal(':') || !cursor.digits(2, minute) || !cursor.literal(':') ||
        !cursor.digits(2, second)) {
        return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
    long long nanos = 0;
    if (cursor.peekIs('.')) {
        if (fractionRule == Fraction::forbidden) return std::nullopt;
        cursor.literal('.');
        if (!cursor.fraction(nanos)) return std::nullopt;
    } else if (fractionRule == Fraction::required) {
        return std::nullopt;
    }
    int offsetMinutes = 0;
    if (cursor.literal('Z') || cursor.literal('z')) {
        offsetMinutes = 0;
    } else {
        int sign = 0;
        if (cursor.literal('+')) sign = 1;
        else if (cursor.literal('-')) sign = -1;
        else return std::nullopt;
        int offsetHours = 0, offsetMins = 0;
        if (!cursor.digits(2, offsetHours) || !cursor.literal(':') || !cursor.digits(2, offsetMins) ||
            offsetHours > 23 || offsetMins > 59) {
            return std::nullopt;
        }
        offsetMinutes = sign * (offsetHours * 60 + offsetMins);
    }
    if (!cursor.atEnd()) return std::nullopt;
    const sys_seconds local = *date + hours(hour) + minutes(minute) + std::chrono::seconds(second);
    return toTimePoint(local - minutes(offsetMinutes), nanoseconds(nanos));
}

}  // namespace

std::optional<TimePoint> parse(std::string_view text) {
    if (auto withFraction = readDateTime(text, Fraction::required)) return withFraction;
    if (auto whole = readDateTime(text, Fraction::forbidden)) return whole;
    Cursor cursor(text);
    const auto date = readDate(cursor);
    if (date && cursor.atEnd()) return toTimePoint(*date, nanoseconds(0));
    return std::nullopt;
}

std::optional<TimePoint> parseWholeSeconds(std::string_view text) {
    return readDateTime(text, Fraction::forbidden);
}

namespace {

std::string formatSeconds(sys_seconds time) {
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", int(date.year()), unsigned(date.month()),
                       unsigned(date.day()), clock.hours().count(), clock.minutes().count(),
                       clock.seconds().count());
}

}  // namespace

std::string formatISO8601(TimePoint time) {
    return formatSeconds(floor<std::chrono::seconds>(time)) + "Z";
}

std::string formatISO8601Milliseconds(TimePoint time) {
    // The fraction is taken from the count itself: `time - floor(time)` would overflow at the
    // clock's first instant, whose whole second lies just outside the clock's range.
    auto fraction = time.time_since_epoch() % std::chrono::seconds(1);
    if (fraction < fraction.zero()) fraction += std::chrono::seconds(1);
    const auto millis = duration_cast<milliseconds>(fraction).count();
    return formatSeconds(floor<std::chrono::seconds>(time)) + fmt::format(".{:03d}Z", millis);
}

}  // namespace ondrika::DateParsing
