#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ai/ai_analyst.h"

namespace ondrika {

// The automatic choice among the back-ends on this computer: the first candidate, in the given
// order of preference, that says it is available. Nothing is remembered between calls; every
// pick probes afresh from the top, one candidate after another, and stops at the first yes.
class AutoAnalyst final : public AIAnalyst {
public:
    explicit AutoAnalyst(std::vector<std::shared_ptr<const AIAnalyst>> candidates);

    const std::vector<std::shared_ptr<const AIAnalyst>>& candidates() const { return candidates_; }

    // The first available candidate, or null when none is (or the list is empty).
    std::shared_ptr<const AIAnalyst> pick(const CancelToken& cancel = {}) const;

    // "Auto", standard and on this computer, whichever candidate would answer.
    std::string name() const override { return "Auto"; }
    bool isOnDevice() const override { return true; }
    AITier tier() const override { return AITier::standard; }
    bool isAvailable(const CancelToken& cancel = {}) const override;
    // Judges with a fresh pick; with none, AIError::unavailable("No on-device model is ready yet.").
    // The picked candidate's errors pass unchanged: no other candidate is tried.
    AIJudgement judge(const AnalysisContext& ctx, const CancelToken& cancel = {}) const override;

private:
    std::vector<std::shared_ptr<const AIAnalyst>> candidates_;
};

}  // namespace ondrika
