#include "core/ai/claim_verifier.h"

#include <algorithm>
#include <charconv>
#include <map>

#include <fmt/format.h>

#include "core/ai/evidence_filter.h"
#include "core/util/regex.h"
#include "core/util/text.h"

namespace ondrika::ClaimVerifier {
namespace {

using Claim = AIJudgement::Claim;
using Stance = AIJudgement::Stance;

bool keptInComparison(char32_t c) {
    if (c < 0x80) {
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'$' ||
               c == U'%' || c == U'.';
    }
    return c == U'$' || c == U'%' || c == U'.' || Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c);
}

bool isWordCharacter(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c);
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The code point that starts at byte `at` (0 past the end), and the one that ends just before it
// (0 at the start), of valid UTF-8.
char32_t codePointAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::u32string points = Text::codePoints(text.substr(at, length));
    return points.empty() ? 0 : points.front();
}

std::size_t previousStart(std::string_view text, std::size_t at) {
    std::size_t start = at;
    while (start > 0 && (static_cast<unsigned char>(text[--start]) & 0xC0) == 0x80) {
    }
    return start;
}

char32_t codePointBefore(std::string_view text, std::size_t at) {
    return at == 0 ? 0 : codePointAt(text, previousStart(text, at));
}

// Whether the piece of `text` from `start` to `end` stands as whole words: no letter or number
// runs on past either end, and a number does not go on through a decimal point ("7%" is not in
// "17%" or "0.7%", "likely" not in "unlikely").
bool standsAlone(std::string_view text, std::size_t start, std::size_t end) {
    const char32_t first = codePointAt(text, start);
    const char32_t last = codePointBefore(text, end);
    if (isWordCharacter(first) && start > 0) {
        const char32_t before = codePointBefore(text, start);
        if (isWordCharacter(before)) return false;
        if (before == U'.' && isDigit(first) && isDigit(codePointBefore(text, start - 1))) return false;
    }
    if (isWordCharacter(last) && end < text.size()) {
        const char32_t after = codePointAt(text, end);
        if (isWordCharacter(after)) return false;
        if (after == U'.' && isDigit(last) && isDigit(codePointAt(text, end + 1))) return false;
    }
    return true;
}

// Whether `piece` occurs in `text` as whole words; both in the comparison form.
bool containsWords(std::string_view text, std::string_view piece) {
    if (piece.empty()) return true;
    for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) {
        if (standsAlone(text, at, at + piece.size())) return true;
    }
    return false;
}

// The sources by id (the first of equal ids wins), each normalised once, when first asked for.
class SourceIndex {
public:
    explicit SourceIndex(const std::vector<Source>& sources) {
        for (const Source& source : sources) byID_.try_emplace(source.id, Entry{&source, std::nullopt});
    }
    const Source* find(std::int64_t id) const {
        const auto found = byID_.find(id);
        return found == byID_.end() ? nullptr : found->second.source;
    }
    const std::string& normalizedText(std::int64_t id) const {
        Entry& entry = byID_.at(id);
        if (!entry.normalized) entry.normalized = normalize(entry.source->text);
        return *entry.normalized;
    }

private:
    struct Entry {
        const Source* source;
        std::optional<std::string> normalized;
    };
    mutable std::map<std::int64_t, Entry> byID_;
};

std::size_t wordCount(std::string_view normalized) {
    if (normalized.empty()) return 0;
    return static_cast<std::size_t>(std::count(normalized.begin(), normalized.end(), ' ')) + 1;
}

bool supported(const Claim& claim, const SourceIndex& index) {
    const Source* source = index.find(claim.sourceID);
    if (!source) return false;
    const std::string quote = normalize(claim.quote);
    if (wordCount(quote) <= 2) {
        // A short quote proves little, except a long-worded piece of a headline.
        const bool longHeadlineWords = source->kind == Source::Kind::headline && Text::graphemeCount(quote) > 11;
        if (!longHeadlineWords) return false;
    }
    return containsWords(index.normalizedText(claim.sourceID), quote);
}

