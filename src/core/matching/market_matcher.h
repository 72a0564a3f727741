#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/market.h"

// Which loaded markets a piece of free text is about, and the text helpers used to compare
// market questions. Pure functions: nothing fails and nothing is kept between calls except the
// compiled patterns and constant tables. Folding is locale-independent (case, diacritics, width).
namespace ondrika::MarketMatcher {

// One scored market. A score has no fixed range: the word overlap lies in 0...1, adjustments push
// it below 0 or above 1, and an exact text match adds 1. Callers choose the score they accept.
struct Match {
    Market market;
    double score = 0;
    friend bool operator==(const Match&, const Match&) = default;
};

struct NumberSplit {
    std::set<double> thresholds;
    std::set<double> years;
    friend bool operator==(const NumberSplit&, const NumberSplit&) = default;
};

// A written day of a month: "March 5", "Mar 3–5", "5th of March". Group 11 holds the day after a
// month name, 14 the last day of a range, 16 a day written before the month.
extern const std::string_view dayPattern;

// The comparable words: folded, clock times joined ("3:00 pm" -> "3pm"), split at every character
// that is neither letter nor number, synonyms applied, and short, stop and all-digit words dropped.
std::set<std::string> tokens(std::string_view text);
// The amounts written in a text ("$1.5M" -> 1500000); percentages, cents and clock times are not.
std::set<double> numbers(std::string_view text);
// A whole number from 2000 to 2100.
bool isYear(double value);
NumberSplit split(const std::set<double>& numbers);
// Only the folded letters and digits: "Will BTC hit $100k?" -> "willbtchit100k".
std::string normalized(std::string_view text);
// Month numbers (1...12) named as whole words; "market cap in march" names none (the first word
// that begins with "mar" decides).
std::set<int> months(std::string_view text);
// The days of month (1...31) of the dates a text names: "Mar 3–5" -> {3, 5}.
std::set<int> days(std::string_view text);
// `numbers` of the text outside its written days: "by June 30" gives no 30.
std::set<double> dateFreeNumbers(std::string_view text);
// The largest threshold (not a year) among the numbers that are not part of a date.
std::optional<double> threshold(std::string_view text);
// True when the query names a threshold and none of its thresholds is in the market's question.
bool missesThreshold(std::string_view query, const Market& market);
// All markets, nearest threshold to `value` first; markets without a threshold last, in order.
std::vector<Market> closest(double value, const std::vector<Market>& markets);
// The normalised text in front of a trailing date phrase ("… by June 30, 2026?"), or none.
std::optional<std::string> dateStem(std::string_view text);
// Whether a text names a month, a relative day, week, month or year, a quarter, a weekday or a year.
bool namesDate(std::string_view text);

// A market list with what ranking needs of each question (words, numbers, months, days, the
// normalised text) worked out once. Build one when the list changes and rank against it on every
// keystroke. Copies share the same immutable data; any number of threads may rank at once.
class Index {
public:
    Index();
    explicit Index(std::vector<Market> markets);

    const std::vector<Market>& markets() const;
    std::size_t size() const;

    struct Data;

private:
    friend std::vector<Match> rank(std::string_view, const Index&, std::size_t, bool);
    std::shared_ptr<const Data> data_;
};

// The markets that share a word with the query, best first, at most `limit`; equal scores keep
// the list order. `useNumbers` lets thresholds and years of the query count. Empty when the query
// has no words.
std::vector<Match> rank(std::string_view query, const Index& markets, std::size_t limit, bool useNumbers);
// The same over a plain list (each question is worked out on this call).
std::vector<Match> rank(std::string_view query, const std::vector<Market>& markets, std::size_t limit,
                        bool useNumbers);

}  // namespace ondrika::MarketMatcher
