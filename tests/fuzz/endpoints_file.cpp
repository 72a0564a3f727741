// The endpoints file named by ONDRIKA_ENDPOINTS, read as the application reads it at start: any
// bytes give service addresses that are web addresses, or an error with a sentence.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/models/endpoints.h"
#include "core/util/web_address.h"
#include "fuzz_check.h"

using namespace ondrika;
using fuzz::check;

namespace {

const std::string& fileName() {
    static const std::string name = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string path = std::string(folder && *folder ? folder : "/tmp") + "/ondrika-fuzz-endpoints-" +
                           std::to_string(::getpid()) + ".json";
        ::setenv("ONDRIKA_ENDPOINTS", path.c_str(), 1);
        return path;
    }();
    return name;
}

// Removes the file when the run ends.
struct Cleanup {
    ~Cleanup() { std::remove(fileName().c_str()); }
} cleanup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(fileName(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Endpoints read;
    try {
        read = Endpoints::fromEnvironment();
    } catch (const Error&) {
        return 0;
    }
    const Endpoints defaults;
    for (const auto& [address, fallback] : {std::pair{read.polymarketGamma, defaults.polymarketGamma},
                                            std::pair{read.kalshiAPI, defaults.kalshiAPI},
                                            std::pair{read.polygonRPC, defaults.polygonRPC},
                                            std::pair{read.ollama, defaults.ollama},
                                            std::pair{read.newsSearch, defaults.newsSearch}}) {
        if (address == fallback) continue;
        check(isWebAddress(address), "an endpoint read from the file is no web address");
        const auto parts = parseWebAddress(address);
        check(parts->scheme == "https" || isLoopbackHost(parts->host), "plain http to another computer was accepted");
        check(address.size() == 1 || address.back() != '/', "an endpoint keeps its trailing slash");
    }
    // The same file over what it gave changes nothing.
    const auto document = json::parse(fuzz::text(data, size));
    check(Endpoints::withOverrides(document, read) == read, "the endpoints file read twice differs");
    return 0;
}
