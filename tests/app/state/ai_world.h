#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/ai/local_model.h"
#include "core/util/sha256.h"
#include "support/fake_world.h"
#include "support/fixtures.h"
#include "support/scoped_env.h"

namespace ondrika::testing {

// What the AI tests of the state stand on: the fake world (its AI, Ollama and model hub), a small
// model the hub serves, and the stand-in inference server as the engine. The model file is read by
// the stand-in server as its directives: it answers its health path at once.
struct AIWorld {
    static constexpr std::int64_t fillerLines = 300;

    AIWorld() {
        modelBytes = "loading 0\n";
        for (std::int64_t line = 0; line < fillerLines; ++line) {
            modelBytes += "# weights " + std::to_string(line) + " of a model small enough for a test\n";
        }
        world.modelHub().file = &modelBytes;
        model.id = "tiny";
        model.displayName = "Tiny";
        model.url = world.modelHub().url();
        model.sizeBytes = static_cast<std::int64_t>(modelBytes.size());
        model.sha256 = Sha256::hex(modelBytes);
        model.tier = AITier::basic;
        model.minRAMGB = 8;
        model.contextTokens = 2048;
        model.license = "Apache-2.0";
    }

    // The engine is the stand-in server, or a program that is not there.
    void withEngine(bool present) {
        engine.reset();
        engine.emplace("ONDRIKA_LLAMA_SERVER", present ? ONDRIKA_STAND_IN_SERVER : missingEngine().c_str());
    }
    std::filesystem::path missingEngine() const { return folder.path() / "no-engine" / "llama-server"; }

    // The model's file in a models folder, as a finished download leaves it.
    void install(const std::filesystem::path& modelsFolder) const {
        std::filesystem::create_directories(modelsFolder);
        writeFile(modelsFolder / model.fileName(), modelBytes);
    }

    TempDir folder;
    FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", std::chrono::system_clock::now()};
    std::string modelBytes;
    LocalModel model;
    std::optional<ScopedEnv> engine;
};

}  // namespace ondrika::testing
