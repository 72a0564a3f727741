#include <gtest/gtest.h>

#include <map>

#include "app/state/ai_choice.h"
#include "app/state/model_download_pace.h"
#include "core/ai/apple_intelligence_analyst.h"
#include "core/ai/built_in_analyst.h"
#include "core/ai/built_in_decision_maker.h"
#include "core/ai/claude_analyst.h"
#include "core/ai/doz_decision_maker.h"
#include "core/ai/ollama_analyst.h"
#include "core/ai/openai_compatible_analyst.h"
#include "core/localai/llama_runtime.h"
#include "app/state/ai_world.h"

namespace ondrika {
namespace {

using testing::FakeWorld;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Secrets held exactly as stored, an empty one included (the keyring keeps what it is given).
class StoredSecrets final : public SecretStore {
public:
    std::optional<std::string> get(const std::string& account) const override {
        const auto found = items.find(account);
        if (found == items.end()) return std::nullopt;
        return found->second;
    }
    void set(const std::string& account, const std::optional<std::string>& value) override {
        if (value) items[account] = *value;
        else items.erase(account);
    }
    std::map<std::string, std::string> items;
};

TEST(AIChoice, ThePickedModelWinsOverTheRecommendationWhileTheCatalogueKnowsIt) {
    const std::vector<LocalModel> catalogue = ModelCatalog::all();
    struct Case {
        const char* name;
        std::optional<std::string> id;
        std::uint64_t memory;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {"picked, on a small computer", "gemma-4-26b-a4b", 4 * kGiB, "gemma-4-26b-a4b"},
        {"picked, the largest (only ever chosen by name)", "qwen3.6-35b-a3b", 64 * kGiB, "qwen3.6-35b-a3b"},
        {"no pick, 8 GiB", std::nullopt, 8 * kGiB, "qwen3.5-4b"},
        {"no pick, 16 GiB without graphics memory", std::nullopt, 16 * kGiB, "gemma-4-e4b"},
        {"no pick, 64 GiB", std::nullopt, 64 * kGiB, "gemma-4-26b-a4b"},
        {"an unknown pick falls back to the recommendation", "llama-9", 8 * kGiB, "qwen3.5-4b"},
        {"ids are case-sensitive", "QWEN3.5-4B", 32 * kGiB, "gemma-4-26b-a4b"},
        {"no pick, under 8 GiB", std::nullopt, 8 * kGiB - 1, std::nullopt},
        {"an unknown pick under 8 GiB", "llama-9", 2 * kGiB, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = AIChoice::chosenModel(c.id, catalogue, ModelCatalog::Hardware::withMemory(c.memory));
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.chosen);
    }
}

TEST(AIChoice, TheRecommendationIsTakenFromTheGivenCatalogue) {
    // A catalogue served by another hub: its entry, with its own address, is the one chosen.
    Endpoints hub;
    hub.modelHub = "http://127.0.0.1:9/hub";
    const auto chosen =
        AIChoice::chosenModel(std::nullopt, ModelCatalog::all(hub), ModelCatalog::Hardware::withMemory(8 * kGiB));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->url.rfind("http://127.0.0.1:9/hub/", 0), 0u);
    // A catalogue without the recommended model has nothing to offer but what is picked by name.
    LocalModel tiny;
    tiny.id = "tiny";
    EXPECT_FALSE(AIChoice::chosenModel(std::nullopt, {tiny}, ModelCatalog::Hardware::withMemory(8 * kGiB)));
    EXPECT_EQ(AIChoice::chosenModel("tiny", {tiny}, ModelCatalog::Hardware::withMemory(0)), tiny);
}

TEST(ModelDownloadPace, ReportsPassAtMostOncePerIntervalExceptTheFirstAndTheLast) {
    using namespace std::chrono_literals;
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    struct Report {
        std::chrono::milliseconds at;
        std::int64_t received;
        bool shown;
    };
    const Report reports[] = {
        {0ms, 0, true},     // the first
        {10ms, 16, false},  // too soon
        {99ms, 32, false},
        {100ms, 48, true},  // a whole interval after the last one shown
        {150ms, 64, false},
        {160ms, 100, true},  // the whole file, however soon
        {170ms, 100, true},
    };
    ModelDownloadPace pace;
    for (const auto& r : reports) {
        SCOPED_TRACE(r.at.count());
        EXPECT_EQ(pace.admit(r.received, 100, start + r.at), r.shown);
    }
}

// The back-ends of the choice, made from the fake world and the stand-in engine.
class ChoiceTest : public ::testing::Test {
protected:
    ChoiceTest() {
        ai.withEngine(true);
        means.model = ai.model;
        means.runtime = runtime;
        means.secrets = &secrets;
        means.endpoints = ai.world.endpoints();
        means.http = ai.world.http();
    }
    std::shared_ptr<const AIAnalyst> analyst(AIProviderChoice provider) const {
        AppSettings chosen = settings;
        chosen.provider = provider;
        return AIChoice::analyst(chosen, means);
    }
    std::optional<std::string> nameOf(AIProviderChoice provider) const {
        const auto picked = analyst(provider);
        return picked ? std::optional(picked->name()) : std::nullopt;
    }

