#include "core/ai/ai_display.h"

namespace ondrika::AIDisplay {

std::string friendly(const std::optional<std::string_view>& name) {
    if (!name || name->empty()) return "No AI";
    const auto has = [&](std::string_view part) { return name->find(part) != std::string_view::npos; };
    if (has("Claude")) return "Claude (your key)";
    if (has("Doz")) return "Doz (your key)";
    if (has("Apple Intelligence")) return "Apple Intelligence";
    if (has("Ollama") || name->ends_with("(local)")) return "Your own local AI";
    return "Ondrika AI";
}

}  // namespace ondrika::AIDisplay
