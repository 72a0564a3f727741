// Resuming a model download first hashes the partial file already on disk. This measures that
// step on a 1 GiB ".part" file in the page cache, read in 8 MiB pieces as the downloader reads it,
// against a plain read of the same file (the floor) and SHA-256 of bytes already in memory. The
// goal is at least 1 GB/s on one core, so that resuming a 20 GB model costs seconds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/localai/model_downloader.h"
#include "core/util/sha256.h"

namespace {

using namespace ondrika;
namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = std::size_t{1} << 30;
constexpr double kGoalGBPerSecond = 1.0;

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs: the page cache and the CPU's clock settle after the first.
double bestSeconds(const std::function<void()>& work, int runs = 5) {
    double best = seconds(work);
    for (int i = 1; i < runs; ++i) best = std::min(best, seconds(work));
    return best;
}

bool writeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<std::uint64_t> block(ModelDownloader::readChunk / sizeof(std::uint64_t));
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    bool ok = true;
    for (std::size_t written = 0; ok && written < kFileBytes; written += ModelDownloader::readChunk) {
        for (auto& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        ok = ::write(fd, block.data(), ModelDownloader::readChunk) == static_cast<ssize_t>(ModelDownloader::readChunk);
    }
    return ::close(fd) == 0 && ok;
}

volatile std::size_t sink = 0;

}  // namespace

int main() {
    const fs::path file = fs::temp_directory_path() / "ondrika-bench-download.gguf.part";
    if (!writeFile(file)) {
        std::fprintf(stderr, "download: cannot write %s\n", file.c_str());
        return 1;
    }
    const double gigabytes = static_cast<double>(kFileBytes) / 1e9;

    // The downloader's own re-hash of the partial file.
    std::string digest;
    const double rehash = bestSeconds([&] {
        Sha256 hasher;
        sink = sink + static_cast<std::size_t>(ModelDownloader::hashFile(file, hasher));
        digest = hasher.hexDigest();
    });
    // The same reads without hashing.
    const double readOnly = bestSeconds([&] {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const std::unique_ptr<char[]> buffer(new char[ModelDownloader::readChunk]);
        for (ssize_t count; (count = ::read(fd, buffer.get(), ModelDownloader::readChunk)) > 0;) {
            sink = sink + static_cast<std::size_t>(count);
        }
        ::close(fd);
    });
    // Hashing alone, over 256 MiB already in memory.
    const std::string memory(std::size_t{256} << 20, '\x5a');
    const double hashOnly = bestSeconds([&] { sink = sink + Sha256::hex(memory).size(); });
    fs::remove(file);

    const double rate = gigabytes / rehash;
    std::printf("download: reading 1 GiB from the page cache %.2f GB/s; SHA-256 in memory %.2f GB/s\n",
                gigabytes / readOnly, static_cast<double>(memory.size()) / 1e9 / hashOnly);
    std::printf("download: re-hashing a 1 GiB partial file in 8 MiB reads %.2f GB/s, %.0f%% of hashing alone "
                "(goal at least %.1f GB/s on one core) %s\n",
                rate, 100 * (gigabytes / rehash) / (static_cast<double>(memory.size()) / 1e9 / hashOnly),
                kGoalGBPerSecond, rate >= kGoalGBPerSecond ? "ok" : "MISSED");
    std::printf("download: a 20 GB resume would spend %.1f s hashing\n", 20 / rate);
    return 0;
}
