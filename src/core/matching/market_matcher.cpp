/*
 * Turns free text and market questions into comparable features and ranks markets by how well they
 * fit a query. Text is folded once, then cut into words, a normalised string, months, written days
 * and numbers, with the days removed first so that "June 30" doesn't read as the level 30. An
 * Index keeps these features for its whole list, plus a map from each word to the markets that
 * hold it. Ranking counts shared words through that map, scores just the markets it reached and
 * sorts out the best few. Regex patterns are shared by all threads, while the cache of date-free
 * numbers belongs to one thread.
 */
#include "core/matching/market_matcher.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <unicode/uchar.h>

#include "core/util/regex.h"
#include "core/util/text.h"

namespace ondrika::MarketMatcher {

// The capture groups are read by number in daysOf, so adding or removing a parenthesis anywhere
// before the second day group shifts 11, 14 and 16. The lookaheads after the first form keep
// "March 2026" from giving day 20 and "March 50k" from counting as a date; the lookbehind of the
// second form does the same for "$5 may".
const std::string_view dayPattern =
    R"re((?i)(?<![a-z])(jan(uary)?|feb(ruary)?|mar(ch)?|apr(il)?|may|june?|july?|aug(ust)?|sept?(ember)?|oct(ober)?|nov(ember)?|dec(ember)?)\.?\s+(\d{1,2})(st|nd|rd|th)?(\s*[-–]\s*(\d{1,2})(st|nd|rd|th)?)?(?!\d)(?!\s?[kKmMbB%¢])|(?<![\d$])(\d{1,2})(st|nd|rd|th)?\s+(of\s+)?(jan(uary)?|feb(ruary)?|mar(ch)?|apr(il)?|may|june?|july?|aug(ust)?|sept?(ember)?|oct(ober)?|nov(ember)?|dec(ember)?)(?![a-z]))re";

namespace {

// Has no case-insensitive flag, so it relies on being run over folded text. Groups 1 and 3 are
// what tokensOfFolded keeps: the hour and the am or pm.
constexpr std::string_view timePattern = R"re(\b(\d{1,2})(:00)?\s?([ap]m)\b)re";
// Group 1 is the whole part, group 2 the fraction, group 3 the magnitude. The first branch of
// group 1 takes commas after two digits as well as three, so "1,50,000" is one number, 150000. A
// one-letter magnitude must not run into another letter, which keeps "5 men" from becoming 5
// million. The (?!\d) stops a rejected "50%" from being accepted again as a plain 5.
constexpr std::string_view numberPattern =
    R"re((?<![\d.:])\$?(\d{1,3}(?:,\d{2})*(?:,\d{3})+|\d+)(\.\d+)?\s?([kKmMbBtT](?![a-zA-Z])|thousand|million|billion|trillion)?(?!\s?[¢%])(?!\d)(?!:\d)(?!\s?[aApP][mM]\b))re";
constexpr std::string_view linePattern = R"re((?i)(\bo/u\b|over/under|\bspread\b|handicap|\btotal (points|goals|maps)\b))re";
// The capital letter is what marks a month name here, so this has to run on the text as written,
// not on its folded or lower-cased form. The final $ accepts the phrase just at the end of the
// text.
constexpr std::string_view dateSuffixPattern =
    R"re(\s+(by|on|in|before|after)\s+((the )?end of\s+)?([A-Z][a-z]+\.?( \d{1,2}(st|nd|rd|th)?)?(,? \d{4})?|\d{4}|Q[1-4]( \d{4})?)\??$)re";
// Written in lower case without a case flag, so the caller lower-cases the text first. The letter
// checks on both sides make it match whole words: "march" but not "marching".
constexpr std::string_view dateWordPattern =
    R"re((?<![a-z])(jan(uary)?|feb(ruary)?|mar(ch)?|apr(il)?|may|june?|july?|aug(ust)?|sept?(ember)?|oct(ober)?|nov(ember)?|dec(ember)?|today|tomorrow|tonight|this (week|month|year)|next (week|month|year)|q[1-4]|(mon|tues|wednes|thurs|fri|satur|sun)day)(?![a-z]))re";

constexpr std::array<std::string_view, 12> shortMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
// Runs parallel to shortMonths: the same index names the same month, and index + 1 is its number.
constexpr std::array<std::string_view, 12> fullMonths = {"january", "february", "march",     "april",
                                                         "may",     "june",     "july",      "august",
                                                         "september", "october", "november", "december"};

// Every pattern is compiled once, on first use, and shared by all threads. A pattern that does
// not compile stays empty and matches nothing.
struct Patterns {
    std::optional<Regex> time, number, day, line, dateSuffix, dateWord;
    std::array<std::optional<Regex>, 12> monthWords;

