#include "core/engine/engine_params.h"

#include "core/storage/local_store.h"

namespace ondrika {
namespace {

// Reads one key with `read`; a key that is missing, null or unreadable keeps `fallback`.
template <class T, class Read>
T orShipped(JsonView object, const char* key, const T& fallback, Read read) {
    try {
        return read(json::require(object, key));
    } catch (const DecodeError&) {
        return fallback;
    }
}

double numberValue(JsonView value) {
    if (!value.isNumber()) throw DecodeError("", "Expected number");
    return value.number();
}

}  // namespace

const EngineParams& EngineParams::shipped() {
    static const EngineParams params;
    return params;
}

std::pair<double, double> EngineParams::calibrationFor(std::optional<double> daysLeft) const {
    if (!daysLeft || calibrationGroups.empty()) return {calibrationK, calibrationBias};
    for (const auto& group : calibrationGroups) {
        if (group.maxDays >= *daysLeft) return {group.k, group.bias};
    }
    return {calibrationGroups.back().k, calibrationGroups.back().bias};
}

Json toJson(const EngineParams::Signal& signal) {
    return Json{{"validated", signal.validated}, {"note", signal.note}};
}

Json toJson(const EngineParams::CalibrationGroup& group) {
    Json object = Json::object();
    json::put(object, "maxDays", group.maxDays);
    json::put(object, "k", group.k);
    json::put(object, "bias", group.bias);
    return object;
}

Json toJson(const EngineParams& params) {
    Json object = Json::object();
    json::put(object, "calibrationK", params.calibrationK);
    json::put(object, "calibrationBias", params.calibrationBias);
    object["calibration"] = toJson(params.calibration);
    Json groups = Json::array();
    for (const auto& group : params.calibrationGroups) groups.push_back(toJson(group));
    object["calibrationGroups"] = std::move(groups);
    json::put(object, "whaleMaxNudge", params.whaleMaxNudge);
    json::put(object, "whaleScale", params.whaleScale);
    object["whaleFlow"] = toJson(params.whaleFlow);
    Json steps = Json::array();
    for (const double step : params.aiLeanSteps) steps.push_back(json::number(step, "aiLeanSteps"));
    object["aiLeanSteps"] = std::move(steps);
    object["aiLean"] = toJson(params.aiLean);
    object["rulesVeto"] = toJson(params.rulesVeto);
    json::put(object, "minEdge", params.minEdge);
    json::put(object, "defaultEntryCost", params.defaultEntryCost);
    object["version"] = params.version;
    return object;
}

EngineParams::Signal engineSignalFromJson(JsonView json) {
    return {json::requireBool(json, "validated"), json::requireString(json, "note")};
}

EngineParams::CalibrationGroup calibrationGroupFromJson(JsonView json) {
    return {json::requireNumber(json, "maxDays"), json::requireNumber(json, "k"), json::requireNumber(json, "bias")};
}

EngineParams engineParamsFromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    const EngineParams& base = EngineParams::shipped();
    EngineParams params;
    params.calibrationK = orShipped(json, "calibrationK", base.calibrationK, numberValue);
    params.calibrationBias = orShipped(json, "calibrationBias", base.calibrationBias, numberValue);
    params.calibration = orShipped(json, "calibration", base.calibration, engineSignalFromJson);
    params.calibrationGroups = orShipped(json, "calibrationGroups", base.calibrationGroups,
                                         [](JsonView value) { return json::list(value, calibrationGroupFromJson); });
    params.whaleMaxNudge = orShipped(json, "whaleMaxNudge", base.whaleMaxNudge, numberValue);
    params.whaleScale = orShipped(json, "whaleScale", base.whaleScale, numberValue);
    params.whaleFlow = orShipped(json, "whaleFlow", base.whaleFlow, engineSignalFromJson);
    params.aiLeanSteps = orShipped(json, "aiLeanSteps", base.aiLeanSteps,
                                   [](JsonView value) { return json::list(value, numberValue); });
    params.aiLean = orShipped(json, "aiLean", base.aiLean, engineSignalFromJson);
    params.rulesVeto = orShipped(json, "rulesVeto", base.rulesVeto, engineSignalFromJson);
    params.minEdge = orShipped(json, "minEdge", base.minEdge, numberValue);
    params.defaultEntryCost = orShipped(json, "defaultEntryCost", base.defaultEntryCost, numberValue);
    params.version = orShipped(json, "version", base.version, [](JsonView value) {
        if (!value.isString()) throw DecodeError("", "Expected string");
        return std::string(value.string());
    });
    return params;
}

EngineParams loadEngineParams(const LocalStore& store) {
    auto loaded = store.load(kEngineParamsKey, engineParamsFromJson);
    return loaded.value ? std::move(*loaded.value) : EngineParams::shipped();
}

void saveEngineParams(LocalStore& store, const EngineParams& params) { store.save(kEngineParamsKey, toJson(params)); }

}  // namespace ondrika
