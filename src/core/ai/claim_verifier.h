#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/evidence/ai_judgement.h"
#include "core/evidence/source.h"
#include "core/facts/market_facts.h"
#include "core/models/market.h"

// Which parts of an AI judgement may be shown as evidence. Nothing a model returns is trusted
// until its quote is found in the source it cites. Pure; never fails. Patterns run under the regex
// time limit, and a search past it counts as no match.
namespace ondrika::ClaimVerifier {

// The judgement with only the claims and rules notes whose quotes are found in their sources
// (the rest counted in droppedClaims); claims about odds, betting lines or old price levels kept
// only as context (neutral, no paraphrase, counted in contextOnly); paraphrases that add facts
// emptied; the lean withdrawn when the kept claims do not back it; the rules risk lowered to low
// when no rules note survives; and, with a market, the summary checked. stanceOutcome is always
// set, so the claims' reference stays fixed when the lean is withdrawn.
AIJudgement verify(const AIJudgement& judgement, const std::vector<Source>& sources,
                   const std::optional<Market>& market, const std::optional<MarketFacts>& facts);

// True when the claim's quote occurs in the source it cites as whole words (compared as normalize
// gives them): "likely to pass" is not found in "unlikely to pass".
// Quotes of two words or fewer count only from a headline, and only when longer than 11 characters.
bool isSupported(const AIJudgement::Claim& claim, const std::vector<Source>& sources);

// The comparison form of a text: lower case, every character other than a letter, mark, number,
// "$", "%" or "." turned into a space, single spaces between the words, none at the ends.
std::string normalize(std::string_view text);

// The percentage figures written in the text, each as its number followed by "%" ("3.5 %" and
// "12 percent" give 3.5% and 12%).
std::vector<std::string> percentages(std::string_view text);

// The text with bracketed citations, and parenthesised ones that name a source, reduced to the
// quoted ids: "[1, 3]" with 3 quoted becomes " [3]"; one with none quoted goes with the space
// before it. Other parentheses ("(2024)") stay.
std::string citations(std::string_view text, const std::set<std::int64_t>& quoted);

// The summary sentence by sentence: a sentence with percentage figures that talks about the
// market is dropped unless every figure occurs in the sources (whole: 7% is not in 17%); the others keep only citations of
// quoted sources. The kept sentences are joined by single spaces. The market does not change the
// result; it is taken so that callers state which market the summary is about.
std::string checkedSummary(std::string_view summary, const Market& market, const std::vector<Source>& sources,
                           const std::set<std::int64_t>& quoted);

}  // namespace ondrika::ClaimVerifier
