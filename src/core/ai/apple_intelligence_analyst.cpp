#include "core/ai/apple_intelligence_analyst.h"

#include "core/evidence/ai_error.h"

namespace ondrika {

bool AppleIntelligenceAnalyst::isAvailable(const CancelToken& cancel) const {
    cancel.throwIfCancelled();
    return false;
}

AIJudgement AppleIntelligenceAnalyst::judge(const AnalysisContext&, const CancelToken& cancel) const {
    cancel.throwIfCancelled();
    throw AIError::unavailable(unavailableReason);
}

}  // namespace ondrika
