#include "core/ai/local_model.h"

#include <gtest/gtest.h>

#include "core/ai/ai_display.h"
#include "runtime_stub.h"

namespace ondrika {
namespace {

TEST(LocalModel, TheFileNameIsTheAddressesLastComponentWhenItCanBeOne) {
    struct Case {
        const char* url;
        const char* fileName;
    };
    const Case cases[] = {
        {"https://huggingface.co/ggml-org/Qwen3.5-4B-GGUF/resolve/main/Qwen3.5-4B-Q4_K_M.gguf",
         "Qwen3.5-4B-Q4_K_M.gguf"},
        {"http://127.0.0.1:8123/models/tiny.gguf?download=true#top", "tiny.gguf"},
        {"https://hub.example/a/b%20c.gguf", "b c.gguf"},
        {"not an address", "qwen3.5-4b.gguf"},
        {"", "qwen3.5-4b.gguf"},
        {"https://hub.example", "qwen3.5-4b.gguf"},
        {"https://hub.example/models/", "qwen3.5-4b.gguf"},
        {"https://hub.example/models/..", "qwen3.5-4b.gguf"},
        {"https://hub.example/models/%2E%2E", "qwen3.5-4b.gguf"},
        {"https://hub.example/models/..%2F..%2Fsettings.json", "qwen3.5-4b.gguf"},
        {"https://hub.example/models/a%00b", "qwen3.5-4b.gguf"},
        {"https://hub.example/models/%zz", "qwen3.5-4b.gguf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        LocalModel model = testing::sampleModel();
        model.url = c.url;
        EXPECT_EQ(model.fileName(), c.fileName);
    }
}

TEST(LocalModel, FriendlyNamesFollowTheCatalogueIds) {
    struct Case {
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        {"qwen3.5-4b", "Ondrika AI · Light"},        {"gemma-4-e4b", "Ondrika AI · Standard"},
        {"gemma-4-12b", "Ondrika AI · Strong"},      {"gemma-4-26b-a4b", "Ondrika AI · Pro"},
        {"qwen3.6-35b-a3b", "Ondrika AI · Max"},     {"some-new-model", "Ondrika AI · Max"},
        {"Qwen3.5-4B", "Ondrika AI · Max"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        LocalModel model = testing::sampleModel();
        model.id = c.id;
        EXPECT_EQ(model.friendlyName(), c.name);
    }
    EXPECT_DOUBLE_EQ(testing::sampleModel().sizeGB(), 3.032091584);
}

TEST(LocalModel, StoredFormHasNineRequiredKeys) {
    const LocalModel model = testing::sampleModel();
    const Json stored = toJson(model);
    EXPECT_EQ(stored.size(), 9u);
    EXPECT_EQ(stored["tier"], "basic");
    EXPECT_EQ(stored["sizeBytes"], 3032091584);
    EXPECT_EQ(localModelFromJson(JsonDocument(stored)), model);

    for (const auto& [key, value] : stored.items()) {
        SCOPED_TRACE(key);
        Json without = stored;
        without.erase(key);
        EXPECT_THROW(localModelFromJson(JsonDocument(without)), DecodeError);
    }
    for (const Json& tier : {Json("Basic"), Json("expert"), Json(1)}) {
        Json wrong = stored;
        wrong["tier"] = tier;
        EXPECT_THROW(localModelFromJson(JsonDocument(wrong)), DecodeError);
    }
    Json textSize = stored;
    textSize["sizeBytes"] = "3032091584";
    EXPECT_THROW(localModelFromJson(JsonDocument(textSize)), DecodeError);
}

TEST(AIDisplay, EveryBackEndHasAShortName) {
    struct Case {
        std::optional<std::string_view> name;
        const char* shown;
    };
    const Case cases[] = {
        {std::nullopt, "No AI"},
        {"", "No AI"},
        {"Claude · claude-opus-4-6 (your API key)", "Claude (your key)"},
        {"Doz by DeraVaze (your key, cloud)", "Doz (your key)"},
        {"Apple Intelligence (Basic, on-device)", "Apple Intelligence"},
        {"Ollama · llama3.1 (local)", "Your own local AI"},
        {"My server (local)", "Your own local AI"},
        {"My server (local) ", "Ondrika AI"},
        {"ollama", "Ondrika AI"},
        {"Local model server", "Ondrika AI"},
        {"Qwen 3.5 4B (built-in, on this computer)", "Ondrika AI"},
        {"Claude via Ollama (local)", "Claude (your key)"},
        {"Auto", "Ondrika AI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.value_or("(none)")));
        EXPECT_EQ(AIDisplay::friendly(c.name), c.shown);
    }
}

}  // namespace
}  // namespace ondrika
