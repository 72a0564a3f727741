#include "core/evidence/ai_judgement.h"

#include "core/util/json_records.h"

namespace ondrika {
namespace {

template <class Enum>
auto words() {
    return [](Enum value) { return rawValue(value); };
}

Json claimList(const std::vector<AIJudgement::Claim>& claims) {
    Json list = Json::array();
    for (const auto& claim : claims) list.push_back(toJson(claim));
    return list;
}

}  // namespace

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

Json toJson(const AIJudgement::Claim& claim) {
    Json json = Json::object();
    json["text"] = claim.text;
    json["stance"] = rawValue(claim.stance);
    json["sourceID"] = claim.sourceID;
    json["quote"] = claim.quote;
    return json;
}

Json toJson(const AIJudgement& judgement) {
    Json json = Json::object();
    json["summary"] = judgement.summary;
    json["leanOutcome"] = judgement.leanOutcome;
    json["leanStrength"] = rawValue(judgement.leanStrength);
    json["newsMaterial"] = judgement.newsMaterial;
    json["claims"] = claimList(judgement.claims);
    json["rulesRisk"] = rawValue(judgement.rulesRisk);
    json["rulesNotes"] = claimList(judgement.rulesNotes);
    json["evidenceQuality"] = rawValue(judgement.evidenceQuality);
    json["droppedClaims"] = judgement.droppedClaims;
    json::putOptional(json, "contextOnly", judgement.contextOnly);
    json::putOptional(json, "stanceOutcome", judgement.stanceOutcome);
    return json;
}

AIJudgement::Claim claimFromJson(JsonView json) {
    return AIJudgement::Claim{
        .text = json::requireString(json, "text"),
        .stance = json::requireWord(json, "stance", AIJudgement::allStances, words<AIJudgement::Stance>()),
        .sourceID = json::requireInteger(json, "sourceID"),
        .quote = json::requireString(json, "quote"),
    };
}

AIJudgement judgementFromJson(JsonView json) {
    return AIJudgement{
        .summary = json::requireString(json, "summary"),
        .leanOutcome = json::requireInteger(json, "leanOutcome"),
        .leanStrength =
            json::requireWord(json, "leanStrength", AIJudgement::allStrengths, words<AIJudgement::Strength>()),
        .newsMaterial = json::requireBool(json, "newsMaterial"),
        .claims = json::requireList(json, "claims", claimFromJson),
        .rulesRisk = json::requireWord(json, "rulesRisk", AIJudgement::allLevels, words<AIJudgement::Level>()),
        .rulesNotes = json::requireList(json, "rulesNotes", claimFromJson),
        .evidenceQuality =
            json::requireWord(json, "evidenceQuality", AIJudgement::allLevels, words<AIJudgement::Level>()),
        .droppedClaims = json::requireInteger(json, "droppedClaims"),
        .contextOnly = json::optionalInteger(json, "contextOnly"),
        .stanceOutcome = json::optionalInteger(json, "stanceOutcome"),
    };
}

}  // namespace ondrika
