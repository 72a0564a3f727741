#pragma once

#include <cstdint>
#include <string>

#include "core/evidence/ai_tier.h"

namespace ondrika {

// One downloadable model of the built-in AI's catalogue; its id is its identity.
struct LocalModel {
    std::string id;
    std::string displayName;
    std::string url;          // https download address of the model file
    std::int64_t sizeBytes = 0;
    std::string sha256;       // 64 hex digits
    AITier tier = AITier::basic;
    std::int64_t minRAMGB = 0;
    std::int64_t contextTokens = 0;
    std::string license;
    friend bool operator==(const LocalModel&, const LocalModel&) = default;
};

}  // namespace ondrika
