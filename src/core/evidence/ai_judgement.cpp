#include "core/evidence/ai_judgement.h"

#include "core/util/json_table.h"

namespace ondrika {

const char* rawValue(AIJudgement::Strength strength) {
    switch (strength) {
        case AIJudgement::Strength::none: return "none";
        case AIJudgement::Strength::slight: return "slight";
        case AIJudgement::Strength::moderate: return "moderate";
        case AIJudgement::Strength::strong: return "strong";
    }
    return "none";
}

const char* rawValue(AIJudgement::Level level) {
    switch (level) {
        case AIJudgement::Level::low: return "low";
        case AIJudgement::Level::medium: return "medium";
        case AIJudgement::Level::high: return "high";
    }
    return "low";
}

const char* rawValue(AIJudgement::Stance stance) {
    switch (stance) {
        case AIJudgement::Stance::supports: return "supports";
        case AIJudgement::Stance::opposes: return "opposes";
        case AIJudgement::Stance::neutral: return "neutral";
    }
    return "neutral";
}

std::int64_t AIJudgement::stanceReference() const {
    if (stanceOutcome) return *stanceOutcome;
    return leanOutcome < 1 ? 1 : leanOutcome;
}

std::optional<std::size_t> AIJudgement::favours(const Claim& claim, std::size_t outcomeCount) const {
    const std::int64_t reference = stanceReference();
    switch (claim.stance) {
        case Stance::supports:
            // A stored judgement may name an outcome the market does not have.
            if (reference < 1 || static_cast<std::uint64_t>(reference) > outcomeCount) return std::nullopt;
            return static_cast<std::size_t>(reference - 1);
        case Stance::opposes:
            if (outcomeCount == 2 && reference == 1) return 1;
            if (outcomeCount == 2 && reference == 2) return 0;
            return std::nullopt;
        case Stance::neutral:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> AIJudgement::pointsUp(const Claim& claim, std::size_t outcomeCount) const {
    if (claim.stance == Stance::neutral) return std::nullopt;
    const bool supports = claim.stance == Stance::supports;
    const std::int64_t reference = stanceReference();
    if (reference == 1) return supports;
    if (reference == 2 && outcomeCount == 2) return !supports;
    return std::nullopt;
}

namespace {

const auto kJudgementLevelWord = json::caseWord<AIJudgement::allLevels>();

const auto kClaimFields = json::fields(
    json::field("text", &AIJudgement::Claim::text),
    json::field("stance", &AIJudgement::Claim::stance, json::caseWord<AIJudgement::allStances>()),
    json::field("sourceID", &AIJudgement::Claim::sourceID), json::field("quote", &AIJudgement::Claim::quote));

}  // namespace

Json toJson(const AIJudgement::Claim& claim) { return json::write(claim, kClaimFields); }
AIJudgement::Claim claimFromJson(JsonView json) { return json::read<AIJudgement::Claim>(json, kClaimFields); }

namespace {

const auto kClaimList = json::nestedRecord<AIJudgement::Claim>(toJson, claimFromJson);

const auto kJudgementFields = json::fields(
    json::field("summary", &AIJudgement::summary), json::field("leanOutcome", &AIJudgement::leanOutcome),
    json::field("leanStrength", &AIJudgement::leanStrength,
                json::caseWord<AIJudgement::allStrengths>()),
    json::field("newsMaterial", &AIJudgement::newsMaterial), json::field("claims", &AIJudgement::claims, kClaimList),
    json::field("rulesRisk", &AIJudgement::rulesRisk, kJudgementLevelWord),
    json::field("rulesNotes", &AIJudgement::rulesNotes, kClaimList),
    json::field("evidenceQuality", &AIJudgement::evidenceQuality, kJudgementLevelWord),
    json::field("droppedClaims", &AIJudgement::droppedClaims), json::field("contextOnly", &AIJudgement::contextOnly),
    json::field("stanceOutcome", &AIJudgement::stanceOutcome));

}  // namespace

Json toJson(const AIJudgement& judgement) { return json::write(judgement, kJudgementFields); }
AIJudgement judgementFromJson(JsonView json) { return json::read<AIJudgement>(json, kJudgementFields); }

}  // namespace ondrika
