#include "core/util/regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <fmt/format.h>

#include <stdexcept>

namespace ondrika {

namespace {

const char* describe(UErrorCode status) { return u_errorName(status); }

// One search over UTF-8 text. ICU reads the bytes in place, so every position it reports is a
// byte offset into `text`. The matcher is this search's own; only the pattern is shared.
class Search {
public:
    Search(const icu::RegexPattern& compiled, int timeLimit, std::string_view text, const std::string& pattern)
        : text_(text), pattern_(pattern) {
        UErrorCode status = U_ZERO_ERROR;
        // An empty view may carry no pointer; ICU wants one.
        const char* data = text.empty() ? "" : text.data();
        utext_ = utext_openUTF8(&local_, data, static_cast<int64_t>(text.size()), &status);
        if (U_FAILURE(status)) throw std::runtime_error("Text conversion failed");
        matcher_.reset(compiled.matcher(status));
        if (U_SUCCESS(status)) matcher_->reset(utext_);
        if (U_SUCCESS(status)) matcher_->setTimeLimit(timeLimit, status);
        if (U_FAILURE(status) || !matcher_) {
            matcher_.reset();
            utext_close(utext_);
            throw RegexError(RegexError::Kind::badPattern,
                             fmt::format("The pattern {} could not be used: {}", pattern_, describe(status)));
        }
    }
    ~Search() {
        matcher_.reset();
        utext_close(utext_);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    bool find() {
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->find(status);
        check(status);
        return found;
    }

    bool matchesWhole() {
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->matches(status);
        check(status);
        return found;
    }

    RegexMatch current() const {
        UErrorCode status = U_ZERO_ERROR;
        RegexMatch match;
        const int32_t count = matcher_->groupCount();
        match.groups.reserve(static_cast<std::size_t>(count) + 1);
        match.groupStarts.reserve(static_cast<std::size_t>(count) + 1);
        for (int32_t group = 0; group <= count; ++group) {
            const int64_t start = matcher_->start64(group, status);
            const int64_t end = matcher_->end64(group, status);
            if (U_FAILURE(status) || start < 0 || end < start) {
                status = U_ZERO_ERROR;
                match.groups.emplace_back(std::nullopt);
                match.groupStarts.push_back(std::string::npos);
                continue;
            }
            match.groups.emplace_back(std::string(
                text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))));
            match.groupStarts.push_back(static_cast<std::size_t>(start));
        }
        match.start = match.groupStarts.at(0);
        match.end = match.start + match.groups.at(0)->size();
        return match;
    }

private:
    void check(UErrorCode status) const {
        if (U_SUCCESS(status)) return;
        if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
            throw RegexError(RegexError::Kind::timeLimit,
                             fmt::format("The pattern {} took too long on this text", pattern_));
        }
        throw RegexError(RegexError::Kind::badPattern,
                         fmt::format("The pattern {} failed: {}", pattern_, describe(status)));
    }

    std::string_view text_;
    const std::string& pattern_;
    UText local_ = UTEXT_INITIALIZER;
    UText* utext_ = nullptr;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

// Walks the matches left to right until `visit` returns false. After an empty match ICU itself
// moves on by one character, but a match that repeats the previous one exactly would loop for
// ever, so it ends the walk.
template <class Visit>
void forEachMatch(Search& search, Visit visit) {
    std::size_t lastStart = std::string::npos, lastEnd = std::string::npos;
    while (search.find()) {
        RegexMatch match = search.current();
        if (match.start == lastStart && match.end == lastEnd) break;
        lastStart = match.start;
        lastEnd = match.end;
        if (!visit(std::move(match))) break;
    }
}

// Appends `replacement` for one match: $n (as many digits as still name a group) and ${name}
// insert groups, a group that took no part inserts nothing, and a backslash takes the next
// character literally.
void appendReplacement(std::string& out, std::string_view replacement, const RegexMatch& match,
                       const icu::RegexPattern& compiled, const std::string& pattern) {
    const auto bad = [&](const std::string& why) {
        return RegexError(RegexError::Kind::badPattern,
                          fmt::format("The replacement {} for the pattern {} {}", replacement, pattern, why));
    };
    const auto insert = [&](std::size_t group) {
        if (group >= match.groups.size()) throw bad(fmt::format("names group {}, which it lacks", group));
        if (match.groups[group]) out += *match.groups[group];
    };
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c == '\\') {
            if (i + 1 < replacement.size()) out += replacement[++i];
            continue;
        }
        if (c != '$') {
            out += c;
            continue;
        }
        if (i + 1 < replacement.size() && replacement[i + 1] == '{') {
            const std::size_t close = replacement.find('}', i + 2);
            if (close == std::string_view::npos) throw bad("has an unclosed ${");
            const std::string name(replacement.substr(i + 2, close - i - 2));
            UErrorCode status = U_ZERO_ERROR;
            const int32_t group = compiled.groupNumberFromName(icu::UnicodeString::fromUTF8(name), status);
            if (U_FAILURE(status)) throw bad("names the unknown group " + name);
            insert(static_cast<std::size_t>(group));
            i = close;
            continue;
        }
        std::size_t digitsEnd = i + 1;
        if (digitsEnd >= replacement.size() || replacement[digitsEnd] < '0' || replacement[digitsEnd] > '9') {
            throw bad("has a $ without a group after it");
        }
        std::size_t group = static_cast<std::size_t>(replacement[digitsEnd++] - '0');
        while (digitsEnd < replacement.size() && replacement[digitsEnd] >= '0' && replacement[digitsEnd] <= '9') {
            const std::size_t longer = group * 10 + static_cast<std::size_t>(replacement[digitsEnd] - '0');
            if (longer >= match.groups.size()) break;
            group = longer;
            ++digitsEnd;
        }
        insert(group);
        i = digitsEnd - 1;
    }
}

}  // namespace

