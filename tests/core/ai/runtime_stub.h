#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "core/ai/local_model_runtime.h"
#include "core/util/error.h"

namespace ondrika::testing {

// A runtime that answers with a fixed server address (a FakeHTTPServer's) or fails as a real
// runtime would when its engine or model is missing.
class StubRuntime final : public LocalModelRuntime {
public:
    bool canStart(const LocalModel& model) override {
        lastModel = model.id;
        return startable;
    }
    std::string ensureRunning(const LocalModel& model, const CancelToken& cancel) override {
        cancel.throwIfCancelled();
        lastModel = model.id;
        ++ensureCalls;
        if (failure) throw Error(failure);
        return address;
    }

    bool startable = true;
    std::string address;
    const char* failure = nullptr;  // the runtime's own sentence
    std::atomic<int> ensureCalls = 0;
    std::string lastModel;
};

inline LocalModel sampleModel() {
    return LocalModel{.id = "qwen3.5-4b",
                      .displayName = "Qwen 3.5 4B",
                      .url = "https://models.example/Qwen3.5-4B-Q4_K_M.gguf",
                      .sizeBytes = 3032091584,
                      .sha256 = "217002fa8008ef4fc6d548353a3aebef055a96e6ff8e0e2c0953ef8254a89c14",
                      .tier = AITier::basic,
                      .minRAMGB = 8,
                      .contextTokens = 8192,
                      .license = "Apache-2.0"};
}

}  // namespace ondrika::testing
