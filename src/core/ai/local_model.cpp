#include "core/ai/local_model.h"

#include <string_view>

#include "core/util/encoding.h"
#include "core/util/json_records.h"
#include "core/util/web_address.h"

namespace ondrika {

std::string LocalModel::fileName() const {
    const std::string fallback = id + ".gguf";
    if (!isWebAddress(url)) return fallback;
    std::string_view rest(url);
    rest.remove_prefix(rest.find("://") + 3);
    const auto pathStart = rest.find('/');
    if (pathStart == std::string_view::npos) return fallback;
    std::string_view path = rest.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    const std::optional<std::string> last = percentDecode(path.substr(path.rfind('/') + 1));
    if (!last || last->empty() || *last == "." || *last == ".." || last->find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        return fallback;
    }
    return *last;
}

std::string LocalModel::friendlyName() const {
    if (id == "qwen3.5-4b") return "Ondrika AI · Light";
    if (id == "gemma-4-e4b") return "Ondrika AI · Standard";
    if (id == "gemma-4-12b") return "Ondrika AI · Strong";
    if (id == "gemma-4-26b-a4b") return "Ondrika AI · Pro";
    return "Ondrika AI · Max";
}

Json toJson(const LocalModel& model) {
    return Json{
        {"id", model.id},
        {"displayName", model.displayName},
        {"url", model.url},
        {"sizeBytes", model.sizeBytes},
        {"sha256", model.sha256},
        {"tier", AITierInfo::rawValue(model.tier)},
        {"minRAMGB", model.minRAMGB},
        {"contextTokens", model.contextTokens},
        {"license", model.license},
    };
}

LocalModel localModelFromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    LocalModel model;
    model.id = json::requireString(json, "id");
    model.displayName = json::requireString(json, "displayName");
    model.url = json::requireString(json, "url");
    model.sizeBytes = json::requireInteger(json, "sizeBytes");
    model.sha256 = json::requireString(json, "sha256");
    model.tier = json::requireWord(json, "tier", AITierInfo::allCases, AITierInfo::rawValue);
    model.minRAMGB = json::requireInteger(json, "minRAMGB");
    model.contextTokens = json::requireInteger(json, "contextTokens");
    model.license = json::requireString(json, "license");
    return model;
}

}  // namespace ondrika