    testing::AIWorld ai;
    std::filesystem::path models = ai.folder.path() / "models";
    std::shared_ptr<LlamaRuntime> runtime = std::make_shared<LlamaRuntime>(models);
    StoredSecrets secrets;
    AppSettings settings;
    AIChoice::Means means;
};

using AIProvider = ChoiceTest;
using Decider = ChoiceTest;

TEST_F(AIProvider, OnlyTheAutomaticChoiceAsksWhoCanAnswerInTheOrderBuiltInOllamaSystem) {
    const std::string builtIn = "Tiny (built-in, on this computer)";
    const std::string ollama = "Ollama · gemma4:12b (local)";
    struct Case {
        const char* name;
        bool engine, modelFile, ollamaTags;
        std::optional<std::string> automatic;
    };
    const Case cases[] = {
        {"engine and model file", true, true, true, builtIn},
        {"model file but no engine", false, true, true, ollama},
        {"no model file, Ollama has the model", true, false, true, ollama},
        {"neither (and the system model is never there)", true, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ai.withEngine(c.engine);
        std::filesystem::remove_all(models);
        if (c.modelFile) ai.install(models);
        ai.world.setOllamaAnswers(FakeWorld::OllamaPath::tags, c.ollamaTags);
        EXPECT_EQ(nameOf(AIProviderChoice::automatic), c.automatic);
        // The explicit choices get their back-end whoever can answer.
        EXPECT_EQ(nameOf(AIProviderChoice::builtIn), builtIn);
        EXPECT_EQ(nameOf(AIProviderChoice::ollama), ollama);
        EXPECT_EQ(nameOf(AIProviderChoice::apple), "Apple Intelligence (Basic, on-device)");
        EXPECT_EQ(nameOf(AIProviderChoice::off), std::nullopt);
    }
    // The probes went to Ollama's list, and only while the built-in model could not answer.
    EXPECT_EQ(ai.world.ai().requests("/api/tags").size(), 3u);
    EXPECT_TRUE(ai.world.ai().requests("/api/chat").empty());
}

TEST_F(AIProvider, EachProviderGivesItsOwnBackEnd) {
    settings.ollamaModel = "llama3.1";
    settings.localServerURL = ai.world.aiBaseURL() + "/";
    settings.claudeModel = "claude-sonnet-5";
    secrets.items[KeychainAccount::claudeAPIKey] = "sk-ant-secret-4711";

    const auto ollama = std::dynamic_pointer_cast<const OllamaAnalyst>(analyst(AIProviderChoice::ollama));
    ASSERT_TRUE(ollama);
    EXPECT_EQ(ollama->model(), "llama3.1");
    EXPECT_EQ(ollama->baseURL(), ai.world.endpoints().ollama);

    const auto server = std::dynamic_pointer_cast<const OpenAICompatibleAnalyst>(analyst(AIProviderChoice::localServer));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->baseURL(), ai.world.aiBaseURL());
    EXPECT_EQ(server->model(), "local");
    EXPECT_EQ(server->name(), "Local model server");
    EXPECT_EQ(server->tier(), AITier::standard);
    EXPECT_TRUE(server->isAvailable());

    const auto builtIn = std::dynamic_pointer_cast<const BuiltInAnalyst>(analyst(AIProviderChoice::builtIn));
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->model(), ai.model);

    const auto apple = analyst(AIProviderChoice::apple);
    ASSERT_TRUE(std::dynamic_pointer_cast<const AppleIntelligenceAnalyst>(apple));
    EXPECT_FALSE(apple->isAvailable());

    const auto claude = std::dynamic_pointer_cast<const ClaudeAnalyst>(analyst(AIProviderChoice::claude));
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude->model(), "claude-sonnet-5");
    EXPECT_EQ(claude->name().find("sk-ant"), std::string::npos);
}

TEST_F(AIProvider, ClaudeWithoutAUsableKeyAndBuiltInWithoutAModelGiveNone) {
    EXPECT_EQ(analyst(AIProviderChoice::claude), nullptr);  // nothing stored
    secrets.items[KeychainAccount::claudeAPIKey] = "";
    EXPECT_EQ(analyst(AIProviderChoice::claude), nullptr);
    means.model.reset();  // too little memory, nothing picked
    EXPECT_EQ(analyst(AIProviderChoice::builtIn), nullptr);
    ai.install(models);
    ai.world.setOllamaAnswers(FakeWorld::OllamaPath::tags, false);
    EXPECT_EQ(analyst(AIProviderChoice::automatic), nullptr);
}

TEST_F(Decider, TheKeyedDeciderNeedsItsSwitchAndAKeyAndTheBuiltInOneTheBuiltInAnalyst) {
    const auto builtIn = analyst(AIProviderChoice::builtIn);
    const auto ollama = analyst(AIProviderChoice::ollama);
    const std::string doz = "Doz by DeraVaze (your key, cloud)";
    const std::string local = "Tiny (built-in)";
    struct Case {
        const char* name;
        bool dozEnabled;
        std::optional<std::string> key;
        const AIAnalyst* analyst;
        std::optional<std::string> decider;
    };
    const Case cases[] = {
        {"switched on and keyed", true, "doz-key-1", ollama.get(), doz},
        {"switched on and keyed, beside the built-in analyst", true, "doz-key-1", builtIn.get(), doz},
        {"keyed but switched off, beside the built-in analyst", false, "doz-key-1", builtIn.get(), local},
        {"switched on with an empty key, beside the built-in analyst", true, "", builtIn.get(), local},
        {"switched on without a key, beside Ollama", true, std::nullopt, ollama.get(), std::nullopt},
        {"switched off, beside Ollama", false, "doz-key-1", ollama.get(), std::nullopt},
        {"no analyst at all", false, std::nullopt, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.dozEnabled = c.dozEnabled;
        secrets.set(KeychainAccount::dozAPIKey, c.key);
        const auto decider = AIChoice::decider(settings, c.analyst, means);
        EXPECT_EQ(decider ? std::optional(decider->name()) : std::nullopt, c.decider);
        if (decider && *c.decider == doz) {
            EXPECT_EQ(std::dynamic_pointer_cast<const DozDecisionMaker>(decider)->model(), "doz-1.14");
            EXPECT_EQ(decider->tier(), AITier::pro);
        }
    }
}

}  // namespace
}  // namespace ondrika
