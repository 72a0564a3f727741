#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/clock.h"

namespace ondrika {

struct AnalysisReport;

// Which side of an analysed market to bet on if one bets at all: the engine's pick, else the side
// the AI's news reading favours, else the market's favourite; with the entry per share, the chance
// of winning, a three-step confidence, and plain reasons and risks. Computed on demand; not stored.
struct BetCall {
    enum class Confidence { low = 0, medium = 1, high = 2 };
    enum class Basis { edge = 0, news = 1, price = 2 };

    std::int64_t side = 0;  // index of the outcome to bet on
    std::string sideName;
    double entry = 0;   // per share, spread and taker fee included where known
    double chance = 0;  // within 0.01...0.99
    Confidence confidence = Confidence::low;
    Basis basis = Basis::price;
    std::vector<std::string> why;    // reasons for the side
    std::vector<std::string> risks;  // risks of the bet

    friend bool operator==(const BetCall&, const BetCall&) = default;

    std::string title() const;  // "Bet " + sideName
    std::string act() const;    // sideName + " at " + cents of the entry
    double returnIfWin() const; // profit per dollar staked if the side wins; 0 without an entry

    // None for a market without outcomes or a finished game. A pick whose outcome index lies
    // outside the market (a report read back from a damaged document) is passed over: the call
    // then rests on the news or the price.
    static std::optional<BetCall> of(const AnalysisReport& report, const Clock& clock = SystemClock::shared());

    // ", so it wins about 3 times in 4 at this price" for the nearest anchor within 0.04, else "".
    static std::string odds(double probability);
    // Trimmed, and cut to `limit` characters with "…" when longer.
    static std::string clip(std::string_view text, std::size_t limit);
};

namespace BetCallInfo {
// "Low", "Medium", "High".
const char* label(BetCall::Confidence confidence);
// 0, 1, 2; any other raw value builds no confidence.
std::optional<BetCall::Confidence> confidenceFromRaw(std::int64_t raw);
std::optional<BetCall::Basis> basisFromRaw(std::int64_t raw);
}  // namespace BetCallInfo

}  // namespace ondrika
