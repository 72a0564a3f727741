#include "core/engine/fair_value.h"

#include "core/engine/number_list.h"
#include "core/util/json_table.h"

namespace ondrika {

namespace {

const auto kFairStepFields =
    json::fields(json::field("label", &FairStep::label), json::field("lead", &FairStep::lead),
                 json::field("applied", &FairStep::applied), json::field("note", &FairStep::note));

}  // namespace

Json toJson(const FairStep& step) { return json::write(step, kFairStepFields); }
FairStep fairStepFromJson(JsonView json) { return json::read<FairStep>(json, kFairStepFields); }

namespace {

const auto kFairEstimateFields = json::fields(
    json::field("probabilities", &FairEstimate::probabilities, json::NumberList{}),
    json::field("steps", &FairEstimate::steps, json::nestedRecord<FairStep>(toJson, fairStepFromJson)),
    json::field("stakeScale", &FairEstimate::stakeScale), json::field("vetoReason", &FairEstimate::vetoReason));

}  // namespace

Json toJson(const FairEstimate& estimate) { return json::write(estimate, kFairEstimateFields); }
FairEstimate fairEstimateFromJson(JsonView json) { return json::read<FairEstimate>(json, kFairEstimateFields); }

}  // namespace ondrika