    Patterns() {
        time = compile(timePattern);
        number = compile(numberPattern);
        day = compile(dayPattern);
        line = compile(linePattern);
        dateSuffix = compile(dateSuffixPattern);
        dateWord = compile(dateWordPattern);
        for (std::size_t i = 0; i < shortMonths.size(); ++i) {
            // Takes the whole word that starts with the short name, so months() can compare it
            // with the accepted spellings. "mar" followed by further letters is caught here as one
            // word and judged there.
            monthWords[i] = compile("(?<![a-z])" + std::string(shortMonths[i]) + "[a-z]*(?![a-z])");
        }
    }

    // Turning the error into an empty optional keeps a bad pattern from throwing out of the static
    // initialiser in shared(); the search helpers below check for the empty case.
    static std::optional<Regex> compile(std::string_view pattern) {
        try {
            return Regex(pattern);
        } catch (const RegexError&) {
            return std::nullopt;
        }
    }

    static const Patterns& shared() {
        static const Patterns patterns;
        return patterns;
    }
};

// Searches never fail: a pattern past its time limit counts as no match.
std::vector<RegexMatch> allMatches(const std::optional<Regex>& pattern, std::string_view text) {
    if (!pattern) return {};
    try {
        return pattern->all(text);
    } catch (const RegexError&) {
        return {};
    }
}

std::optional<RegexMatch> firstMatch(const std::optional<Regex>& pattern, std::string_view text) {
    if (!pattern) return std::nullopt;
    try {
        return pattern->first(text);
    } catch (const RegexError&) {
        return std::nullopt;
    }
}

// On a missing pattern or a failed search the text comes back unchanged, so tokens are still
// produced, with clock times left unjoined.
std::string replaced(const std::optional<Regex>& pattern, std::string_view text, std::string_view replacement) {
    if (!pattern) return std::string(text);
    try {
        return pattern->replaceAll(text, replacement);
    } catch (const RegexError&) {
        return std::string(text);
    }
}

// Whether a pattern built on \d can match: an ASCII digit, or any non-ASCII text (\d also
// matches other scripts' digits). Lets most questions skip the number and date searches.
bool hasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
    });
}

const std::unordered_set<std::string_view>& stopWords() {
    static const std::unordered_set<std::string_view> words = {
        "the", "a", "an", "will", "be", "by",  "of",  "on",  "in",  "to",
        "for", "and", "or", "is", "yes", "no", "buy", "sell", "vol", "volume"};
    return words;
}

// Applied once per word and not chained, so a new entry must map straight to its final form; a
// value that is also a key would not be looked up again. Keys are compared with folded words and
// must be in lower case.
const std::unordered_map<std::string_view, std::string_view>& synonyms() {
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"hike", "increase"},      {"hikes", "increase"},     {"raise", "increase"},  {"raises", "increase"},
        {"rise", "increase"},      {"increases", "increase"}, {"cut", "decrease"},    {"cuts", "decrease"},
        {"lower", "decrease"},     {"lowers", "decrease"},    {"reduce", "decrease"}, {"decreases", "decrease"},
        {"btc", "bitcoin"},        {"eth", "ethereum"},       {"sol", "solana"},      {"doge", "dogecoin"},
        {"xrp", "ripple"},         {"potus", "president"},    {"gop", "republican"},  {"dems", "democrat"},
        {"democrats", "democrat"}, {"republicans", "republican"}, {"fomc", "fed"},    {"federal", "fed"},
        {"rates", "rate"},         {"below", "less"},         {"under", "less"},      {"over", "above"},
        {"beat", "win"},           {"beats", "win"},          {"wins", "win"}};
    return table;
}

