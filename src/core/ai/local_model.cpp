#include "core/ai/local_model.h"

#include <string_view>

#include "core/util/encoding.h"
#include "core/util/json_table.h"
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

namespace {

const auto kLocalModelFields = json::fields(
    json::field("id", &LocalModel::id), json::field("displayName", &LocalModel::displayName),
    json::field("url", &LocalModel::url), json::field("sizeBytes", &LocalModel::sizeBytes),
    json::field("sha256", &LocalModel::sha256),
    json::field("tier", &LocalModel::tier, json::word(AITierInfo::rawValue, AITierInfo::fromRaw, "Unknown value ")),
    json::field("minRAMGB", &LocalModel::minRAMGB), json::field("contextTokens", &LocalModel::contextTokens),
    json::field("license", &LocalModel::license));

}  // namespace

Json toJson(const LocalModel& model) { return json::write(model, kLocalModelFields); }
LocalModel localModelFromJson(JsonView json) { return json::read<LocalModel>(json, kLocalModelFields); }

}  // namespace ondrika
