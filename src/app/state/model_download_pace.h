#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace ondrika {

// Which progress reports of one model download reach the screen: the downloader reports every
// 16 MiB, which on a fast line is many times a second, while the status text moves by whole
// percents. The first report and the last (the whole file) always pass; between them, at most
// one per interval. Safe to call from the transfer thread and the thread that started it.
class ModelDownloadPace {
public:
    static constexpr std::chrono::milliseconds interval{100};

    // Whether a report of `received` of `total` bytes at `now` is to be shown.
    bool admit(std::int64_t received, std::int64_t total, std::chrono::steady_clock::time_point now);

private:
    std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace ondrika
