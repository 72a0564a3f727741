#include "core/news/headline_filters.h"

#include <algorithm>
#include <map>

#include "core/matching/market_matcher.h"
#include "core/news/name_tagger.h"
#include "core/news/news_service.h"
#include "core/news/word_sets.h"
#include "core/util/regex.h"
#include "core/util/text.h"

namespace ondrika::NewsFocus {
namespace {

using WordSet = std::set<std::string, std::less<>>;

const WordSet& genericOutcomes() {
    static const WordSet words = {"yes", "no", "over", "under", "up", "down", "even", "odd", "draw", "tie"};
    return words;
}

const WordSet& subjectStopWords() {
    static const WordSet words = {"will",  "who",    "what",    "which",  "how",      "when",     "is",     "are",
                                  "does",  "do",     "can",     "should", "the",      "a",        "an",     "yes",
                                  "no",    "up",     "down",    "over",   "under",    "above",    "below",  "between",
                                  "by",    "before", "after",   "in",     "on",       "monday",   "tuesday",
                                  "wednesday", "thursday", "friday", "saturday", "sunday", "et",  "utc",    "pm",
                                  "am",    "q1",     "q2",      "q3",     "q4",       "o",        "u"};
    return words;
}

constexpr std::string_view kRightQuote = "\u2019";
constexpr std::string_view kInitialSuffixes[] = {" G", " J", " R", " C", " L"};

// Patterns run on outside text with the wrapper's time limit; one that runs out counts as no match.
bool found(const Regex& pattern, std::string_view text) {
    try {
        return pattern.search(text);
    } catch (const RegexError&) {
        return false;
    }
}

const Regex& clubWords() {
    static const Regex pattern(R"((?i)^(team|club)\s+|\s+(esports|gaming|fc|club|team)$)");
    return pattern;
}

const Regex& forecastPhrases() {
    static const Regex pattern(
        R"((prediction market|price prediction|price forecast|predicted to (reach|hit)|(could|will|may) (reach|hit|soar to|rally to) \$|price analysis|technical analysis|forecast for (today|tomorrow|this week)))");
    return pattern;
}

// The chair changes, so no surname is built in: "fed", "fomc" and "federal reserve" carry the news.
const Regex& fedWords() {
    static const Regex pattern(R"((\bfed\b|fomc|federal reserve|rate (cut|hike|decision|increase|decrease|hold)|interest rate))");
    return pattern;
}

const Regex& assetWords() {
    static const Regex pattern(
        R"((\bdollar\b|\busd\b|/usd|usd/|\beur\b|\bgbp\b|\bjpy\b|\byen\b|\beuro\b|sterling|\bpound\b|\bgold\b|\bsilver\b|\boil\b|crude|forex|\bfx\b|bitcoin|crypto|nasdaq|s&p|dow jones|\bstocks?\b|treasur(y|ies) yields?))");
    return pattern;
}

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](std::string_view entry) { return text.find(entry) != std::string_view::npos; });
}

bool asciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A letter (or mark) outside the Latin blocks, which end at U+024F.
bool nonLatinLetter(std::string_view text) {
    const auto points = Text::codePoints(text);
    return std::any_of(points.begin(), points.end(), [](char32_t c) { return c > 0x24F && Text::isLetterOrMark(c); });
}

bool mentionsAny(std::string_view text, const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) { return mentions(text, word); });
}

