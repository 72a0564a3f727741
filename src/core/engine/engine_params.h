#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/util/json.h"

namespace ondrika {

class LocalStore;

// Every tunable number of the forecast engine, with a validation flag and a note for each
// forecasting signal. A signal moves prices only once it has beaten the market out of sample.
struct EngineParams {
    struct Signal {
        bool validated = false;  // the signal may move prices and produce picks
        std::string note;        // shown with the signal
        friend bool operator==(const Signal&, const Signal&) = default;
    };

    // Calibration pair for markets with at most `maxDays` days to resolution.
    struct CalibrationGroup {
        double maxDays = 0;
        double k = 1;
        double bias = 0;
        friend bool operator==(const CalibrationGroup&, const CalibrationGroup&) = default;
    };

    double calibrationK = 1;
    double calibrationBias = 0;
    Signal calibration{false, "Global fit did not beat the market out of sample (6,000 markets, 2026-12-03)."};
    std::vector<CalibrationGroup> calibrationGroups;  // ascending maxDays
    double whaleMaxNudge = 0.03;                      // probability
    double whaleScale = 50000;                        // dollars of net flow reaching tanh(1) of the nudge
    Signal whaleFlow{false, "Not yet backtested."};
    std::vector<double> aiLeanSteps{0.01, 0.025, 0.04};  // slight, moderate, strong
    Signal aiLean{false, "Not yet backtested; needs logged judgements on markets that later resolved."};
    Signal rulesVeto{true, "Risk control, not a forecast: always on."};  // shown, gates nothing
    double minEdge = 0.03;
    double defaultEntryCost = 0.01;
    std::string version = "2026-12-03";

    // The shipped set: every forecasting signal off, only the rules check on.
    static const EngineParams& shipped();

    // (k, bias) for a horizon in days: the global pair without a horizon or groups, else the first
    // group whose maxDays is at least daysLeft, else the last group. (Named apart from the
    // `calibration` signal, which C++ will not let share its name.)
    std::pair<double, double> calibrationFor(std::optional<double> daysLeft) const;

    friend bool operator==(const EngineParams&, const EngineParams&) = default;
};

// The document key the parameters in force are kept under.
inline constexpr const char* kEngineParamsKey = "engine-params";

// All thirteen keys are always written.
Json toJson(const EngineParams& params);
Json toJson(const EngineParams::Signal& signal);
Json toJson(const EngineParams::CalibrationGroup& group);

// Key by key: a key that is missing, null or unreadable takes its shipped value. Only a top level
// that is not an object fails (DecodeError), and the store then treats the document as absent.
EngineParams engineParamsFromJson(JsonView json);
// Strict readers of the parts: every key required.
EngineParams::Signal engineSignalFromJson(JsonView json);
EngineParams::CalibrationGroup calibrationGroupFromJson(JsonView json);

// The parameters stored in `store`, or the shipped set when the document is absent or unreadable.
EngineParams loadEngineParams(const LocalStore& store);
void saveEngineParams(LocalStore& store, const EngineParams& params);

}  // namespace ondrika