struct Regex::Impl {
    // A compiled pattern may hand out matchers to any number of threads at once.
    std::unique_ptr<icu::RegexPattern> compiled;
    int timeLimit = 0;
};

Regex::Regex(std::string_view pattern, unsigned flags, int timeLimit)
    : pattern_(pattern), impl_(std::make_unique<Impl>()) {
    uint32_t icuFlags = 0;
    if (flags & caseInsensitive) icuFlags |= UREGEX_CASE_INSENSITIVE;
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    impl_->compiled.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern_), icuFlags, where, status));
    if (U_FAILURE(status) || !impl_->compiled) {
        throw RegexError(RegexError::Kind::badPattern,
                         fmt::format("The pattern {} is not a valid regular expression ({} at character {})",
                                     pattern_, describe(status), where.offset));
    }
    impl_->timeLimit = timeLimit;
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::search(std::string_view text) const {
    Search search(*impl_->compiled, impl_->timeLimit, text, pattern_);
    return search.find();
}

bool Regex::matchesWhole(std::string_view text) const {
    Search search(*impl_->compiled, impl_->timeLimit, text, pattern_);
    return search.matchesWhole();
}

std::optional<RegexMatch> Regex::first(std::string_view text) const {
    Search search(*impl_->compiled, impl_->timeLimit, text, pattern_);
    if (!search.find()) return std::nullopt;
    return search.current();
}

std::vector<RegexMatch> Regex::all(std::string_view text) const {
    Search search(*impl_->compiled, impl_->timeLimit, text, pattern_);
    std::vector<RegexMatch> matches;
    forEachMatch(search, [&](RegexMatch match) {
        matches.push_back(std::move(match));
        return true;
    });
    return matches;
}

void Regex::each(std::string_view text, const std::function<bool(const RegexMatch&)>& visit) const {
    Search search(*impl_->compiled, impl_->timeLimit, text, pattern_);
    forEachMatch(search, [&](const RegexMatch& match) { return visit(match); });
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    Search search(*impl_->compiled, impl_->timeLimit, text, pattern_);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    forEachMatch(search, [&](const RegexMatch& match) {
        out.append(text.substr(copied, match.start - copied));
        appendReplacement(out, replacement, match, *impl_->compiled, pattern_);
        copied = match.end;
        return true;
    });
    out.append(text.substr(copied));
    return out;
}

bool Regex::searchWithinLimit(std::string_view text) const {
    try {
        return search(text);
    } catch (const RegexError& error) {
        if (error.kind != RegexError::Kind::timeLimit) throw;
        return false;
    }
}

std::vector<RegexMatch> Regex::allWithinLimit(std::string_view text) const {
    try {
        return all(text);
    } catch (const RegexError& error) {
        if (error.kind != RegexError::Kind::timeLimit) throw;
        return {};
    }
}

std::string Regex::replaceAllWithinLimit(std::string_view text, std::string_view replacement) const {
    try {
        return replaceAll(text, replacement);
    } catch (const RegexError& error) {
        if (error.kind != RegexError::Kind::timeLimit) throw;
        return std::string(text);
    }
}

}  // namespace ondrika