std::vector<std::string> sideWords(const std::string& name, const LeagueTable* table) {
    std::vector<std::string> candidates;
    if (table) {
        if (const auto row = table->find(name); row != table->end()) candidates.push_back(row->second);
        const std::string folded = Text::fold(name);
        for (const auto& [key, nickname] : *table) {
            if (Text::fold(nickname) == folded) {
                candidates.push_back(key);
                break;
            }
        }
    }
    candidates.push_back(name);
    try {
        const std::string cleaned = clubWords().replaceAll(name, "");
        if (cleaned != name && Text::graphemeCount(cleaned) >= 3) candidates.push_back(cleaned);
    } catch (const RegexError&) {
    }
    std::vector<std::string> words;
    for (auto& word : candidates) {
        const bool keyWithInitial = std::any_of(std::begin(kInitialSuffixes), std::end(kInitialSuffixes),
                                                [&](std::string_view suffix) { return word.ends_with(suffix); });
        if (Text::graphemeCount(word) < 2 || keyWithInitial) continue;
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::u32string word;
    for (const char32_t c : Text::codePoints(text)) {
        if (Text::isLetterOrMark(c) || Text::isNumber(c) || c == U'\'') {
            word.push_back(c);
        } else if (!word.empty()) {
            result.push_back(Text::utf8(word));
            word.clear();
        }
    }
    if (!word.empty()) result.push_back(Text::utf8(word));
    return result;
}

const std::set<std::string, std::less<>>& nameStopWords() {
    static const WordSet words = [] {
        WordSet set(NewsService::generic().begin(), NewsService::generic().end());
        for (const auto* table : {&nba(), &nfl()}) {
            for (const auto& [key, nickname] : *table) {
                for (const auto& text : {key, nickname}) {
                    for (const auto& word : NewsFocus::words(text)) set.insert(Text::fold(word));
                }
            }
        }
        return set;
    }();
    return words;
}

bool isMonthWord(std::string_view word) {
    static const WordSet months = [] {
        WordSet set = {"sept"};
        for (const auto name : monthNames) {
            const std::string lower = Text::lowercase(name);
            set.insert(lower);
            set.insert(lower.substr(0, 3));
        }
        return set;
    }();
    return months.count(word) > 0;
}

bool mentions(std::string_view text, std::string_view word) {
    const std::string needle = Text::fold(word);
    for (std::size_t at = 0; at <= text.size(); ++at) {
        at = text.find(needle, at);
        if (at == std::string_view::npos) return false;
        const bool clearBefore = at == 0 || !asciiAlphanumeric(text[at - 1]);
        const std::size_t after = at + needle.size();
        const bool clearAfter = after >= text.size() || !asciiAlphanumeric(text[after]);
        if (clearBefore && clearAfter) return true;
    }
    return false;
}

const LeagueTable* league(const Market& market) {
    const std::string text =
        Text::fold(market.question + " " + market.details + " " + market.eventTitle.value_or(""));
    if (text.find("basketball") != std::string::npos || text.find(" nba") != std::string::npos) return &nba();
    if (text.find("pro football") != std::string::npos || text.find("nfl") != std::string::npos) return &nfl();
    return nullptr;
}

std::optional<Sides> sides(const Market& market) {
    if (market.outcomes.size() != 2) return std::nullopt;
    for (const auto& outcome : market.outcomes) {
        if (genericOutcomes().count(Text::lowercase(outcome.name))) return std::nullopt;
    }
    const LeagueTable* table = league(market);
    return Sides{sideWords(market.outcomes[0].name, table), sideWords(market.outcomes[1].name, table)};
}

std::vector<std::string> nicknames(const Market& market) {
    const LeagueTable* table = league(market);
    const auto both = sides(market);
    std::vector<std::string> result;
    if (!table || !both) return result;
    for (const auto& side : *both) {
        for (const auto& word : side) {
            const bool nickname = std::any_of(table->begin(), table->end(), [&](const auto& row) { return row.second == word; });
            if (nickname) result.push_back(word);
        }
    }
    return result;
}

bool isFed(const Market& market) {
    const auto tokens = MarketMatcher::tokens(market.question + " " + market.eventTitle.value_or(""));
    return tokens.count("fed") && (tokens.count("rate") || tokens.count("interest") || tokens.count("bps"));
}

std::set<std::string> subjectTokens(const Market& market) {
    std::set<std::string> result;
    for (const auto& word : words(market.question)) {
        const std::u32string points = Text::codePoints(word);
        if (!Text::isUppercase(points.front())) continue;
        const std::string lower = Text::lowercase(word);
        if (subjectStopWords().count(lower) || isMonthWord(lower)) continue;
        if (Text::graphemeCount(word) < 2) continue;
        for (auto& token : MarketMatcher::tokens(word)) result.insert(std::move(token));
    }
    for (const auto& word : NewsService::generic()) result.erase(word);
    return result;
}

bool isPrediction(std::string_view title, std::string_view outlet) {
    return containsAny(outlet, predictionSites) || found(forecastPhrases(), title);
}

bool aboutFedDecision(std::string_view title, std::string_view outlet) {
    if (containsAny(outlet, fxSites)) return false;
    if (!found(fedWords(), title)) return false;
    if (!found(assetWords(), title)) return true;
    return title.find("fomc") != std::string_view::npos;
}

std::vector<NewsItem> filter(const std::vector<NewsItem>& items, const Market& market,
                             const std::vector<std::string>& alsoNames) {
    const auto twoSides = sides(market);
    const auto subject = subjectTokens(market);
    const bool fed = isFed(market);
    const auto clubs = nicknames(market);
    std::vector<NewsItem> kept;
    for (const auto& item : items) {
        const std::string outlet = Text::lowercase(item.source.value_or(""));
        const std::string title = bareHeadline(item.title);
        const std::string folded = Text::fold(title);
        if (isPrediction(folded, outlet)) continue;
        if (nonLatinLetter(outlet)) continue;
        if (fed && !aboutFedDecision(folded, outlet)) continue;
        if (twoSides) {
            const bool bothNamed = std::all_of(twoSides->begin(), twoSides->end(),
                                               [&](const auto& side) { return mentionsAny(folded, side); });
            if (!bothNamed) continue;
            if (!clubs.empty() && !mentionsAny(folded, clubs)) continue;
        } else if (!subject.empty() && !WordSets::sharesAny(MarketMatcher::tokens(title), subject) &&
                   !mentionsAny(folded, alsoNames)) {
            continue;
        }
        kept.push_back(item);
    }
    return kept;
}

std::vector<std::string> coNames(const std::vector<NewsItem>& items, const Market& market) {
    const auto subject = subjectTokens(market);
    std::map<std::string, std::string> found;  // folded key -> the word as written
    std::vector<std::string> foldedTitles;
    foldedTitles.reserve(items.size());
    for (const auto& item : items) {
        const std::string title = bareHeadline(item.title);
        foldedTitles.push_back(Text::fold(title));
        for (const auto& name : NameTagger::personNames(title, nameStopWords())) {
            for (const auto& piece : Text::split(name, ' ')) {
                std::string word;
                for (std::size_t at = 0; at < piece.size();) {
                    if (piece.compare(at, kRightQuote.size(), kRightQuote) == 0) {
                        word += '\'';
                        at += kRightQuote.size();
                    } else {
                        word += piece[at++];
                    }
                }
                if (word.ends_with("'s")) word.resize(word.size() - 2);
                const std::string key = Text::fold(word);
                if (Text::graphemeCount(key) <= 3 || WordSets::sharesAny(MarketMatcher::tokens(word), subject) ||
                    NewsService::generic().count(key)) {
                    continue;
                }
                found[key] = word;
            }
        }
    }
    std::vector<std::pair<int, std::string>> counted;  // headlines mentioning it, the word
    for (const auto& [key, word] : found) {
        const auto count = std::count_if(foldedTitles.begin(), foldedTitles.end(),
                                         [&key = key](const std::string& title) { return mentions(title, key); });
        if (count > 1) counted.emplace_back(static_cast<int>(count), word);
    }
    std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> result;
    for (std::size_t i = 0; i < counted.size() && i < 3; ++i) result.push_back(counted[i].second);
    return result;
}

}  // namespace ondrika::NewsFocus
