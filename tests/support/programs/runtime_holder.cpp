// A copy of the application, as far as the inference server's runtime goes, for the tests that
// need a second process:
//   runtime_holder MODELS_FOLDER MODEL_FILE_NAME
//     starts a server for the model file (the program is found through ONDRIKA_LLAMA_SERVER),
//     writes the server's process id on standard output, and waits to be killed;
//   runtime_holder MODELS_FOLDER --sweep
//     takes the data folder's lock with a first sweep for left-over servers and says "ready",
//     then sweeps again for each line read on standard input and says "swept"; ends with its input.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "core/localai/llama_runtime.h"

namespace {

// The health polls' pauses, shortened so that the test does not wait half a second for nothing.
class ShortSleeper final : public ondrika::Sleeper {
public:
    void sleep(ondrika::Seconds duration, const ondrika::CancelToken& cancel) const override {
        cancel.waitFor(std::chrono::duration_cast<std::chrono::nanoseconds>(std::min(duration, ondrika::Seconds(0.01))));
        cancel.throwIfCancelled();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: runtime_holder MODELS_FOLDER (MODEL_FILE_NAME | --sweep)\n";
        return 2;
    }
    const ShortSleeper sleeper;
    ondrika::LlamaRuntime::Options options;
    options.sleeper = &sleeper;
    ondrika::LlamaRuntime runtime(std::filesystem::path(argv[1]), options);
    if (std::string_view(argv[2]) == "--sweep") {
        runtime.reapOrphans();
        std::cout << "ready" << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
            runtime.reapOrphans();
            std::cout << "swept" << std::endl;
        }
        return 0;
    }
    ondrika::LocalModel model;
    model.id = "held";
    model.url = std::string("https://models.invalid/") + argv[2];
    model.contextTokens = 4096;
    try {
        runtime.ensureRunning(model);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    std::cout << *runtime.serverPid() << std::endl;
    for (;;) ::pause();
}
