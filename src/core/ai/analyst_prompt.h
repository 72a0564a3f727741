#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ai/analysis_context.h"
#include "core/evidence/ai_judgement.h"
#include "core/models/market.h"
#include "core/util/json.h"

// What every analysis back-end says to a model about one market, and the tolerant reader of its
// answer. The back-ends send `instructions` as the system text and `build` as the user text, attach
// `schema` where their wire format has room for one, and read the reply with `parse`.
namespace ondrika::AnalystPrompt {

// The fixed system instructions of the market analysis (one line).
extern const char* const instructions;

// The JSON schema of the judgement for a market of `outcomeCount` outcomes, and of one claim (a
// fresh copy on each call).
Json schema(std::size_t outcomeCount);
Json claimSchema();

// The evidence text: today, the market and its prices, the moves and facts, the standing
// warnings, then at most 14 numbered sources (6 in compact form) cut to 3500 characters for the
// rules and 1500 for the others (700 and 300 compact). Lines are joined by "\n".
std::string context(const AnalysisContext& ctx, bool compact);

// "Yes is 63%, No is 37%": one decimal below 10% and above 90%.
std::string priceLine(const Market& market);

// The closing request naming the reply's keys; `first` is the first outcome's name.
std::string footer(std::size_t outcomeCount, std::string_view first);

// The whole user prompt: context, a blank line, the footer.
std::string build(const AnalysisContext& ctx, bool compact);

// The text of a reply from its first "{" to its last "}", where models put their JSON among prose.
// Throws AIError::badResponse carrying the whole reply when there is no such text.
std::string_view objectText(std::string_view reply);

// Reads a model's reply into a judgement. The text from the first "{" to the last "}" is read as
// one JSON object whose keys are all optional; unknown words and out-of-range numbers fall back
// (no lean, strength none, stance neutral, level low); claims without text or source number are
// left out. Throws AIError::badResponse carrying the whole reply when there is no such object,
// when it is not valid JSON, or when a value has the wrong JSON type. Never fails otherwise.
AIJudgement parse(std::string_view reply, std::size_t outcomeCount);

// A whole number a model may write as a JSON number or as text.
struct FlexInt {
    std::optional<std::int64_t> value;
    friend bool operator==(const FlexInt&, const FlexInt&) = default;

    // A JSON integer as it is; a number with a fraction truncated toward zero; text by fromText;
    // anything else (true, false, null, arrays, objects, numbers beyond 64 bits) has no value.
    static FlexInt fromJson(JsonView json);
    // The first run of digits in the text, with the minus sign that stands right before it:
    // "source 4" gives 4, "2.0" gives 2, "-1" gives -1. No value without digits, for a run holding
    // digits other than 0-9, or beyond 64 bits.
    static FlexInt fromText(std::string_view text);
};

// One claim entry of a model's reply as written, before anything is checked.
struct ClaimEntry {
    std::optional<std::string> text;
    std::optional<std::string> stance;
    FlexInt sourceID;  // a number, or text holding one; anything else has no value
    std::optional<std::string> quote;
};

// The entries of the list at `key`: none when the key is missing or null. Throws DecodeError when
// the value is not an array of objects, or an entry's text, stance or quote is present but not
// text (the answer readers turn that into AIError::badResponse).
std::vector<ClaimEntry> claimEntries(JsonView object, std::string_view key);

// A stance word in any letter case; anything else, or none, is neutral.
AIJudgement::Stance stanceOf(const std::optional<std::string>& word);

}  // namespace ondrika::AnalystPrompt
