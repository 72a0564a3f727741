#include "core/ai/evidence_filter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "core/news/headline_filters.h"
#include "core/util/json_records.h"
#include "core/util/regex.h"
#include "core/util/text.h"

namespace ondrika::EvidenceFilter {
namespace {

constexpr char32_t kRightSingleQuote = U'\u2019';

std::string replaceRightQuotes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    for (;;) {
        const auto found = text.find("\u2019", position);
        if (found == std::string_view::npos) break;
        result.append(text.substr(position, found - position));
        result.push_back('\'');
        position = found + 3;  // U+2019 is three bytes of UTF-8
    }
    result.append(text.substr(position));
    return result;
}

// The loose form the odds and betting-line tests read: folded (case, diacritics, width),
// lower-cased, right single quotation marks as apostrophes.
std::string loose(std::string_view text) { return replaceRightQuotes(Text::fold(text)); }

const Regex& marketNames() {
    static const Regex pattern(
        R"(\b(polymarket|kalshi|predictit|manifold|prediction markets?|betting (odds|markets?|sites?|lines?)|bettors?|punters|gamblers|bookmakers?|bookies|sportsbooks?|oddsmakers?|fedwatch)\b)");
    return pattern;
}

const Regex& betsPlaced() {
    static const Regex pattern(
        R"(\b(traders?|whales?|bettors?|gamblers?) (just )?(placed|bet|bets|wagered|staked|piled)\b|\$[0-9][0-9.,]*\s?(k|m|million|thousand)? (bet|wager)|\bwagers?\b)");
    return pattern;
}

const Regex& marketsPricing() {
    static const Regex pattern(
        R"(\b(markets?|traders) (now )?(price|prices|priced|pricing|bet|bets|betting|see|sees)\b|\binvestors (bet|price|are pricing)\b|\b(priced|pricing) in\b|\bfutures (imply|implies|show|price|pricing)\b)");
    return pattern;
}

const Regex& oddsWord() {
    static const Regex pattern(R"(\bodds\b)");
    return pattern;
}

const Regex& oddsIdioms() {
    static const Regex pattern(R"(\bat odds\b|against (all )?the odds|odds and ends)");
    return pattern;
}

const Regex& bettingLine() {
    static const Regex pattern(
        R"(\b(favou?rites?|underdogs?|point spread|spread|moneyline|over/under|opening line|betting line|line moves?|picks?|parlays?|props?|best bets?|predictions?|preview|odds)\b|(^|\s)[-+][0-9]+(\.5)?\b)");
    return pattern;
}

const Regex& leagueOrMatchUp() {
    static const Regex pattern(R"(\b(vs\.?|versus|nfl|nba|nhl|mlb|ncaa|premier league|champions league|ufc|atp|wta)\b)");
    return pattern;
}

const Regex& dollarAmount() {
    static const Regex pattern(
        R"(\$\s?([0-9][0-9,]*(?:\.[0-9]+)?)\s?([kK]\b)?(\s?(?i:billion|million|trillion|bn|mn|[bmt]\b))?)");
    return pattern;
}

std::optional<double> decimal(std::string text) {
    std::erase(text, ',');
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isSeparator(char32_t c) {
    return Text::isWhiteSpace(c) || c == U'-' || c == U'/' || c == U',' || c == U':' || c == U';' || c == U'(' ||
           c == U')' || c == U'"' || c == U'\u201C' || c == U'\u201D';
}

bool isTrimmed(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'\'' || c == U'$' || c == U'%'; }

std::string cleanWord(std::u32string piece) {
    if (piece.size() >= 2 && piece.ends_with(U"'s")) piece.resize(piece.size() - 2);
    std::size_t start = 0, end = piece.size();
    while (start < end && isTrimmed(piece[start])) ++start;
    while (end > start && isTrimmed(piece[end - 1])) --end;
    piece = piece.substr(start, end - start);
    const bool hasNumber = std::any_of(piece.begin(), piece.end(), Text::isNumber);
    if (!hasNumber) std::erase(piece, U'.');
    return Text::utf8(piece);
}

// Splits at Unicode white space, dropping empty pieces.
std::vector<std::u32string> whiteSpacePieces(std::string_view text) {
    std::vector<std::u32string> pieces;
    std::u32string current;
    for (const char32_t c : Text::codePoints(text)) {
        if (Text::isWhiteSpace(c)) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

char32_t firstCodePoint(const std::string& word) {
    const std::u32string points = Text::codePoints(word.substr(0, std::min<std::size_t>(word.size(), 4)));
    return points.empty() ? U'\0' : points.front();
}

// One is a prefix of the other and the shorter has more than two characters.
bool shareABeginning(const std::string& a, const std::string& b) {
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    return longer.starts_with(shorter) && Text::graphemeCount(shorter) > 2;
}

}  // namespace

const char* rawValue(Reason reason) {
    switch (reason) {
        case Reason::marketOdds: return "marketOdds";
        case Reason::bettingLine: return "bettingLine";
        case Reason::oldPriceLevel: return "oldPriceLevel";
    }
    return "marketOdds";
}

std::optional<Reason> reasonFromRaw(std::string_view text) {
    static constexpr Reason reasons[] = {Reason::marketOdds, Reason::bettingLine, Reason::oldPriceLevel};
    return json::caseOf(text, reasons, [](Reason reason) { return rawValue(reason); });
}

const std::unordered_set<std::string>& starters() {
    static const std::unordered_set<std::string> words = {
        "the",     "a",       "an",       "there",     "this",    "that",    "these",  "those",    "it",
        "its",     "some",    "many",     "most",      "several", "analysts", "analyst", "market", "markets",
        "reports", "report",  "traders",  "investors", "experts", "officials", "news",  "according", "despite",
        "after",   "before",  "while",    "although",  "however", "both",    "another", "other",   "one",
        "two",     "three",   "in",       "on",        "at",      "for",     "with",    "as",      "by",
        "no",      "not",     "he",       "she",       "they",    "we",      "his",     "her",     "their",
        "if",      "when",    "recent",   "new",       "sources", "source",  "data",    "rates",   "rate",
        "prices",  "price",   "polls",    "poll",      "headline", "article"};
    return words;
}

std::string stripOutlet(std::string_view text) {
    const std::string_view line = text.substr(0, text.find('\n'));
    const auto dash = line.rfind(" - ");
    return std::string(dash == std::string_view::npos ? line : line.substr(0, dash));
}

bool isAboutOdds(std::string_view text) {
    if (marketNames().searchWithinLimit(text) || betsPlaced().searchWithinLimit(text) ||
        marketsPricing().searchWithinLimit(text)) {
        return true;
    }
    if (!oddsWord().searchWithinLimit(text)) return false;
    return oddsWord().searchWithinLimit(oddsIdioms().replaceAllWithinLimit(text, ""));
}

bool isGame(const Market& market) {
    // Two outcomes named as things (two teams, two players), whose sides the headline focus searches for.
    if (NewsFocus::sides(market)) return true;
    const std::string text =
        market.question + " " + market.category.value_or("") + " " + market.eventTitle.value_or("");
    return leagueOrMatchUp().searchWithinLimit(loose(text));
}

std::vector<double> priceLevels(std::string_view text, double near) {
    std::vector<double> levels;
    for (const RegexMatch& match : dollarAmount().allWithinLimit(text)) {
        if (match.group(3)) continue;  // a sum of money, not a price level
        std::optional<double> value = decimal(*match.group(1));
        if (!value) continue;
        if (match.group(2)) *value *= 1000;
        if (near / 20 < *value && *value < near * 20) levels.push_back(*value);
    }
    return levels;
}

bool isOldPriceLevel(std::string_view text, const SpotPrice& spot) {
    const std::vector<double> levels = priceLevels(text, spot.price);
    if (levels.empty()) return false;
    for (const double level : levels) {
        if (std::abs(level - spot.price) / spot.price <= 0.05) return false;
        if (spot.strike && std::abs(level - *spot.strike) / *spot.strike <= 0.05) return false;
    }
    return true;
}

std::optional<Reason> notEvidence(std::string_view headline, std::string_view quote, const Market& market,
                                  const std::optional<SpotPrice>& spot) {
    const std::string line = stripOutlet(headline);
    const std::string normalized = loose(line + " \n " + std::string(quote));
    if (isAboutOdds(normalized)) return Reason::marketOdds;
    if (isGame(market) && bettingLine().searchWithinLimit(normalized)) return Reason::bettingLine;
    if (!spot) return std::nullopt;
    if (isOldPriceLevel(line + " " + std::string(quote), *spot)) return Reason::oldPriceLevel;
    return std::nullopt;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::u32string piece;
    const auto finish = [&] {
        if (piece.empty()) return;
        std::string word = cleanWord(std::move(piece));
        piece.clear();
        if (!word.empty()) result.push_back(std::move(word));
    };
    for (char32_t c : Text::codePoints(text)) {
        if (c == kRightSingleQuote) c = U'\'';
        if (isSeparator(c)) finish();
        else piece.push_back(c);
    }
    finish();
    return result;
}

std::vector<std::size_t> sentenceFirstWords(std::string_view text) {
    std::vector<std::size_t> starts;
    std::size_t count = 0;
    bool sentenceStart = true;
    for (const std::u32string& piece : whiteSpacePieces(text)) {
        const std::size_t pieceWords = words(Text::utf8(piece)).size();
        if (pieceWords == 0) continue;
        if (sentenceStart) starts.push_back(count);
        count += pieceWords;
        const char32_t last = piece.back();
        sentenceStart = last == U'.' || last == U'!' || last == U'?';
    }
    return starts;
}

bool paraphraseAddsFacts(std::string_view text, std::string_view quote, std::string_view outlet) {
    std::unordered_set<std::string> known;
    for (const std::string& word : words(std::string(quote) + " " + std::string(outlet))) {
        known.insert(Text::lowercase(word));
    }
    const std::vector<std::size_t> startList = sentenceFirstWords(text);
    const std::unordered_set<std::size_t> starts(startList.begin(), startList.end());
    const std::vector<std::string> paraphrase = words(text);
    for (std::size_t i = 0; i < paraphrase.size(); ++i) {
        const std::string& word = paraphrase[i];
        const std::string lower = Text::lowercase(word);
        const char32_t first = firstCodePoint(word);
        if (Text::isNumber(first)) {
            if (!known.contains(lower)) return true;
            continue;
        }
        if (!Text::isUppercase(first)) continue;
        if (starts.contains(i) && starters().contains(lower)) continue;
        if (known.contains(lower)) continue;
        if (std::any_of(known.begin(), known.end(), [&](const std::string& k) { return shareABeginning(k, lower); })) {
            continue;
        }
        return true;
    }
    return false;
}

}  // namespace ondrika::EvidenceFilter
