#include "core/models/polymarket_us_links.h"

#include <array>
#include <set>
#include <vector>

#include "core/util/encoding.h"
#include "core/util/regex.h"
#include "core/util/text.h"

namespace ondrika::PolymarketUS {
namespace {

const std::set<std::string, std::less<>>& stopWords() {
    static const std::set<std::string, std::less<>> words = {
        "will", "the", "a",    "an",  "be",   "by",   "in",  "on",  "of",   "to",   "for",
        "at",   "is",  "are",  "was", "what", "who",  "which", "when", "how", "does", "do",
        "did",  "than", "or",  "and", "this", "that", "with", "its", "it"};
    return words;
}

// The punctuation a word may carry inside but not at its ends.
constexpr std::array<std::string_view, 5> kEdgeMarks = {".", ",", "'", "\u2019", "-"};

std::string trimEdgeMarks(std::string word) {
    bool trimmed = true;
    while (trimmed && !word.empty()) {
        trimmed = false;
        for (const auto mark : kEdgeMarks) {
            if (word.size() >= mark.size() && word.compare(0, mark.size(), mark) == 0) {
                word.erase(0, mark.size());
                trimmed = true;
            }
            if (word.size() >= mark.size() && word.compare(word.size() - mark.size(), mark.size(), mark) == 0) {
                word.erase(word.size() - mark.size());
                trimmed = true;
            }
        }
    }
    return word;
}

}  // namespace

std::string searchWords(std::string_view text) {
    static const Regex word("[\\p{L}\\p{N}$][\\p{L}\\p{N}$.,'\u2019\\-]*");
    std::vector<std::string> kept;
    std::vector<RegexMatch> matches;
    try {
        matches = word.all(text);
    } catch (const RegexError&) {
        // Outside text that runs the matcher past its limit gives no search words.
        return {};
    }
    for (const auto& match : matches) {
        std::string cleaned = Text::lowercase(trimEdgeMarks(match.text()));
        if (cleaned.empty() || stopWords().count(cleaned)) continue;
        kept.push_back(std::move(cleaned));
        if (kept.size() == 6) break;
    }
    std::string joined;
    for (const auto& w : kept) {
        if (!joined.empty()) joined += ' ';
        joined += w;
    }
    return joined;
}

std::string searchURL(const std::string& question, const Endpoints& endpoints) {
    return endpoints.polymarketUSWeb + "/search?q=" + percentEncodeUnreserved(searchWords(question));
}

std::optional<std::string> webURL(const std::optional<std::string>& eventSlug,
                                  const std::optional<std::string>& marketSlug,
                                  const std::optional<std::string>& league, const std::string& question,
                                  const Endpoints& endpoints) {
    if (!eventSlug || eventSlug->empty()) return searchURL(question, endpoints);
    if (league && !league->empty()) {
        std::string address = endpoints.polymarketUSWeb + "/sports/" + percentEncodeUnreserved(*league) + "/" +
                              percentEncodeUnreserved(*eventSlug);
        if (marketSlug) address += "?marketSlug=" + percentEncodeUnreserved(*marketSlug);
        return address;
    }
    return endpoints.polymarketUSWeb + "/event/" + percentEncodeUnreserved(*eventSlug);
}

std::string question(const std::string& base, const std::optional<std::string>& label) {
    if (!label) return base;
    const std::string trimmed(Text::trimSpacesAndTabs(*label));
    if (trimmed.empty() || Text::lowercase(trimmed) == Text::lowercase(base)) return base;
    return base + " \u2014 " + trimmed;
}

}  // namespace ondrika::PolymarketUS
