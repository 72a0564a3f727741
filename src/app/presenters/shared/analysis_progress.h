#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/analysis/analysis_report.h"
#include "core/util/clock.h"

// What the progress card of a running analysis shows: the five steps of an analysis with their
// wording, the steps reached so far with their times, and the state of each segment of the strip.
namespace ondrika::AnalysisProgress {

inline constexpr int stepCount = 5;

struct Step {
    int id = 0;            // place in the fixed sequence, 0 to 4; also the strip segment it lights
    std::string title;     // what is happening now
    std::string detail;    // one sentence that explains it
    std::string done;      // the line once it is finished
    friend bool operator==(const Step&, const Step&) = default;
};

struct Reached {
    Step step;
    TimePoint start;
    std::optional<TimePoint> end;  // absent for the step under way
    friend bool operator==(const Reached&, const Reached&) = default;
};

// The first step: finding the market, or found once the live analysis has one.
Step first(bool marketFound);
// The step a reported stage stands for; the engine is named by its display name.
Step step(const AnalysisStage& stage);

// The steps reached so far, oldest first, always at least the first: the first step and the
// stages against the start and the stage times, both cut to the shorter list, each step ending
// when the next one began.
std::vector<Reached> reached(bool marketFound, const std::vector<AnalysisStage>& stages, TimePoint started,
                             const std::vector<TimePoint>& stageTimes);

// A finished step's time as the list shows it: "2.3 s"; empty while it runs.
std::string duration(const Reached& reached);

namespace Segment {
enum class State { done, active, pending };
// Segment `index` (0 to 4) while the step with id `current` is under way.
State state(int index, int current);
const char* rawValue(State state);
}  // namespace Segment

}  // namespace ondrika::AnalysisProgress
