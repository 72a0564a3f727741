#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/market.h"
#include "core/news/news_item.h"

// The text tests behind the headline focus: what a market is about (its two sides, the Fed, its
// subject words), which headlines fit it, and which people keep turning up in its headlines.
// Pure functions of their arguments and the constant tables below; any thread may call them.
//
// "Folded" text has case, diacritics and width removed and is lower case (Text::fold). A
// headline's "cut title" is its title without the outlet segment (bareHeadline).
namespace ondrika::NewsFocus {

using LeagueTable = std::map<std::string, std::string, std::less<>>;  // city key -> club nickname
// The search words of each side of a two-sided market, in outcome order.
using Sides = std::array<std::vector<std::string>, 2>;

// January ... December; entry n - 1 is month n.
extern const std::array<std::string_view, 12> monthNames;
// Keys that share a city carry the club's initial: "Los Angeles L" -> "Lakers".
const LeagueTable& nba();
const LeagueTable& nfl();
// Lower-case outlet names of crypto price-prediction sites and exchange blogs.
extern const std::array<std::string_view, 13> predictionSites;
// Lower-case names of currency-trading commentary sites and brokers ("forex" catches the rest).
extern const std::array<std::string_view, 21> fxSites;

// For exactly two outcomes that are not generic words (yes/no, over/under, up/down ...): each
// side's words: the club nickname for a city key, the city key for a nickname, the name, and the
// name without Team/Club/Esports/Gaming/FC; no word under two characters, no key ending in a
// club initial, no repeats. None otherwise.
std::optional<Sides> sides(const Market& market);
// The side words that are nicknames of the market's league table, first side first.
std::vector<std::string> nicknames(const Market& market);
// nba() when the market's text says basketball or " nba", else nfl() for "pro football" or
// "nfl"; nullptr when neither.
const LeagueTable* league(const Market& market);
// A market about the Federal Reserve's rate decision: its words hold "fed" (fomc and federal
// count) and one of rate, interest, bps.
bool isFed(const Market& market);
// The matcher words of the question's capitalised words, less stop words, months, one-letter
// words and NewsService::generic().
std::set<std::string> subjectTokens(const Market& market);

// The items that fit the market, in order: no price predictions, no outlet named in non-Latin
// letters, for a Fed market only rate-decision news, for a two-sided market only headlines that
// name both sides (and a nickname when the league is known), otherwise only headlines sharing a
// subject word or naming one of `alsoNames`.
std::vector<NewsItem> filter(const std::vector<NewsItem>& items, const Market& market,
                             const std::vector<std::string>& alsoNames);
// `title` folded, `outlet` lower case.
bool isPrediction(std::string_view title, std::string_view outlet);
bool aboutFedDecision(std::string_view title, std::string_view outlet);

// At most three single words of person names that turn up in more than one headline and are not
// part of what the market itself names, most frequent first (ties in code-point order).
std::vector<std::string> coNames(const std::vector<NewsItem>& items, const Market& market);

// The folded words no person name in a market's headlines is made of, for the name tagger:
// NewsService::generic() and the words of the league tables' cities and nicknames.
const std::set<std::string, std::less<>>& nameStopWords();

// Whether folded `text` mentions `word` (folded here) as a whole word: not next to a letter a-z
// or a digit. "lakers" is in "go lakers!" but not in "lakersnation".
bool mentions(std::string_view text, std::string_view word);
// The words of a question: maximal runs of letters, digits and the ASCII apostrophe.
std::vector<std::string> words(std::string_view text);
// Whether a lower-case word names a month: the full name, three letters, or "sept".
bool isMonthWord(std::string_view word);

}  // namespace ondrika::NewsFocus