// ICU gives a mask with the single bit of the character's general category, so one AND tests for a
// whole family such as letters or numbers.
uint32_t categoryMask(char32_t c) { return U_GET_GC_MASK(static_cast<UChar32>(c)); }

// The words of a folded text, before synonyms and filtering. A combining mark stays with its word.
std::vector<std::string> pieces(std::string_view folded) {
    std::vector<std::string> result;
    std::string piece;
    Text::forEachCodePoint(folded, [&](const Text::CodePoint& c) {
        const uint32_t mask = categoryMask(c.value);
        // A mark is accepted just when a word is already open, so a stray mark can't start one.
        // Any other character closes the word: "o'neil" gives "o" and "neil".
        if ((mask & (U_GC_L_MASK | U_GC_N_MASK)) || ((mask & U_GC_M_MASK) && !piece.empty())) {
            piece.append(folded.substr(c.start, c.end - c.start));
        } else if (!piece.empty()) {
            result.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // word is collected in it.
            piece.clear();
        }
    });
    if (!piece.empty()) result.push_back(std::move(piece));
    return result;
}

// At least two characters (marks count with their base) and one that is not a number.
bool keepsWord(std::string_view word) {
    std::size_t characters = 0;
    bool nonNumber = false;
    Text::forEachCodePoint(word, [&](const Text::CodePoint& c) {
        const uint32_t mask = categoryMask(c.value);
        if (mask & U_GC_M_MASK) return;
        ++characters;
        if (!(mask & U_GC_N_MASK)) nonNumber = true;
    });
    return characters >= 2 && nonNumber && !stopWords().count(word);
}

std::set<std::string> tokensOfFolded(std::string folded) {
    const bool mayHoldTime = folded.find("am") != std::string::npos || folded.find("pm") != std::string::npos;
    // Joining has to come before the split: "3:00 pm" would otherwise break into "3", "00" and
    // "pm", and the hour would be lost as a bare number. The cheap search for "am" or "pm" spares
    // other texts the regex.
    if (mayHoldTime && hasDigit(folded)) folded = replaced(Patterns::shared().time, folded, "$1$3");
    std::set<std::string> result;
    for (auto& piece : pieces(folded)) {
        const auto synonym = synonyms().find(piece);
        // Synonyms go first and the filter second, so it is the replacement that is checked
        // against the stop words and the length rule. Two spellings in one text, such as "btc" and
        // "bitcoin", end as a single token.
        if (synonym != synonyms().end()) piece = std::string(synonym->second);
        if (keepsWord(piece)) result.insert(std::move(piece));
    }
    return result;
}

std::string normalizedOfFolded(std::string_view folded) {
    std::string result;
    result.reserve(folded.size());
    Text::forEachCodePoint(folded, [&](const Text::CodePoint& c) {
        if (categoryMask(c.value) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) {
            result.append(folded.substr(c.start, c.end - c.start));
        }
    });
    return result;
}

// Accepts the text only if the whole of it parses to a finite value; an empty string or a number
// too large for a double gives none. std::from_chars ignores the locale, so the decimal point is
// always a dot.
std::optional<double> decimal(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

double scale(const std::string& suffix) {
    const std::string lower = Text::lowercase(suffix);
    if (lower == "k" || lower == "thousand") return 1e3;
    if (lower == "m" || lower == "million") return 1e6;
    if (lower == "b" || lower == "billion") return 1e9;
    if (lower == "t" || lower == "trillion") return 1e12;
    return 1;
}

// Both forms of a written day hold a month name, and case-insensitive matching finds nothing
// that full folding does not also bring to lower-case ASCII, so texts whose folded form holds
// no month name are spared the search.
bool mayNameDay(std::string_view text, std::string_view folded) {
    if (!hasDigit(text)) return false;
    return std::any_of(shortMonths.begin(), shortMonths.end(),
                       [&](std::string_view month) { return folded.find(month) != std::string_view::npos; });
}

// The written days of a text, found once for both the day set and the date-free numbers.
std::vector<RegexMatch> dayMatches(std::string_view text, std::string_view folded) {
    if (!mayNameDay(text, folded)) return {};
    return allMatches(Patterns::shared().day, text);
}

// Only the two ends of a range are recorded: "Mar 3–5" sets groups 11 and 14 and gives {3, 5},
// without 4. Digits std::from_chars can't read, and values outside 1 to 31, are skipped; the range
// check also keeps the shifts in dayMask within 32 bits.
std::set<int> daysOf(const std::vector<RegexMatch>& matches) {
    std::set<int> result;
    for (const auto& match : matches) {
        for (const std::size_t group : {11u, 14u, 16u}) {
            const auto digits = match.group(group);
            if (!digits) continue;
            int day = 0;
            const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), day);
            if (error == std::errc() && end == digits->data() + digits->size() && day >= 1 && day <= 31) {
                result.insert(day);
            }
        }
    }
    return result;
}

