#include "core/engine/engine_params.h"

#include "core/engine/number_list.h"
#include "core/storage/local_store.h"
#include "core/util/json_table.h"

namespace ondrika {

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

namespace {

const auto kEngineSignalFields = json::fields(json::field("validated", &EngineParams::Signal::validated),
                                              json::field("note", &EngineParams::Signal::note));

const auto kCalibrationGroupFields = json::fields(json::field("maxDays", &EngineParams::CalibrationGroup::maxDays),
                                                  json::field("k", &EngineParams::CalibrationGroup::k),
                                                  json::field("bias", &EngineParams::CalibrationGroup::bias));

}  // namespace

Json toJson(const EngineParams::Signal& signal) { return json::write(signal, kEngineSignalFields); }
Json toJson(const EngineParams::CalibrationGroup& group) { return json::write(group, kCalibrationGroupFields); }

EngineParams::Signal engineSignalFromJson(JsonView json) {
    return json::read<EngineParams::Signal>(json, kEngineSignalFields);
}

EngineParams::CalibrationGroup calibrationGroupFromJson(JsonView json) {
    return json::read<EngineParams::CalibrationGroup>(json, kCalibrationGroupFields);
}

namespace {

// A setting read in the form `form`; a key that is missing, null or unreadable keeps the value the
// record was made with, which for EngineParams is the shipped one.
template <class Form = json::Plain>
struct OrShipped {
    Form form;

    template <class T>
    void write(Json& object, std::string_view key, const T& value) const {
        form.write(object, key, value);
    }
    template <class T>
    void read(JsonView object, std::string_view key, T& out) const {
        try {
            T value{};
            form.read(object, key, value);
            out = std::move(value);
        } catch (const DecodeError&) {
        }
    }
};

const auto kSignalOrShipped = OrShipped<json::Nested<EngineParams::Signal>>{
    json::nestedRecord<EngineParams::Signal>(toJson, engineSignalFromJson)};

const auto kEngineParamsFields = json::fields(
    json::field("calibrationK", &EngineParams::calibrationK, OrShipped{}),
    json::field("calibrationBias", &EngineParams::calibrationBias, OrShipped{}),
    json::field("calibration", &EngineParams::calibration, kSignalOrShipped),
    json::field("calibrationGroups", &EngineParams::calibrationGroups,
                OrShipped<json::Nested<EngineParams::CalibrationGroup>>{
                    json::nestedRecord<EngineParams::CalibrationGroup>(toJson, calibrationGroupFromJson)}),
    json::field("whaleMaxNudge", &EngineParams::whaleMaxNudge, OrShipped{}),
    json::field("whaleScale", &EngineParams::whaleScale, OrShipped{}),
    json::field("whaleFlow", &EngineParams::whaleFlow, kSignalOrShipped),
    json::field("aiLeanSteps", &EngineParams::aiLeanSteps, OrShipped<json::NumberList>{}),
    json::field("aiLean", &EngineParams::aiLean, kSignalOrShipped),
    json::field("rulesVeto", &EngineParams::rulesVeto, kSignalOrShipped),
    json::field("minEdge", &EngineParams::minEdge, OrShipped{}),
    json::field("defaultEntryCost", &EngineParams::defaultEntryCost, OrShipped{}),
    json::field("version", &EngineParams::version, OrShipped{}));

}  // namespace

Json toJson(const EngineParams& params) { return json::write(params, kEngineParamsFields); }

EngineParams engineParamsFromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    return json::read<EngineParams>(json, kEngineParamsFields);
}

EngineParams loadEngineParams(const LocalStore& store) {
    auto loaded = store.load(kEngineParamsKey, engineParamsFromJson);
    return loaded.value ? std::move(*loaded.value) : EngineParams::shipped();
}

void saveEngineParams(LocalStore& store, const EngineParams& params) { store.save(kEngineParamsKey, toJson(params)); }

}  // namespace ondrika