// The 1-based outcome a claim favours in the lean check, given the outcome its stance refers to.
std::optional<std::int64_t> favoured(const Claim& claim, std::int64_t reference, const std::optional<Market>& market) {
    switch (claim.stance) {
        case Stance::supports: return reference;
        case Stance::opposes:
            if ((reference == 1 || reference == 2) && (!market || market->outcomes.size() == 2)) return 3 - reference;
            return std::nullopt;
        case Stance::neutral: return std::nullopt;
    }
    return std::nullopt;
}

const Regex& percentPattern() {
    static const Regex pattern(R"((\d+(?:\.\d+)?)\s?(%|percent\b))");
    return pattern;
}

const Regex& citationPattern() {
    static const Regex pattern(
        R"(\s*(?:\[\s*(?:[Ss]ources?\s*)?(\d+(?:\s*(?:,|and|&)\s*\d+)*)\s*\]|\(\s*(?:[Ss]ources?\s*)?(\d+(?:\s*(?:,|and|&)\s*\d+)*)\s*\)))");
    return pattern;
}

const Regex& marketTalk() {
    static const Regex pattern(R"((?i)\b(market|markets|polymarket|kalshi|priced?|prices|pricing|implied|odds|traders|bettors)\b)");
    return pattern;
}

// The runs of number characters in the list that read as decimal integers.
std::vector<std::int64_t> citedNumbers(std::string_view list) {
    std::vector<std::int64_t> numbers;
    const std::u32string points = Text::codePoints(list);
    for (std::size_t i = 0; i < points.size();) {
        if (!Text::isNumber(points[i])) {
            ++i;
            continue;
        }
        std::string digits;
        bool ascii = true;
        for (; i < points.size() && Text::isNumber(points[i]); ++i) {
            ascii = ascii && points[i] >= U'0' && points[i] <= U'9';
            if (ascii) digits.push_back(static_cast<char>(points[i]));
        }
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ascii && error == std::errc() && end == digits.data() + digits.size()) numbers.push_back(value);
    }
    return numbers;
}

}  // namespace

std::string normalize(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool pendingSpace = false;
    const auto add = [&](char32_t c) {
        if (!keptInComparison(c)) {
            pendingSpace = !result.empty();
            return;
        }
        if (pendingSpace) result.push_back(' ');
        pendingSpace = false;
        Text::appendUTF8(result, c);
    };
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        for (const char c : text) add(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    } else {
        for (const char32_t c : Text::codePoints(Text::lowercase(text))) add(c);
    }
    return result;
}

bool isSupported(const Claim& claim, const std::vector<Source>& sources) {
    return supported(claim, SourceIndex(sources));
}

std::vector<std::string> percentages(std::string_view text) {
    std::vector<std::string> figures;
    for (const RegexMatch& match : percentPattern().allWithinLimit(text)) figures.push_back(*match.group(1) + "%");
    return figures;
}

std::string citations(std::string_view text, const std::set<std::int64_t>& quoted) {
    std::string result(text);
    const std::vector<RegexMatch> matches = citationPattern().allWithinLimit(text);
    // From the last to the first, so that earlier offsets stay valid as the text changes.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const std::optional<std::string> list = match->group(1) ? match->group(1) : match->group(2);
        if (!list) continue;
        const std::vector<std::int64_t> numbers = citedNumbers(*list);
        if (numbers.empty()) continue;
        const std::string& whole = match->text();
        const bool citation =
            whole.find('[') != std::string::npos || Text::lowercase(whole).find("source") != std::string::npos;
        if (!citation) continue;  // a year or an aside in parentheses
        std::string replacement;
        for (const std::int64_t number : numbers) {
            if (quoted.contains(number)) replacement += fmt::format("{}[{}]", replacement.empty() ? " " : "", number);
        }
        result.replace(match->start, match->end - match->start, replacement);
    }
    return result;
}

