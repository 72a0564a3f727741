#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/localai/llama_runtime.h"
#include "stand_in.h"
#include "support/fixtures.h"
#include "support/scoped_env.h"
#include "support/time_at.h"

namespace ondrika::testing {

// A runtime over a fresh data folder, finding the stand-in through ONDRIKA_LLAMA_SERVER, on a fake
// clock whose pauses step it once the server it started listens.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() {
        sleeper.settled = [data = data.path(), models = models] { return serverListening(data, models); };
    }

    LlamaRuntime::Options options() {
        LlamaRuntime::Options options;
        options.clock = &clock;
        options.sleeper = &sleeper;
        return options;
    }
    std::unique_ptr<LlamaRuntime> makeRuntime() { return std::make_unique<LlamaRuntime>(models, options()); }
    LocalModel model(const std::string& id, const std::string& directives = "loading 2") {
        return standInModel(models, id, directives);
    }
    std::string pidFileText() const { return readFile(data.path() / "llama-server.pid"); }
    bool pidFileExists() const { return std::filesystem::exists(data.path() / "llama-server.pid"); }

    TempDir data;
    std::filesystem::path models = data.path() / "models";
    ScopedEnv engine{"ONDRIKA_LLAMA_SERVER", standInServer().c_str()};
    FakeClock clock{at("2026-03-01T12:00:00Z")};
    SteppingSleeper sleeper{clock};
    std::unique_ptr<LlamaRuntime> runtime = makeRuntime();
};

}  // namespace ondrika::testing
