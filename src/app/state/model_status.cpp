/*
 * Builds each status through a named factory, which fills in just the payload its case carries and
 * leaves the rest at defaults. shortText() then turns the case into one line, working out a
 * percentage only while downloading.
 */
#include "app/state/model_status.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ondrika {

// The factories return braced lists, which compile only while this constructor is not explicit.
ModelStatus::ModelStatus(Kind kind, std::optional<LocalModel> model, std::int64_t receivedBytes, std::string message)
    : kind_(kind), model_(std::move(model)), receivedBytes_(receivedBytes), message_(std::move(message)) {}

ModelStatus ModelStatus::notInstalled(LocalModel model) { return {Kind::notInstalled, std::move(model)}; }

ModelStatus ModelStatus::downloading(LocalModel model, std::int64_t receivedBytes) {
    return {Kind::downloading, std::move(model), receivedBytes};
}

ModelStatus ModelStatus::paused(LocalModel model, std::string message) {
    return {Kind::paused, std::move(model), 0, std::move(message)};
}

ModelStatus ModelStatus::ready(LocalModel model) { return {Kind::ready, std::move(model)}; }

ModelStatus ModelStatus::engineMissing(LocalModel model) { return {Kind::engineMissing, std::move(model)}; }

ModelStatus ModelStatus::checking() { return {}; }

ModelStatus ModelStatus::tooSmall() { return {Kind::tooSmall, std::nullopt}; }

namespace {

// The whole number part of received / size x 100; a model of size 0 counts as 1 byte. A count past
// the file's size shows over 100 rather than being hidden.
long long percentOf(std::int64_t received, std::int64_t sizeBytes) {
    // The floor of 1 byte avoids dividing by zero. For example, 3 of 8 bytes gives 37.5, shown as
    // 37.
    const double percent =
        static_cast<double>(received) / static_cast<double>(std::max<std::int64_t>(sizeBytes, 1)) * 100;
    // Clamping comes before the cast because converting a double outside the range of long long is
    // undefined behaviour.
    return static_cast<long long>(std::trunc(std::clamp(percent, -1e15, 1e15)));
}

}  // namespace

std::string ModelStatus::shortText() const {
    switch (kind_) {
    case Kind::notInstalled: return "AI not set up yet";
    case Kind::downloading:
        return "Setting up AI · " + std::to_string(percentOf(receivedBytes_, model_ ? model_->sizeBytes : 0)) + "%";
    case Kind::paused: return "AI setup paused";
    case Kind::ready: return "AI ready · private, on this computer";
    case Kind::engineMissing: return "Built-in AI engine missing (dev build)";
    case Kind::checking: return "Checking…";
    case Kind::tooSmall: return "Engine only (this computer has under 8 GB memory)";
    }
    // Reached only if kind_ holds a value outside the enum, since each named case returns above.
    return "Checking…";
}

}  // namespace ondrika
