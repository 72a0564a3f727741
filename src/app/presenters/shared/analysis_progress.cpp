#include "app/presenters/shared/analysis_progress.h"

#include <fmt/printf.h>

#include <algorithm>

#include "core/ai/ai_display.h"

namespace ondrika::AnalysisProgress {

namespace {

std::string sources(std::int64_t count) {
    return fmt::format("{} source{}", count, count == 1 ? "" : "s");
}

}  // namespace

Step first(bool marketFound) {
    if (marketFound) return {0, "Found the market", "Starting the analysis.", "Found the market"};
    return {0, "Finding the market", "Matching your question to an open market.", "Found the market"};
}

Step step(const AnalysisStage& stage) {
    switch (stage.kind) {
        case AnalysisStage::Kind::gathering:
            return {1, "Gathering news and big-money trades",
                    "The market's rules, recent reporting, and large trades on it.",
                    "Gathered news and big-money trades"};
        case AnalysisStage::Kind::reading:
            return {2, "Reading " + sources(stage.sources),
                    AIDisplay::friendly(stage.model) + " reads each one and pulls out the quotes that matter.",
                    "Read " + sources(stage.sources)};
        case AnalysisStage::Kind::deciding:
            return {3, "Weighing the evidence",
                    AIDisplay::friendly(stage.model) + " weighs what the quotes say, for and against.",
                    "Weighed the evidence"};
        case AnalysisStage::Kind::pricing:
            break;
    }
    return {4, "Checking the price after fees", "What a share really costs once the venue's fee is paid.",
            "Checked the price after fees"};
}

std::vector<Reached> reached(bool marketFound, const std::vector<AnalysisStage>& stages, TimePoint started,
                             const std::vector<TimePoint>& stageTimes) {
    // A stage without its time, or a time without its stage, waits until both have arrived.
    const std::size_t count = 1 + std::min(stages.size(), stageTimes.size());
    std::vector<Reached> list;
    list.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        Reached item{k == 0 ? first(marketFound) : step(stages[k - 1]), k == 0 ? started : stageTimes[k - 1], {}};
        if (k + 1 < count) item.end = stageTimes[k];
        list.push_back(std::move(item));
    }
    return list;
}

std::string duration(const Reached& reached) {
    if (!reached.end) return {};
    return fmt::sprintf("%.1f s", secondsBetween(reached.start, *reached.end));
}

namespace Segment {

State state(int index, int current) {
    if (index < current) return State::done;
    return index == current ? State::active : State::pending;
}

const char* rawValue(State state) {
    switch (state) {
        case State::done: return "done";
        case State::active: return "active";
        case State::pending: break;
    }
    return "pending";
}

}  // namespace Segment

}  // namespace ondrika::AnalysisProgress
