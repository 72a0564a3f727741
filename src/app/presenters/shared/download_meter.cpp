#include "app/presenters/shared/download_meter.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

namespace ondrika {

void DownloadMeter::record(TimePoint at, std::int64_t received) {
    samples_.push_back({at, received});
    std::erase_if(samples_, [at](const Sample& sample) { return secondsBetween(sample.at, at) > window; });
}

std::optional<std::string> DownloadMeter::timeLeft(std::int64_t received, std::int64_t total) const {
    if (samples_.empty()) return std::nullopt;
    const auto& first = samples_.front();
    const auto& last = samples_.back();
    const double span = secondsBetween(first.at, last.at);
    if (span <= shortest || last.bytes <= first.bytes) return std::nullopt;
    const double rate = static_cast<double>(last.bytes - first.bytes) / span;
    const double left = static_cast<double>(total - received) / rate;
    if (left < 60) return "under a minute left";
    const double minutes = std::ceil(left / 60);
    if (minutes <= 89) return fmt::format("about {} min left", static_cast<std::int64_t>(minutes));
    return fmt::sprintf("about %.1f h left", left / 3600);
}

double DownloadMeter::fraction(std::int64_t received, std::int64_t total) {
    return static_cast<double>(received) / static_cast<double>(std::max<std::int64_t>(total, 1));
}

std::int64_t DownloadMeter::percent(std::int64_t received, std::int64_t total) {
    // In whole numbers: 29 of 100 as a double is 28.999... percent.
    return received * 100 / std::max<std::int64_t>(total, 1);
}

std::string DownloadMeter::caption(std::int64_t received, std::int64_t total,
                                   const std::optional<std::string>& timeLeft) {
    std::string text = fmt::sprintf("%.1f GB of %.1f GB", static_cast<double>(received) / 1e9,
                                    static_cast<double>(total) / 1e9);
    if (timeLeft) text += " \u00B7 " + *timeLeft;
    return text + " \u00B7 keeps going if you close this window";
}

}  // namespace ondrika
