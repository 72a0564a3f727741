#include "core/engine/fair_value.h"

namespace ondrika {

Json toJson(const FairStep& step) {
    Json json = Json::object();
    json["label"] = step.label;
    json::put(json, "lead", step.lead);
    json["applied"] = step.applied;
    json::putOptional(json, "note", step.note);
    return json;
}

Json toJson(const FairEstimate& estimate) {
    Json json = Json::object();
    Json probabilities = Json::array();
    for (const double probability : estimate.probabilities) {
        probabilities.push_back(json::number(probability, "probabilities"));
    }
    json["probabilities"] = std::move(probabilities);
    Json steps = Json::array();
    for (const FairStep& step : estimate.steps) steps.push_back(toJson(step));
    json["steps"] = std::move(steps);
    json::put(json, "stakeScale", estimate.stakeScale);
    json::putOptional(json, "vetoReason", estimate.vetoReason);
    return json;
}

FairStep fairStepFromJson(JsonView json) {
    return FairStep{
        .label = json::requireString(json, "label"),
        .lead = json::requireNumber(json, "lead"),
        .applied = json::requireBool(json, "applied"),
        .note = json::optionalString(json, "note"),
    };
}

FairEstimate fairEstimateFromJson(JsonView json) {
    return FairEstimate{
        .probabilities = json::requireList(json, "probabilities",
                                           [](JsonView value) {
                                               if (!value.isNumber()) throw DecodeError("", "Expected number");
                                               return value.number();
                                           }),
        .steps = json::requireList(json, "steps", fairStepFromJson),
        .stakeScale = json::requireNumber(json, "stakeScale"),
        .vetoReason = json::optionalString(json, "vetoReason"),
    };
}

}  // namespace ondrika
