#include "core/news/news_service.h"

#include <algorithm>
#include <map>

#include "core/matching/market_matcher.h"
#include "core/news/rss_parser.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

using WordSet = std::set<std::string, std::less<>>;

const WordSet& queryStopWords() {
    static const WordSet words = {"will", "the", "a",     "an",    "be",   "by",   "on",   "in",
                                  "of",   "to",  "for",   "at",    "before", "after", "above", "below",
                                  "than", "more", "less", "win",   "is",   "and",  "or",   "?"};
    return words;
}

const WordSet& monthWords() {
    static const WordSet words = {"january", "february", "march",     "april",   "may",      "june",
                                  "july",    "august",   "september", "october", "november", "december"};
    return words;
}

const WordSet& socialOutlets() {
    static const WordSet words = {"facebook", "instagram", "tiktok", "x", "twitter", "pinterest", "threads", "linkedin"};
    return words;
}

constexpr std::string_view kStemSuffixes[] = {"ments", "ment", "ing", "ed", "es", "s"};

// Words of a question for the search text: split at white space, commas and colons.
std::vector<std::string> searchWords(std::string_view question) {
    std::vector<std::string> words;
    std::u32string word;
    for (const char32_t c : Text::codePoints(question)) {
        if (c == U'?') continue;
        if (Text::isWhiteSpace(c) || c == U',' || c == U':') {
            if (!word.empty()) words.push_back(Text::utf8(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(Text::utf8(word));
    return words;
}

bool holdsNumber(std::string_view word) {
    const auto points = Text::codePoints(word);
    return std::any_of(points.begin(), points.end(), [](char32_t c) { return Text::isNumber(c); });
}

// True when fewer than 80 % of the letters (and marks) of `text` are Latin (below U+0250); a text
// without letters passes.
bool mostlyNonLatin(std::string_view text) {
    std::size_t letters = 0, latin = 0;
    for (const char32_t c : Text::codePoints(text)) {
        if (!Text::isLetterOrMark(c)) continue;
        ++letters;
        if (c < 0x250) ++latin;
    }
    return letters > 0 && latin * 5 < letters * 4;
}

bool sharesAny(const std::set<std::string>& a, const std::set<std::string>& b) {
    const auto& [small, large] = a.size() <= b.size() ? std::tie(a, b) : std::tie(b, a);
    return std::any_of(small.begin(), small.end(), [&large = large](const std::string& word) { return large.count(word) > 0; });
}

std::size_t sharedCount(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::size_t shared = 0;
    for (const auto& word : a) shared += b.count(word);
    return shared;
}

}  // namespace

std::vector<NewsItem> NewsService::search(const std::string& query, const CancelToken& cancel) const {
    const std::string body = http.data(endpoints.newsSearch + "/rss/search",
                                       {{"q", query}, {"hl", "en-US"}, {"gl", "US"}, {"ceid", "US:en"}}, {}, cancel);
    return RSSParser::parse(body);
}

std::vector<NewsItem> NewsService::headlines(const std::string& query, std::size_t limit,
                                             const CancelToken& cancel) const {
    auto items = search(query + " when:7d", cancel);
    if (items.size() > limit) items.resize(limit);
    return items;
}

std::vector<NewsItem> NewsService::relevantHeadlines(const Market& market, std::size_t limit,
                                                     const CancelToken& cancel) const {
    const auto found = headlines(query(market.question), 40, cancel);
    return relevant(found, market.question + " " + market.eventTitle.value_or(""), limit);
}

std::string NewsService::query(std::string_view question) {
    std::string result;
    int kept = 0;
    for (const auto& word : searchWords(question)) {
        const std::string lower = Text::lowercase(word);
        if (queryStopWords().count(lower) || monthWords().count(lower) || holdsNumber(word) || word.front() == '$') {
            continue;
        }
        if (!result.empty()) result += ' ';
        result += word;
        if (++kept == 7) break;
    }
    return result;
}

std::vector<NewsItem> NewsService::relevant(const std::vector<NewsItem>& items, std::string_view text,
                                            std::size_t limit) {
    std::vector<NewsItem> result;
    if (limit == 0) return result;
    std::set<std::string> key = MarketMatcher::tokens(text);
    for (const auto& word : generic()) key.erase(word);

    std::vector<std::set<std::string>> keptSignatures;
    std::map<std::string, int> perOutlet;
    for (const auto& item : items) {
        const std::string outlet = Text::lowercase(item.source ? *item.source : lastTitleSegment(item.title));
        if (socialOutlets().count(outlet)) continue;
        if (perOutlet[outlet] >= 2) continue;
        const std::string headline = bareHeadline(item.title);
        if (mostlyNonLatin(headline + " " + item.source.value_or(""))) continue;

        const std::set<std::string> words = MarketMatcher::tokens(headline);
        if (!key.empty() && !sharesAny(key, words)) continue;

        std::set<std::string> signature;
        for (const auto& word : words) {
            if (!key.count(word) && !filler().count(word)) signature.insert(stem(word));
        }
        if (signature.size() >= 3) {
            const bool nearDuplicate = std::any_of(keptSignatures.begin(), keptSignatures.end(), [&](const auto& kept) {
                if (kept.empty()) return false;
                // shared / smaller size >= 0.5, in whole numbers
                return 2 * sharedCount(signature, kept) >= std::min(signature.size(), kept.size());
            });
            if (nearDuplicate) continue;
        }
        result.push_back(item);
        keptSignatures.push_back(std::move(signature));
        ++perOutlet[outlet];
        if (result.size() >= limit) break;
    }
    return result;
}

std::string NewsService::stem(std::string_view word) {
    std::string result(word);
    const std::size_t length = Text::graphemeCount(result);
    for (const std::string_view suffix : kStemSuffixes) {
        if (result.ends_with(suffix) && length > suffix.size() + 2) {
            result.resize(result.size() - suffix.size());
            break;
        }
    }
    if (result.ends_with('e') && Text::graphemeCount(result) >= 5) result.pop_back();
    return result;
}

const std::set<std::string, std::less<>>& NewsService::generic() {
    static const WordSet words = {"win",   "wins",   "election", "price",     "market",       "markets", "next",
                                  "new",   "out",    "first",    "end",       "year",         "december", "january",
                                  "november", "2026", "2027",   "game",      "match",        "reach",   "dip",
                                  "above", "below",  "hit",      "president", "presidential", "championship"};
    return words;
}

const std::set<std::string, std::less<>>& NewsService::filler() {
    static const WordSet words = {"about", "at",   "has",  "have", "had",  "who",  "could", "would",
                                  "he",    "she",  "it",   "its",  "his",  "her",  "they",  "this",
                                  "that",  "with", "from", "as",   "after", "over", "says",  "said"};
    return words;
}

}  // namespace ondrika
