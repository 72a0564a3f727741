#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/clock.h"

namespace ondrika {

// What a market's resolution rules say in plain words: wording that can settle it differently
// from its headline (traps), the official source that settles it, and whether it settles on news
// reporting. Recomputed whenever needed; never stored.
struct RulesCheck {
    enum class Verdict { clean, trap, unclear };
    static constexpr Verdict allVerdicts[] = {Verdict::clean, Verdict::trap, Verdict::unclear};

    struct Note {
        std::string quote;  // the sentence of the rules holding the finding, at most 240 characters
        std::string why;    // the reason, as the user reads it
        friend bool operator==(const Note&, const Note&) = default;
    };

    // A pattern (ICU syntax, matched case-insensitively) and what a match means.
    struct Row {
        const char* pattern;
        const char* text;
    };

    Verdict verdict = Verdict::unclear;
    std::vector<Note> notes;  // one per trap found, in table order, no two with the same quote
    std::optional<std::string> source;          // e.g. "the Federal Reserve"
    std::optional<std::string> reportingBased;  // only ever present without a source

    friend bool operator==(const RulesCheck&, const RulesCheck&) = default;

    static const Row traps[5];
    static const Row sources[10];
    static const char* const officialPattern;
    static const char* const reportingPattern;

    // The full check of a rules text. Never fails: a pattern that runs past its time limit counts
    // as not matching.
    static RulesCheck run(const std::optional<std::string>& rules);

    // A note when the rules state a start (New York time) that differs from the listed one by more
    // than two hours (by calendar day for a midnight time); `venue` is the venue's display name.
    static std::optional<Note> startConflict(const std::optional<std::string>& rules,
                                             const std::optional<TimePoint>& startsAt, std::string_view venue);

    // The sentence of `text` holding the byte range [start, end), trimmed of spaces and tabs, cut to
    // 237 characters and "…" when longer than 240.
    static std::string sentence(std::size_t start, std::size_t end, std::string_view text);
};

const char* rawValue(RulesCheck::Verdict verdict);  // "clean", "trap", "unclear"
std::optional<RulesCheck::Verdict> rulesVerdictFromRaw(std::string_view text);

}  // namespace ondrika
