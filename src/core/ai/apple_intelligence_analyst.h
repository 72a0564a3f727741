#pragma once

#include <string>

#include "core/ai/ai_analyst.h"

namespace ondrika {

// The operating system's on-device language model. Linux offers no such system model, so this
// back-end is never available and its judgement fails with the reason; it stays a choice so that
// settings carried over from another computer keep their meaning.
class AppleIntelligenceAnalyst final : public AIAnalyst {
public:
    static constexpr const char* unavailableReason = "Requires macOS 26 with Apple Intelligence.";

    std::string name() const override { return "Apple Intelligence (Basic, on-device)"; }
    bool isOnDevice() const override { return true; }
    AITier tier() const override { return AITier::basic; }
    // Always false.
    bool isAvailable(const CancelToken& cancel = {}) const override;
    // Always throws AIError::unavailable(unavailableReason).
    AIJudgement judge(const AnalysisContext& ctx, const CancelToken& cancel = {}) const override;
};

}  // namespace ondrika
