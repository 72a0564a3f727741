#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/app_settings.h"
#include "core/ai/ai_analyst.h"
#include "core/ai/decision_maker.h"
#include "core/ai/local_model.h"
#include "core/ai/local_model_runtime.h"
#include "core/localai/model_catalog.h"
#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/storage/keychain.h"
#include "core/util/cancel.h"

// Which AI answers: the provider setting turned into one back-end, the decision back-end beside
// it, and the built-in model the application means when it speaks of "the" model.
namespace ondrika::AIChoice {

// The model the user picked by id when the catalogue knows it; else the catalogue's model with the
// id recommended for the hardware; else none (too little memory, or a catalogue without it).
std::optional<LocalModel> chosenModel(const std::optional<std::string>& builtInModelID,
                                      const std::vector<LocalModel>& catalogue,
                                      const ModelCatalog::Hardware& hardware);

// What the choice is made from besides the settings.
struct Means {
    std::optional<LocalModel> model;            // the chosen built-in model, if any
    std::shared_ptr<LocalModelRuntime> runtime;  // serves it
    const SecretStore* secrets = nullptr;        // the stored keys
    Endpoints endpoints;                         // Ollama's and the keyed services' addresses
    HTTPClient http;
};

// The back-end the provider setting names. Only the automatic choice asks back-ends whether they
// can answer (the built-in model, then Ollama, then the system's on-device model, one after the
// other): an explicit choice gets its back-end even when it cannot answer, except Claude without
// a stored key, which gives none, as "off" does. Blocks while the automatic choice probes and
// while the keyring is read.
std::shared_ptr<const AIAnalyst> analyst(const AppSettings& settings, const Means& means,
                                         const CancelToken& cancel = {});

// The back-end of the typed questions: the keyed service when it is switched on and its key is
// stored, else the built-in model's own beside the built-in analyst, else none.
std::shared_ptr<const DecisionMaker> decider(const AppSettings& settings, const AIAnalyst* analyst,
                                             const Means& means);

}  // namespace ondrika::AIChoice
