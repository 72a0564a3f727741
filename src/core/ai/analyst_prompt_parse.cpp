// Reading a model's reply: every key optional, unknown words fall back, only a reply that holds no
// readable JSON object (or a value of the wrong JSON type) fails.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/ai/analyst_prompt.h"
#include "core/evidence/ai_error.h"
#include "core/util/json_records.h"
#include "core/util/text.h"

namespace ondrika::AnalystPrompt {
namespace {

template <class Enum, std::size_t N>
std::optional<Enum> word(const std::optional<std::string>& text, const Enum (&cases)[N]) {
    if (!text) return std::nullopt;
    return json::caseOf(Text::lowercase(*text), cases, [](Enum value) { return rawValue(value); });
}

// Claims with a text and a source number; the rest are left out without being counted.
std::vector<AIJudgement::Claim> claims(const std::vector<ClaimEntry>& raw) {
    std::vector<AIJudgement::Claim> result;
    for (const ClaimEntry& claim : raw) {
        if (!claim.text || claim.text->empty() || !claim.sourceID.value) continue;
        result.push_back({*claim.text, stanceOf(claim.stance), *claim.sourceID.value, claim.quote.value_or("")});
    }
    return result;
}

AIJudgement::Stance swapped(AIJudgement::Stance stance) {
    switch (stance) {
        case AIJudgement::Stance::supports: return AIJudgement::Stance::opposes;
        case AIJudgement::Stance::opposes: return AIJudgement::Stance::supports;
        case AIJudgement::Stance::neutral: break;
    }
    return AIJudgement::Stance::neutral;
}

bool isMinus(char32_t c) { return c == U'-' || c == U'\u2212'; }

}  // namespace

std::vector<ClaimEntry> claimEntries(JsonView object, std::string_view key) {
    std::vector<ClaimEntry> entries;
    const std::optional<JsonView> list = json::find(object, key);
    if (!list) return entries;
    if (!list->isArray()) throw DecodeError(std::string(key), "Expected array");
    for (const JsonView element : list->elements()) {
        if (!element.isObject()) throw DecodeError(std::string(key), "Expected object");
        ClaimEntry entry;
        entry.text = json::optionalString(element, "text");
        entry.stance = json::optionalString(element, "stance");
        if (const auto sourceID = element.member("sourceID")) entry.sourceID = FlexInt::fromJson(*sourceID);
        entry.quote = json::optionalString(element, "quote");
        entries.push_back(std::move(entry));
    }
    return entries;
}

AIJudgement::Stance stanceOf(const std::optional<std::string>& text) {
    return word(text, AIJudgement::allStances).value_or(AIJudgement::Stance::neutral);
}

FlexInt FlexInt::fromJson(JsonView json) {
    switch (json.type()) {
        case JsonView::Type::number: {
            if (const auto whole = json.integer()) return {*whole};
            const double truncated = std::trunc(json.number());
            // Within the signed 64-bit range (2^63 itself is not).
            if (truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0) {
                return {static_cast<std::int64_t>(truncated)};
            }
            return {};
        }
        case JsonView::Type::string:
            return fromText(json.string());
        default:
            return {};
    }
}

FlexInt FlexInt::fromText(std::string_view text) {
    const std::u32string points = Text::codePoints(text);
    std::size_t start = 0;
    while (start < points.size() && !Text::isNumber(points[start])) ++start;
    if (start == points.size()) return {};
    std::string digits;
    for (std::size_t i = start; i < points.size() && Text::isNumber(points[i]); ++i) {
        if (points[i] < U'0' || points[i] > U'9') return {};
        digits.push_back(static_cast<char>(points[i]));
    }
    if (start > 0 && isMinus(points[start - 1])) digits.insert(digits.begin(), '-');
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return {};
    return {value};
}

std::string_view objectText(std::string_view reply) {
    const auto open = reply.find('{');
    const auto close = reply.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || open > close) {
        throw AIError::badResponse(std::string(reply));
    }
    return reply.substr(open, close - open + 1);
}

AIJudgement parse(std::string_view reply, std::size_t outcomeCount) {
    const std::string_view object = objectText(reply);

    AIJudgement judgement;
    std::vector<ClaimEntry> rawNotes;
    std::vector<ClaimEntry> rawClaimList;
    std::optional<std::string> strengthWord, riskWord, qualityWord;
    FlexInt lean;
    try {
        const JsonDocument document = json::parse(object);
        const JsonView root = document.root();
        if (!root.isObject()) throw DecodeError("", "Expected object");
        judgement.summary = json::optionalString(root, "summary").value_or("");
        if (const auto value = root.member("leanOutcome")) lean = FlexInt::fromJson(*value);
        strengthWord = json::optionalString(root, "leanStrength");
        judgement.newsMaterial = json::optionalBool(root, "newsMaterial").value_or(false);
        rawClaimList = claimEntries(root, "claims");
        riskWord = json::optionalString(root, "rulesRisk");
        rawNotes = claimEntries(root, "rulesNotes");
        qualityWord = json::optionalString(root, "evidenceQuality");
    } catch (const DecodeError&) {
        throw AIError::badResponse(std::string(reply));
    }

    const auto count = static_cast<std::int64_t>(std::min<std::size_t>(outcomeCount, INT64_MAX));
    judgement.leanOutcome = lean.value && *lean.value >= 0 && *lean.value <= count ? *lean.value : 0;
    judgement.leanStrength = judgement.leanOutcome == 0
                                 ? AIJudgement::Strength::none
                                 : word(strengthWord, AIJudgement::allStrengths).value_or(AIJudgement::Strength::none);
    if (judgement.leanStrength == AIJudgement::Strength::none) judgement.leanOutcome = 0;

    judgement.claims = claims(rawClaimList);
    judgement.rulesNotes = claims(rawNotes);
    judgement.rulesRisk = word(riskWord, AIJudgement::allLevels).value_or(AIJudgement::Level::low);
    judgement.evidenceQuality = word(qualityWord, AIJudgement::allLevels).value_or(AIJudgement::Level::low);

    // Stances are written about outcome 1; on a two-outcome market leaning to outcome 2 they are
    // turned to refer to the lean.
    if (outcomeCount == 2 && judgement.leanOutcome == 2) {
        for (auto& claim : judgement.claims) claim.stance = swapped(claim.stance);
        judgement.stanceOutcome = 2;
    } else {
        judgement.stanceOutcome = 1;
    }
    judgement.droppedClaims = 0;
    judgement.contextOnly = std::nullopt;
    return judgement;
}

}  // namespace ondrika::AnalystPrompt
