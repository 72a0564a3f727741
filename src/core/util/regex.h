#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/error.h"

namespace ondrika {

// A pattern failed to compile, or a match ran past its time limit.
class RegexError : public Error {
public:
    enum class Kind { badPattern, timeLimit };
    RegexError(Kind kind, const std::string& message) : Error(message), kind(kind) {}
    Kind kind;
};

// One match. Offsets are byte offsets into the UTF-8 text that was searched.
struct RegexMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    // groups[0] is the whole match; a group that took no part is nullopt.
    std::vector<std::optional<std::string>> groups;
    std::vector<std::size_t> groupStarts;  // npos for a group that took no part
    const std::string& text() const { return *groups.at(0); }
    std::optional<std::string> group(std::size_t index) const {
        return index < groups.size() ? groups[index] : std::nullopt;
    }
};

// An ICU regular expression (look-behind, look-ahead, \p{L}, (?i) ...), compiled once and then
// shared by any number of threads. Every search runs under a time limit because the text comes
// from outside; a search past the limit throws RegexError(timeLimit).
class Regex {
public:
    enum Flags : unsigned { none = 0, caseInsensitive = 1 };
    static constexpr int kDefaultTimeLimit = 200;  // ICU match-engine steps, roughly milliseconds

    explicit Regex(std::string_view pattern, unsigned flags = none, int timeLimit = kDefaultTimeLimit);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    bool search(std::string_view text) const;                      // any match anywhere
    bool matchesWhole(std::string_view text) const;                // the whole text matches
    std::optional<RegexMatch> first(std::string_view text) const;  // leftmost match
    std::vector<RegexMatch> all(std::string_view text) const;      // non-overlapping, left to right
    // The matches all() finds, one at a time, until `visit` returns false: a long text is searched
    // only as far as the caller needs (each search step keeps the time limit).
    void each(std::string_view text, const std::function<bool(const RegexMatch&)>& visit) const;
    std::string replaceAll(std::string_view text, std::string_view replacement) const;  // $1 refers to groups

    // The same, for callers to whom a search past the time limit means that nothing was found:
    // false, no matches, the text unchanged. Other failures still throw.
    bool searchWithinLimit(std::string_view text) const;
    std::vector<RegexMatch> allWithinLimit(std::string_view text) const;
    std::string replaceAllWithinLimit(std::string_view text, std::string_view replacement) const;

    const std::string& pattern() const { return pattern_; }

private:
    struct Impl;
    std::string pattern_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ondrika
