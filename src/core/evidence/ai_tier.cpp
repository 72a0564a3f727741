#include "core/evidence/ai_tier.h"

#include "core/util/json_records.h"

namespace ondrika::AITierInfo {

const char* rawValue(AITier tier) {
    switch (tier) {
        case AITier::basic: return "basic";
        case AITier::standard: return "standard";
        case AITier::pro: return "pro";
    }
    return "basic";
}

std::optional<AITier> fromRaw(std::string_view text) { return json::caseOf(text, allCases, rawValue); }

}  // namespace ondrika::AITierInfo