// `numbers` of the text with every written day replaced by one space.
std::set<double> dateFreeNumbers(std::string_view text, const std::vector<RegexMatch>& days) {
    std::string rest;
    std::size_t from = 0;
    for (const auto& match : days) {
        rest.append(text.substr(from, match.start - from));
        rest += ' ';
        from = match.end;
    }
    rest.append(text.substr(from));
    return numbers(rest);
}

// Expects months 1 to 12, as months() gives them; bit 0 stays unused.
uint16_t monthMask(const std::set<int>& months) {
    uint16_t mask = 0;
    for (const int month : months) mask |= static_cast<uint16_t>(1u << month);
    return mask;
}

uint32_t dayMask(const std::set<int>& days) {
    uint32_t mask = 0;
    for (const int day : days) mask |= 1u << day;
    return mask;
}

// The plain substring hints are a cheap gate before the regex. Each alternative in linePattern
// must contain one of them, so a new alternative needs its own hint here or it will not be found.
bool isLineMarket(std::string_view text) {
    const std::string lower = Text::lowercase(text);
    for (const std::string_view hint : {"o/u", "over/under", "spread", "handicap", "total "}) {
        if (lower.find(hint) != std::string::npos) return firstMatch(Patterns::shared().line, text).has_value();
    }
    return false;
}

// `b` must be sorted in ascending order for the binary search. Values count as shared only when
// exactly equal.
std::size_t commonCount(const std::vector<double>& a, const std::vector<double>& b) {
    std::size_t count = 0;
    for (const double value : a) count += std::binary_search(b.begin(), b.end(), value) ? 1 : 0;
    return count;
}

}  // namespace

// ---- Text helpers ----

std::set<std::string> tokens(std::string_view text) { return tokensOfFolded(Text::fold(text)); }

// Commas are removed before parsing and the magnitude is applied after it: "$1.5M" gives "1.5",
// then 1.5 × 1e6 = 1500000. Amounts that don't parse are left out, and an amount written twice is
// kept once.
std::set<double> numbers(std::string_view text) {
    std::set<double> result;
    if (!hasDigit(text)) return result;
    for (const auto& match : allMatches(Patterns::shared().number, text)) {
        std::string digits;
        for (const char c : match.group(1).value_or("")) {
            if (c != ',') digits += c;
        }
        digits += match.group(2).value_or("");
        auto value = decimal(digits);
        if (!value) continue;
        if (const auto suffix = match.group(3)) *value *= scale(*suffix);
        result.insert(*value);
    }
    return result;
}

bool isYear(double value) { return value >= 2000 && value <= 2100 && std::floor(value) == value; }

// Each number lands in exactly one of the two sets, decided by its value alone.
NumberSplit split(const std::set<double>& numbers) {
    NumberSplit result;
    for (const double value : numbers) (isYear(value) ? result.years : result.thresholds).insert(value);
    return result;
}

std::string normalized(std::string_view text) { return normalizedOfFolded(Text::fold(text)); }

std::set<int> months(std::string_view text) {
    const std::string lower = Text::lowercase(text);
    const auto& patterns = Patterns::shared();
    std::set<int> result;
    for (std::size_t i = 0; i < shortMonths.size(); ++i) {
        // The substring test spares the regex for months whose short name doesn't occur at all.
        if (lower.find(shortMonths[i]) == std::string::npos) continue;
        const auto word = firstMatch(patterns.monthWords[i], lower);
        if (!word) continue;
        const std::string& found = word->text();
        // The word must be one of the accepted spellings, not merely begin like one. Index 8 is
        // September, the one month with a third spelling, "sept".
        if (found == shortMonths[i] || found == fullMonths[i] || (i == 8 && found == "sept")) {
            result.insert(static_cast<int>(i) + 1);
        }
    }
    return result;
}

