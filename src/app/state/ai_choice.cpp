/*
 * Turns the saved provider setting into the objects that answer. The caller first settles the
 * built-in model with chosenModel and puts it in Means with the runtime, keys, addresses and HTTP
 * client; analyst then builds the back-end the setting names. That back-end goes on to decider,
 * which looks at its concrete type to see whether the built-in model can take the decisions too. A
 * null pointer stands for no back-end throughout.
 */
#include "app/state/ai_choice.h"

#include <algorithm>

#include "core/ai/apple_intelligence_analyst.h"
#include "core/ai/auto_analyst.h"
#include "core/ai/built_in_analyst.h"
#include "core/ai/built_in_decision_maker.h"
#include "core/ai/claude_analyst.h"
#include "core/ai/doz_decision_maker.h"
#include "core/ai/ollama_analyst.h"
#include "core/ai/openai_compatible_analyst.h"

namespace ondrika::AIChoice {
namespace {

std::optional<LocalModel> withID(const std::vector<LocalModel>& catalogue, const std::string& id) {
    const auto found = std::find_if(catalogue.begin(), catalogue.end(), [&](const LocalModel& m) { return m.id == id; });
    if (found == catalogue.end()) return std::nullopt;
    return *found;
}

// Needs both a chosen model and a runtime to serve it; with either missing the result is null,
// which callers must check.
std::shared_ptr<const AIAnalyst> builtIn(const Means& means) {
    if (!means.model || !means.runtime) return nullptr;
    return std::make_shared<BuiltInAnalyst>(means.runtime, *means.model, means.http);
}

std::shared_ptr<const AIAnalyst> ollama(const AppSettings& settings, const Means& means) {
    return std::make_shared<OllamaAnalyst>(settings.ollamaModel, means.endpoints.ollama, means.http);
}

}  // namespace

std::optional<LocalModel> chosenModel(const std::optional<std::string>& builtInModelID,
                                      const std::vector<LocalModel>& catalogue,
                                      const ModelCatalog::Hardware& hardware) {
    if (builtInModelID) {
        // An id the catalogue no longer lists is not an error: the search falls through to the
        // recommendation for the hardware.
        if (auto picked = withID(catalogue, *builtInModelID)) return picked;
    }
    // The recommendation is by id, so that a catalogue whose files live elsewhere (another hub)
    // still yields its own entry.
    const std::optional<LocalModel> recommended = ModelCatalog::recommended(hardware);
    if (!recommended) return std::nullopt;
    return withID(catalogue, recommended->id);
}

std::shared_ptr<const AIAnalyst> analyst(const AppSettings& settings, const Means& means, const CancelToken& cancel) {
    switch (settings.provider) {
    case AIProviderChoice::automatic: {
        std::vector<std::shared_ptr<const AIAnalyst>> candidates;
        // A null back-end is left out of the list, so the candidates are two without a built-in
        // model and three with one. The order of the pushes is the order of preference.
        if (auto local = builtIn(means)) candidates.push_back(std::move(local));
        candidates.push_back(ollama(settings, means));
        candidates.push_back(std::make_shared<AppleIntelligenceAnalyst>());
        return AutoAnalyst(std::move(candidates)).pick(cancel);
    }
    case AIProviderChoice::builtIn:
        return builtIn(means);
    case AIProviderChoice::ollama:
        return ollama(settings, means);
    case AIProviderChoice::localServer:
        return std::make_shared<OpenAICompatibleAnalyst>(settings.localServerURL, "local", "Local model server",
                                                         AITier::standard, means.http);
    case AIProviderChoice::apple:
        return std::make_shared<AppleIntelligenceAnalyst>();
    case AIProviderChoice::claude: {
        // Without a secret store there is nowhere to read the key from, so the result is the same
        // as when no key is stored.
        if (!means.secrets) return nullptr;
        auto claude = ClaudeAnalyst::fromKeychain(*means.secrets, settings.claudeModel, means.http, means.endpoints);
        if (!claude) return nullptr;
        return std::make_shared<ClaudeAnalyst>(std::move(*claude));
    }
    case AIProviderChoice::off:
        return nullptr;
    }
    // Reached only if the setting holds a value outside the enum, since each case above returns.
    return nullptr;
}

std::shared_ptr<const DecisionMaker> decider(const AppSettings& settings, const AIAnalyst* analyst,
                                             const Means& means) {
    if (settings.dozEnabled && means.secrets) {
        // A missing key does not end the search: control falls out of this block to the built-in
        // model below.
        if (auto doz = DozDecisionMaker::fromKeychain(*means.secrets, DozDecisionMaker::defaultModel, means.http,
                                                      means.endpoints)) {
            return std::make_shared<DozDecisionMaker>(std::move(*doz));
        }
    }
    // A null analyst is allowed, since dynamic_cast then yields null and the function returns
    // none. The model comes from the analyst itself and not from means.model, so decisions and
    // analyses use the same one even if the two differ.
    if (const auto* local = dynamic_cast<const BuiltInAnalyst*>(analyst); local && means.runtime) {
        return std::make_shared<BuiltInDecisionMaker>(means.runtime, local->model(), means.http);
    }
    return nullptr;
}

}  // namespace ondrika::AIChoice
