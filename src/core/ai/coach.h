#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ai/ai_analyst.h"
#include "core/analysis/analysis_report.h"
#include "core/evidence/source.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

// One structured answer to a follow-up question.
struct CoachAnswer {
    // A point of the answer with the words it copies from the source it cites.
    struct Point {
        std::string text;
        std::int64_t sourceID = 0;  // 0 is the system's own analysis
        std::string quote;
        friend bool operator==(const Point&, const Point&) = default;
    };

    std::string answer;         // 2 to 5 plain sentences
    std::vector<Point> points;  // those whose quote was found, in the model's order
    bool outOfScope = false;    // the sources cannot answer the question
    std::int64_t droppedPoints = 0;  // removed by the quote check
    friend bool operator==(const CoachAnswer&, const CoachAnswer&) = default;
};

// One follow-up question and what became of it: pending until exactly one of `answer` and `error`
// is set.
struct CoachTurn {
    std::string id;  // UUID text
    std::string question;
    std::optional<CoachAnswer> answer;
    std::optional<std::string> error;  // the user's sentence of the failure that ended it
    friend bool operator==(const CoachTurn&, const CoachTurn&) = default;

    // A pending turn with a fresh id.
    static CoachTurn asking(std::string question);
};

// Stored forms. A point's three keys and an answer's four are required; a turn's "id" (a UUID) and
// "question" are, while "answer" and "error" are left out when absent and may be missing or null.
Json toJson(const CoachAnswer::Point& point);
Json toJson(const CoachAnswer& answer);
Json toJson(const CoachTurn& turn);
CoachAnswer::Point coachPointFromJson(JsonView json);  // throws DecodeError naming the key
CoachAnswer coachAnswerFromJson(JsonView json);        // throws DecodeError naming the key
CoachTurn coachTurnFromJson(JsonView json);            // throws DecodeError naming the key

// Follow-up answers about an analysed market, only from the numbered sources of its report plus
// source 0, the system's own analysis in plain sentences. Points whose quotes are not found in
// the source they cite are dropped and counted. Stateless.
namespace Coach {

// The system text of every follow-up.
extern const char* const instructions;

// Source 0: the report's prices, fair value, pick, verdict, costs, claim counts, fee, steps and
// veto in plain sentences (a page titled "Ondrika analysis"). `clock` dates a live game's start
// for the verdict.
Source engineSource(const AnalysisReport& report, const Clock& clock = SystemClock::shared());

struct Prompt {
    std::vector<Source> sources;  // source 0, then the report's own, for the quote check
    std::string user;
};
// The user text: the report's evidence as the analysis showed it (dated at the report's creation),
// the answers among the last four turns of `history`, the question and the reply's shape.
Prompt prompt(const AnalysisReport& report, const std::vector<CoachTurn>& history, const std::string& question,
              const Clock& clock = SystemClock::shared());

// The JSON schema of an answer (a fresh copy on each call).
Json schema();

// Reads a model's reply tolerantly: the text from the first "{" to the last "}" as an object whose
// keys are all optional; points without text or source number are left out uncounted. Throws
// AIError::badResponse carrying the whole reply when there is no such object, it is not valid
// JSON, or a value has the wrong type.
CoachAnswer parse(std::string_view reply);

// One completion through `model`, read by parse, with only the points whose quotes pass
// ClaimVerifier::isSupported against the prompt's sources. The back-end's errors pass unchanged.
CoachAnswer ask(const std::string& question, const AnalysisReport& report, const std::vector<CoachTurn>& history,
                const TextModel& model, const CancelToken& cancel = {}, const Clock& clock = SystemClock::shared());

}  // namespace Coach

}  // namespace ondrika