std::set<int> days(std::string_view text) { return daysOf(dayMatches(text, Text::fold(text))); }

std::set<double> dateFreeNumbers(std::string_view text) {
    // Texts without digits return before the cache, so they take no room in it.
    if (!hasDigit(text)) return {};
    // Browsing reads an event's levels from its questions again and again (grouping its markets,
    // ordering them, choosing a card's bars), each time through the date patterns: the answers for
    // the questions seen last are kept, a set per thread.
    thread_local std::unordered_map<std::string, std::set<double>> seen;
    constexpr std::size_t seenAtMost = 4096;
    const std::string key(text);
    // Returns a copy, so the caller's set stays valid when the cache is cleared later.
    if (const auto found = seen.find(key); found != seen.end()) return found->second;
    auto result = dateFreeNumbers(text, dayMatches(text, Text::fold(text)));
    // The cache is emptied in full once it holds 4096 texts, just before the next is added, so it
    // doesn't grow past that size.
    if (seen.size() >= seenAtMost) seen.clear();
    seen.emplace(key, result);
    return result;
}

// The set is in ascending order, so its last element is the largest: "between 50k and 100k" gives
// 100000.
std::optional<double> threshold(std::string_view text) {
    const auto thresholds = split(dateFreeNumbers(text)).thresholds;
    if (thresholds.empty()) return std::nullopt;
    return *thresholds.rbegin();
}

// A query without thresholds misses nothing and returns false. With several, one exact match in
// the question is enough.
bool missesThreshold(std::string_view query, const Market& market) {
    const auto wanted = split(dateFreeNumbers(query)).thresholds;
    if (wanted.empty()) return false;
    const auto levels = dateFreeNumbers(market.question);
    return std::none_of(wanted.begin(), wanted.end(), [&](double value) { return levels.count(value) > 0; });
}

