#pragma once

#include <string>

#include "core/ai/analysis_context.h"
#include "core/evidence/ai_judgement.h"
#include "core/evidence/ai_tier.h"
#include "core/util/cancel.h"
#include "core/util/json.h"

namespace ondrika {

// A model back-end that reads one market's numbered evidence into a structured judgement. The
// analysis never knows which model answers: it records the name and tier with the analysis and
// hands the tier to the engine. Calls block and throw; cancellation stops them with Cancelled.
class AIAnalyst {
public:
    virtual ~AIAnalyst() = default;
    // Shown to the user and stored with each analysis.
    virtual std::string name() const = 0;
    // True when the model runs on this computer.
    virtual bool isOnDevice() const = 0;
    virtual AITier tier() const = 0;
    // A quick probe whether the back-end can answer now; never throws (cancellation aside).
    virtual bool isAvailable(const CancelToken& cancel = {}) const = 0;
    // One reading of one market. Throws AIError, the transport's errors, or the runtime's.
    virtual AIJudgement judge(const AnalysisContext& ctx, const CancelToken& cancel = {}) const = 0;
};

// The text-completion side of a back-end, for follow-up answers: a system text and a user text in,
// the model's text out, constrained by a JSON schema (the caller parses it).
class TextModel {
public:
    virtual ~TextModel() = default;
    virtual std::string complete(const std::string& system, const std::string& user, const Json& schema,
                                 const CancelToken& cancel = {}) const = 0;
};

}  // namespace ondrika
