#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/facts/market_facts.h"
#include "core/models/market.h"

// Text tests on a quoted claim: quotes that are not evidence about the event itself (the market's
// own odds coming back as news, a game's betting line, a coin's price level far from today's),
// and paraphrases that carry names or numbers their quote does not. Pure; safe from any thread.
// Every pattern runs under the regex time limit; a search past it counts as no match.
namespace ondrika::EvidenceFilter {

enum class Reason { marketOdds, bettingLine, oldPriceLevel };
const char* rawValue(Reason reason);  // "marketOdds", "bettingLine", "oldPriceLevel"
std::optional<Reason> reasonFromRaw(std::string_view text);

// Lower-case words that often open a sentence; a capitalised one there is not a name.
const std::unordered_set<std::string>& starters();

// Why a quote from a source (`headline`: the source's text) is not evidence, or nullopt. First
// hit wins: odds talk, a betting line in a game market, then (with a spot price) an old price level.
std::optional<Reason> notEvidence(std::string_view headline, std::string_view quote, const Market& market,
                                  const std::optional<SpotPrice>& spot);

// True when the paraphrase holds a number, or a capitalised word (other than a starter opening a
// sentence), found in neither the quote nor the outlet's name. Capitalised words also match a
// known word by a shared beginning of at least three characters ("Fed" and "Federal").
bool paraphraseAddsFacts(std::string_view text, std::string_view quote, std::string_view outlet);

// The first line of a headline without its outlet tail: the text before the last " - ".
std::string stripOutlet(std::string_view text);

// True when an already lower-cased text talks about odds, betting or market pricing.
bool isAboutOdds(std::string_view text);

// True when the market is a contest of two named sides, or its question, category or event title
// names a league or a match-up.
bool isGame(const Market& market);

// The dollar amounts written in the text that lie strictly within a factor of 20 of `near`, in
// text order; sums of money ("$2 billion", "$3T") are not price levels.
std::vector<double> priceLevels(std::string_view text, double near);

// True when the text names price levels near the spot price and every one lies more than 5 %
// from both the spot price and the strike.
bool isOldPriceLevel(std::string_view text, const SpotPrice& spot);

// The cleaned words of a text in order: "Ford's" gives Ford, "U.S." US, "$1.5bn." 1.5bn, "3.5%" 3.5.
std::vector<std::string> words(std::string_view text);

// The positions, in words(text), of the words that open a sentence.
std::vector<std::size_t> sentenceFirstWords(std::string_view text);

}  // namespace ondrika::EvidenceFilter