// Each market counts with its nearest threshold. For a value of 100, markets at 90, at 120 and
// without a level get gaps of 10, 20 and infinity, which puts the last one at the end; the stable
// sort keeps list order among equal gaps.
std::vector<Market> closest(double value, const std::vector<Market>& markets) {
    std::vector<std::pair<double, std::size_t>> gaps;
    gaps.reserve(markets.size());
    for (std::size_t i = 0; i < markets.size(); ++i) {
        double gap = std::numeric_limits<double>::infinity();
        for (const double level : split(dateFreeNumbers(markets[i].question)).thresholds) {
            gap = std::min(gap, std::abs(level - value));
        }
        gaps.emplace_back(gap, i);
    }
    std::stable_sort(gaps.begin(), gaps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Market> result;
    result.reserve(markets.size());
    for (const auto& [gap, index] : gaps) result.push_back(markets[index]);
    return result;
}

// Questions that differ just in their closing date share a stem: "Fed cut by June 30, 2026?" and
// "Fed cut in Q4?" both give "fedcut". A text without such a phrase gives none, not its whole
// normalised form.
std::optional<std::string> dateStem(std::string_view text) {
    const auto match = firstMatch(Patterns::shared().dateSuffix, text);
    if (!match) return std::nullopt;
    return normalized(text.substr(0, match->start));
}

bool namesDate(std::string_view text) {
    if (firstMatch(Patterns::shared().dateWord, Text::lowercase(text))) return true;
    // The word pattern knows no bare years, so they are looked for among the numbers.
    const auto found = numbers(text);
    return std::any_of(found.begin(), found.end(), isYear);
}

// ---- Ranking ----

namespace {

// What scoring reads of one text, worked out once.
struct Features {
    std::vector<std::string> tokens;  // sorted, unique
    std::vector<double> thresholds;   // sorted; date-free numbers that are not years
    std::vector<double> years;        // sorted
    uint16_t months = 0;              // bit n: month n is named
    uint32_t days = 0;                // bit d: day d is named
    std::string normalized;
    bool lineMarket = false;

    // Without `withNumbers`, thresholds and years stay empty and score() treats the text as naming
    // none; months and days are still filled. The vectors are copied from ordered sets, which is
    // what makes them sorted and free of duplicates, as commonCount and the postings need.
    static Features of(std::string_view text, bool withNumbers) {
        Features features;
        const std::string folded = Text::fold(text);
        const auto words = tokensOfFolded(folded);
        features.tokens.assign(words.begin(), words.end());
        const auto writtenDays = dayMatches(text, folded);
        if (withNumbers) {
            const auto parts = split(dateFreeNumbers(text, writtenDays));
            features.thresholds.assign(parts.thresholds.begin(), parts.thresholds.end());
            features.years.assign(parts.years.begin(), parts.years.end());
        }
        // The qualified name is needed because the member `months` hides the function inside this
        // struct.
        features.months = monthMask(MarketMatcher::months(text));
        features.days = dayMask(daysOf(writtenDays));
        features.normalized = normalizedOfFolded(folded);
        features.lineMarket = isLineMarket(text);
        return features;
    }
};

// The score of a market that shares `common` words with the query, adjustments in step order.
double score(const Features& query, const Features& market, std::size_t common) {
    const double c = static_cast<double>(common);
    const double marketWords = static_cast<double>(market.tokens.size());
    const double queryWords = static_cast<double>(query.tokens.size());
    // Up to 12 query words, both shares weigh the same: 3 common words of 4 asked and 5 in the
    // market give 0.5 × 0.6 + 0.5 × 0.75 = 0.675. A longer query holds many words no market
    // repeats, so coverage of the market counts more: 4 common of 20 asked and 5 in the market
    // give 0.8 × 0.8 + 0.2 × 0.2 = 0.68.
    double result = query.tokens.size() <= 12 ? 0.5 * c / marketWords + 0.5 * c / queryWords
                                              : 0.8 * c / marketWords + 0.2 * c / queryWords;

    // Both deductions can apply to one market, 0.13 in total, so a plain winner question comes
    // ahead of a line or level question with the same overlap.
    if (query.thresholds.empty()) {
        if (market.lineMarket && !query.lineMarket) result -= 0.08;
        if (!market.thresholds.empty()) result -= 0.05;
    } else if (!market.thresholds.empty()) {
        // The bonus is at most 0.5, reached when both sides hold the same levels: one shared level
        // gives 1 / (1 + 1). One asked level among three in the market gives 1 / 4. Levels on both
        // sides with none in common cost 0.8, which outweighs most of the word overlap. A market
        // without levels is left as it is.
        const std::size_t shared = commonCount(query.thresholds, market.thresholds);
        if (shared > 0) {
            result += static_cast<double>(shared) /
                      static_cast<double>(query.thresholds.size() + market.thresholds.size());
        } else {
            result -= 0.8;
        }
    }

    if (market.normalized == query.normalized) result += 1;

    // A shared month earns nothing; only a missing or a different one costs.
    if (query.months != 0) {
        if (market.months == 0) result -= 0.1;
        else if ((market.months & query.months) == 0) result -= 0.3;
    }

    // Counts only when both sides name a year, so an undated question isn't held back.
    if (!query.years.empty() && !market.years.empty()) {
        result += commonCount(query.years, market.years) == 0 ? -0.4 : 0.05;
    }

    // Days are compared apart from months: for "July 5" against "June 5" the shared day adds 0.15
    // while the month takes 0.3, a net loss of 0.15.
    if (query.days != 0) {
        if (market.days == 0) result -= 0.05;
        else if ((market.days & query.days) == 0) result -= 0.15;
        else result += 0.15;
    }
    return result;
}

}  // namespace

// `markets` and `features` run parallel, and the postings hold positions in both, so the three
// have to be built together and in the same order.
struct Index::Data {
    std::vector<Market> markets;
    std::vector<Features> features;
    std::unordered_map<std::string, uint32_t> wordIDs;
    std::vector<std::vector<uint32_t>> postings;  // word id -> markets holding it, ascending
};

// Points to empty data rather than to null, so markets(), size() and ranking can dereference data_
// without a check.
Index::Index() : data_(std::make_shared<const Data>()) {}

Index::Index(std::vector<Market> markets) {
    auto data = std::make_shared<Data>();
    data->features.reserve(markets.size());
    for (std::size_t i = 0; i < markets.size(); ++i) {
        Features features = Features::of(markets[i].question, true);
        for (const auto& word : features.tokens) {
            // The next free id is the current length of `postings`, so ids and slots grow in step;
            // for a known word the proposed id is discarded. If the first question holds "bitcoin"
            // and "hit" (ids 0 and 1) and the second "bitcoin" and "fall", "fall" gets 2 and the
            // list for "bitcoin" becomes 0, 1.
            const auto [it, inserted] = data->wordIDs.emplace(word, static_cast<uint32_t>(data->postings.size()));
            if (inserted) data->postings.emplace_back();
            data->postings[it->second].push_back(static_cast<uint32_t>(i));
        }
        data->features.push_back(std::move(features));
    }
    // Moved only after the loop, which still reads the questions from it.
    data->markets = std::move(markets);
    data_ = std::move(data);
}

const std::vector<Market>& Index::markets() const { return data_->markets; }
std::size_t Index::size() const { return data_->markets.size(); }

// The thresholds are sorted, so the last is the largest, the same choice the free threshold()
// makes for a text but without searching it again. A position past the end gives none.
std::optional<double> Index::threshold(std::size_t entry) const {
    if (entry >= data_->features.size() || data_->features[entry].thresholds.empty()) return std::nullopt;
    return data_->features[entry].thresholds.back();
}

namespace {

std::vector<Match> rankFeatures(const Features& wanted, const Index::Data& data, std::size_t limit) {
    // A market must share a word with the query, so a query without words matches nothing,
    // whatever numbers it holds.
    if (limit == 0 || data.markets.empty() || wanted.tokens.empty()) return {};

    std::vector<uint32_t> common(data.markets.size(), 0);
    std::vector<uint32_t> touched;
    for (const auto& word : wanted.tokens) {
        const auto id = data.wordIDs.find(word);
        if (id == data.wordIDs.end()) continue;
        for (const uint32_t market : data.postings[id->second]) {
            // The first shared word takes the count from 0 to 1 and lists the market once; later
            // words only raise the count. Markets that share no word are not scored at all.
            if (common[market]++ == 0) touched.push_back(market);
        }
    }

    std::vector<std::pair<double, uint32_t>> scored;
    scored.reserve(touched.size());
    for (const uint32_t market : touched) scored.emplace_back(score(wanted, data.features[market], common[market]), market);
    // std::partial_sort doesn't keep the order of equal elements, so the position in the list is
    // part of the comparison.
    const auto better = [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); };
    const std::size_t count = std::min(limit, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(count), scored.end(), better);

    std::vector<Match> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) result.push_back({data.markets[scored[i].second], scored[i].first});
    return result;
}

}  // namespace

std::vector<Match> rank(std::string_view query, const Index& index, std::size_t limit, bool useNumbers) {
    const Index::Data& data = *index.data_;
    // Checked here as well as in rankFeatures, to spare the query its folding and regex searches
    // when the result is empty anyway.
    if (limit == 0 || data.markets.empty()) return {};
    return rankFeatures(Features::of(query, useNumbers), data, limit);
}

// Reuses the features worked out when `queries` was built, so matching one list against another
// analyses no text again. Those features include numbers, so thresholds and years count here.
std::vector<Match> rank(const Index& queries, std::size_t entry, const Index& targets, std::size_t limit) {
    const Index::Data& asked = *queries.data_;
    if (entry >= asked.features.size()) return {};
    return rankFeatures(asked.features[entry], *targets.data_, limit);
}

std::vector<Match> rank(std::string_view query, const std::vector<Market>& markets, std::size_t limit,
                        bool useNumbers) {
    // Returns before the list is copied and indexed. The matches hold their own copies of the
    // markets, so they outlive the temporary Index.
    if (limit == 0 || markets.empty()) return {};
    return rank(query, Index(markets), limit, useNumbers);
}

}  // namespace ondrika::MarketMatcher
