#pragma once

#include <optional>
#include <string_view>

namespace ondrika {

// The capability tier of an AI back-end. Deliberately unordered: consumers switch on the case.
enum class AITier { basic, standard, pro };

namespace AITierInfo {
inline constexpr AITier allCases[] = {AITier::basic, AITier::standard, AITier::pro};
// "basic", "standard", "pro".
const char* rawValue(AITier tier);
// Exact, case-sensitive match of the raw value.
std::optional<AITier> fromRaw(std::string_view text);
}  // namespace AITierInfo

}  // namespace ondrika
