#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/evidence/ai_judgement.h"
#include "core/models/market.h"
#include "core/util/clock.h"

namespace ondrika {

struct AnalysisReport;

// The plain-language verdict on one analysed market: which of six situations it is in, with a
// title, a reason and, for a buy or a news lean, an action line. Computed from the report whenever
// it is needed; never stored whole (the prediction log keeps the kind's raw text).
//
// The static helpers below are shared by the verdict, the bet call and the limit idea. Generated
// text is English with printf-style numbers; only dates and times follow the user's locale.
struct Verdict {
    enum class Kind { buy, rulesTrap, tooCostly, newsLeans, thinEvidence, fair };
    static constexpr Kind allKinds[] = {Kind::buy,       Kind::rulesTrap,    Kind::tooCostly,
                                        Kind::newsLeans, Kind::thinEvidence, Kind::fair};

    // A sharp price move of the first outcome. Never stored.
    struct Move {
        double change = 0;  // in probability; positive when the price rose
        TimePoint start;
        std::string text;       // one sentence describing it
        bool intraday = false;  // a short burst inside the day rather than the 24-hour move
        friend bool operator==(const Move&, const Move&) = default;
    };

    // How many news claims point to the first (`up`) and to the second (`down`) outcome.
    struct Directions {
        std::int64_t up = 0;
        std::int64_t down = 0;
        friend bool operator==(const Directions&, const Directions&) = default;
    };

    Kind kind = Kind::fair;
    std::string title;
    std::string reason;
    std::optional<std::string> act;  // outcome name, " at " and a cents text
    double leanPoints = 0;           // edge x 100 for a buy, news shift x 100 for a news lean
    bool isLive = false;             // decided by the game state (live or finished)

    friend bool operator==(const Verdict&, const Verdict&) = default;

    // The first rule of the decision order that applies. `clock` dates the live game's start.
    static Verdict of(const AnalysisReport& report, const Clock& clock = SystemClock::shared());

    // A tag of one or two words for tiles and lists ("Buy", "Rules risk", "Leans Lakers"...).
    // (Named apart from the C++ keyword `short`.)
    std::string shortTag() const;

    // --- Shared helpers ---

    // The price of one share of `side` after the spread and the taker fee, at most 0.999.
    static double cost(const Market& market, std::int64_t side);
    // "43¢", "6.5¢", "7.0¢": a decimal below 10¢ unless the cents are whole.
    static std::string cents(double price);
    // "43%".
    static std::string pct(double probability);
    // "1 line", "3 lines", "0 lines".
    static std::string plural(std::int64_t count, std::string_view one, std::string_view many);
    // Abbreviated month and day in the user's locale: "Dec 13".
    static std::string day(TimePoint date);

    // The judgement's claims in order, less those citing a rules source. None without a judgement.
    static std::vector<AIJudgement::Claim> newsClaims(const AnalysisReport& report);
    // Both 0 unless the report has a judgement and its market exactly two outcomes.
    static Directions claimDirections(const AnalysisReport& report);
    // True when there is a judgement and its news is missing or weak and scarce.
    static bool thinNews(const AnalysisReport& report);
    // The day's move of at least 10 points, else a burst that still holds, else none.
    static std::optional<Move> sharpMove(const AnalysisReport& report);
    // Whether the stories found explain `move`.
    static std::string moveNews(const AnalysisReport& report, const Move& move);
    // The reason text of a plain fair verdict.
    static std::string fairReason(const AnalysisReport& report);
};

namespace VerdictKindInfo {
// "buy", "rulesTrap", "tooCostly", "newsLeans", "thinEvidence", "fair".
const char* rawValue(Verdict::Kind kind);
// Exact match of the raw value; anything else builds no kind.
std::optional<Verdict::Kind> fromRaw(std::string_view text);
}  // namespace VerdictKindInfo

}  // namespace ondrika