std::string checkedSummary(std::string_view summary, const Market& /*market*/, const std::vector<Source>& sources,
                           const std::set<std::int64_t>& quoted) {
    std::string pool;
    for (const Source& source : sources) {
        if (!pool.empty()) pool += ' ';
        pool += normalize(source.text);
    }
    std::string result;
    for (const std::string& piece : Text::sentences(summary)) {
        const std::string sentence = Text::trim(piece);
        if (sentence.empty()) continue;
        const std::vector<std::string> figures = percentages(sentence);
        if (!figures.empty() && marketTalk().searchWithinLimit(sentence)) {
            const bool allSourced = std::all_of(figures.begin(), figures.end(), [&](const std::string& figure) {
                return containsWords(pool, normalize(figure));
            });
            if (!allSourced) continue;  // the market's own odds told as if they were news
        }
        if (!result.empty()) result += ' ';
        result += citations(sentence, quoted);
    }
    return result;
}

AIJudgement verify(const AIJudgement& judgement, const std::vector<Source>& sources,
                   const std::optional<Market>& market, const std::optional<MarketFacts>& facts) {
    const SourceIndex index(sources);
    const std::int64_t reference = judgement.stanceReference();
    const auto citesRules = [&](const Claim& claim) {
        const Source* source = index.find(claim.sourceID);
        return source && source->kind == Source::Kind::rules;
    };

    std::vector<Claim> claims;
    std::size_t supportedClaims = 0;
    for (const Claim& claim : judgement.claims) {
        if (!supported(claim, index)) continue;
        ++supportedClaims;
        if (!citesRules(claim)) claims.push_back(claim);  // claims come from the news, not the rules
    }
    std::vector<Claim> notes;
    for (const Claim& note : judgement.rulesNotes) {
        if (supported(note, index) && citesRules(note)) notes.push_back(note);
    }
    std::set<std::string> noteQuotes;
    for (const Claim& note : notes) noteQuotes.insert(normalize(note.quote));
    std::erase_if(claims, [&](const Claim& claim) { return noteQuotes.contains(normalize(claim.quote)); });

    AIJudgement result = judgement;
    result.stanceOutcome = reference;
    result.droppedClaims = static_cast<std::int64_t>((judgement.claims.size() - supportedClaims) +
                                                     (judgement.rulesNotes.size() - notes.size()));

    const std::optional<SpotPrice> spot = facts ? facts->spot : std::nullopt;
    std::int64_t context = 0;
    for (Claim& claim : claims) {
        const Source& source = *index.find(claim.sourceID);
        if (claim.stance != Stance::neutral && market &&
            EvidenceFilter::notEvidence(source.text, claim.quote, *market, spot)) {
            claim.text.clear();
            claim.stance = Stance::neutral;
            ++context;
            continue;
        }
        if (!claim.text.empty() && EvidenceFilter::paraphraseAddsFacts(claim.text, claim.quote, source.title)) {
            claim.text.clear();
        }
    }
    if (context > 0) result.contextOnly = context;

    if (judgement.leanStrength != AIJudgement::Strength::none) {
        std::size_t forLean = 0, against = 0;
        for (const Claim& claim : claims) {
            const std::optional<std::int64_t> outcome = favoured(claim, reference, market);
            if (!outcome) continue;
            if (*outcome == judgement.leanOutcome) ++forLean;
            else ++against;
        }
        if (forLean == 0 || forLean < against) {
            result.leanOutcome = 0;
            result.leanStrength = AIJudgement::Strength::none;
        }
    }

    if (judgement.rulesRisk != AIJudgement::Level::low && notes.empty()) result.rulesRisk = AIJudgement::Level::low;

    if (market) {
        std::set<std::int64_t> quoted;
        for (const Claim& claim : claims) quoted.insert(claim.sourceID);
        result.summary = checkedSummary(judgement.summary, *market, sources, quoted);
    }
    result.claims = std::move(claims);
    result.rulesNotes = std::move(notes);
    return result;
}

}  // namespace ondrika::ClaimVerifier
