#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/engine/edge_engine.h"
#include "core/engine/engine_params.h"
#include "core/evidence/ai_decisions.h"
#include "core/evidence/ai_judgement.h"
#include "core/evidence/ai_tier.h"
#include "core/models/market.h"
#include "core/util/json.h"

namespace ondrika {

// One stage of the fair-value trail: what the stage made of the first outcome's probability and
// whether it was allowed to change the prices.
struct FairStep {
    std::string label;
    double lead = 0;
    bool applied = false;
    std::optional<std::string> note;
    friend bool operator==(const FairStep&, const FairStep&) = default;
};

// The engine's fair value of a market.
struct FairEstimate {
    std::vector<double> probabilities;  // one per outcome, in the market's outcome order
    std::vector<FairStep> steps;        // in the order the stages ran
    double stakeScale = 0;              // multiplier of the suggested stake
    std::optional<std::string> vetoReason;  // present: no pick and no stake
    friend bool operator==(const FairEstimate&, const FairEstimate&) = default;
};

// Stored forms: "note" and "vetoReason" are left out when absent and optional when read; every
// other key is required.
Json toJson(const FairStep& step);
Json toJson(const FairEstimate& estimate);
FairStep fairStepFromJson(JsonView json);          // throws DecodeError naming the key
FairEstimate fairEstimateFromJson(JsonView json);  // throws DecodeError naming the key

namespace FairValue {

// The engine's fair probability for every outcome of `market`, as an audited chain of steps:
// market price, calibration, large-trader flow (two outcomes), the AI's evidence (typed
// `decisions` when present, else the `judgement`), then the rules check of the market's details.
// Every stage records its step; a forecasting stage changes the prices only when its signal is
// validated in `params` or `experimental` is on. Reads only the outcomes and details of the market
// and daysToResolution and whaleNetFlow of the signals. Never fails.
FairEstimate estimate(const Market& market, const EdgeEngine::Signals& signals,
                      const std::optional<AIJudgement>& judgement, std::optional<AITier> aiTier,
                      const std::optional<AIDecisions>& decisions, const EngineParams& params, bool experimental);

}  // namespace FairValue

}  // namespace ondrika
