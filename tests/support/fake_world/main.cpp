// The whole outside world of an analysis on loopback, for running the application against it.
// See README.md beside this file.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "support/fake_world.h"

namespace {

int usage() {
    std::cerr << "usage: fake_world [--fixtures FOLDER] [--endpoints FILE]\n";
    return 2;
}

// Written beside the final name and renamed over it, so a reader never sees half a file.
void writeAtomically(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) throw std::runtime_error("Cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path fixtures = std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world";
    std::filesystem::path endpointsFile = "fake-world-endpoints.json";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) return usage();
        if (argument == "--fixtures") fixtures = argv[++i];
        else if (argument == "--endpoints") endpointsFile = argv[++i];
        else return usage();
    }
    if (!std::filesystem::is_directory(fixtures)) {
        std::cerr << "fake_world: no fixture folder at " << fixtures << "\n";
        return 1;
    }

    // Block the stop signals before any server thread starts, so that only sigwait sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        ondrika::testing::FakeWorld world(fixtures, std::chrono::system_clock::now());
        writeAtomically(endpointsFile, world.endpointsJson().dump(2) + "\n");
        const ondrika::Json ready = {{"endpoints", std::filesystem::absolute(endpointsFile).string()},
                                     {"ai", world.aiBaseURL()},
                                     {"fixtures", std::filesystem::absolute(fixtures).string()}};
        std::cout << ready.dump() << std::endl;
        int signal = 0;
        sigwait(&stop, &signal);
        std::filesystem::remove(endpointsFile);
    } catch (const std::exception& error) {
        std::cerr << "fake_world: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
