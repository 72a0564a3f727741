#include "core/ai/auto_analyst.h"

#include "core/evidence/ai_error.h"

namespace ondrika {

AutoAnalyst::AutoAnalyst(std::vector<std::shared_ptr<const AIAnalyst>> candidates)
    : candidates_(std::move(candidates)) {}

std::shared_ptr<const AIAnalyst> AutoAnalyst::pick(const CancelToken& cancel) const {
    for (const auto& candidate : candidates_) {
        if (candidate && candidate->isAvailable(cancel)) return candidate;
    }
    return nullptr;
}

bool AutoAnalyst::isAvailable(const CancelToken& cancel) const { return pick(cancel) != nullptr; }

AIJudgement AutoAnalyst::judge(const AnalysisContext& ctx, const CancelToken& cancel) const {
    const auto picked = pick(cancel);
    if (!picked) throw AIError::unavailable("No on-device model is ready yet.");
    return picked->judge(ctx, cancel);
}

}  // namespace ondrika
