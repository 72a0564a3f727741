#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/json.h"

namespace ondrika {

// The AI's structured reading of one market's numbered sources. It never holds a probability:
// pricing is the engine's job.
struct AIJudgement {
    enum class Strength { none, slight, moderate, strong };
    enum class Level { low, medium, high };
    enum class Stance { supports, opposes, neutral };
    // In this order; the prompt's schema lists them.
    static constexpr Strength allStrengths[] = {Strength::none, Strength::slight, Strength::moderate,
                                                Strength::strong};
    static constexpr Level allLevels[] = {Level::low, Level::medium, Level::high};
    static constexpr Stance allStances[] = {Stance::supports, Stance::opposes, Stance::neutral};

    struct Claim {
        std::string text;  // the AI's wording; may be empty after the claim check
        Stance stance = Stance::neutral;  // toward stanceReference()
        std::int64_t sourceID = 0;        // the id of the cited Source
        std::string quote;                // words copied from that source
        friend bool operator==(const Claim&, const Claim&) = default;
    };

    std::string summary;
    std::int64_t leanOutcome = 0;  // 1-based outcome the evidence favours versus its price; 0 = no lean
    Strength leanStrength = Strength::none;
    bool newsMaterial = false;
    std::vector<Claim> claims;
    Level rulesRisk = Level::low;
    std::vector<Claim> rulesNotes;  // notes that cite the rules source
    Level evidenceQuality = Level::low;
    std::int64_t droppedClaims = 0;            // removed by the claim check
    std::optional<std::int64_t> contextOnly;   // turned into context by the claim check
    std::optional<std::int64_t> stanceOutcome; // 1-based outcome the stances refer to

    // The 1-based outcome every stance refers to: stanceOutcome, else leanOutcome raised to 1.
    std::int64_t stanceReference() const;
    // The 0-based outcome the claim favours, or nullopt. Never an index outside outcomeCount, even
    // for a judgement read back from a damaged document.
    std::optional<std::size_t> favours(const Claim& claim, std::size_t outcomeCount) const;
    // True when the claim points the first outcome's price up, false when down, nullopt when neither.
    std::optional<bool> pointsUp(const Claim& claim, std::size_t outcomeCount) const;

    friend bool operator==(const AIJudgement&, const AIJudgement&) = default;
};

const char* rawValue(AIJudgement::Strength strength);  // "none", "slight", "moderate", "strong"
const char* rawValue(AIJudgement::Level level);        // "low", "medium", "high"
const char* rawValue(AIJudgement::Stance stance);      // "supports", "opposes", "neutral"

// Stored (strict) form: every key is required except "contextOnly" and "stanceOutcome"; words must
// match exactly. The lenient reading of a raw AI reply is the answer parser's, not this.
Json toJson(const AIJudgement::Claim& claim);
Json toJson(const AIJudgement& judgement);
AIJudgement::Claim claimFromJson(JsonView json);  // throws DecodeError naming the key
AIJudgement judgementFromJson(JsonView json);     // throws DecodeError naming the key

}  // namespace ondrika
