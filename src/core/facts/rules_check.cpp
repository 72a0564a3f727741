#include "core/facts/rules_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/util/json_records.h"
#include "core/util/regex.h"
#include "core/util/text.h"
#include "core/util/zoned_time.h"

namespace ondrika {

const RulesCheck::Row RulesCheck::traps[5] = {
    {R"(announce\w*[^.]{0,160}\bimmediately resolve)",
     "An announcement settles the market before the change actually happens."},
    {R"(regardless of when)", "Timing is ignored: the market can settle before the event takes effect."},
    {R"(for any period of time)", "Even a brief, temporary change counts."},
    {R"((at|in) (its|their) (sole )?discretion)", "The venue can decide the outcome at its discretion."},
    {R"((\bor\b|either)[^.]{0,40}\b(announc\w+|report\w*)[^.]{0,40}\bwhichever (comes|is) first)",
     "Whichever of two events comes first settles it."},
};

const RulesCheck::Row RulesCheck::sources[10] = {
    {R"(\bbinance\b)", "Binance"},
    {R"(\bcoinbase\b)", "Coinbase"},
    {R"(chainlink)", "Chainlink"},
    {R"(federalreserve\.gov|federal reserve'?s official|\bfomc\b)", "the Federal Reserve"},
    {R"(bureau of labor statistics|\bbls\b)", "the Bureau of Labor Statistics"},
    {R"(associated press|\bap\b race call)", "the Associated Press"},
    {R"(official information from (the )?(ufc|nfl|nba|mlb|nhl|fifa|uefa|atp|wta|pga|nascar|f1|formula 1))",
     "the league's official results"},
    {R"((atp|wta) (tour|official))", "the tour's official results"},
    {R"((kalshi|polymarket) (data|website))", "the venue's own data"},
    {R"(official (website|results|announcement|statement) of)", "an official source"},
};

const char* const RulesCheck::officialPattern =
    R"(official (information|results?|website|source|data|announcement|statement|record|count|tally)|resolution source for this market (will be|is) (?!a consensus))";

const char* const RulesCheck::reportingPattern =
    R"((broad |a )?consensus of (credible )?report\w*(?![^.]{0,40}may also be used)|widely reported|is defined as|are defined as)";

namespace {

constexpr const char* kNewYork = "America/New_York";

const char* const kStartPattern =
    R"((?i)\b(scheduled (?:for|to (?:start|begin)(?: on| at)?)|starts? (?:at|on)|start time(?: is| of)?|kick-?off(?: is| at)?|tip-?off(?: is| at)?)\s+(?:[A-Za-z]+day,?\s+)?(January|February|March|April|May|June|July|August|September|October|November|December|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec)\.?\s+(\d{1,2}),?\s+(\d{4}),?\s+(?:at\s+)?(\d{1,2})(?::(\d{2}))?\s*([AaPp])\.?\s*[Mm]\.?\s*(ET|EST|EDT)\b)";

constexpr std::array<const char*, 12> kMonthPrefixes = {"jan", "feb", "mar", "apr", "may", "jun",
                                                        "jul", "aug", "sep", "oct", "nov", "dec"};

// The check's patterns, compiled once for the life of the process.
struct Patterns {
    std::vector<Regex> traps;
    std::vector<Regex> sources;
    Regex official{RulesCheck::officialPattern, Regex::caseInsensitive};
    Regex reporting{RulesCheck::reportingPattern, Regex::caseInsensitive};
};

const Patterns& patterns() {
    static const Patterns compiled = [] {
        Patterns result;
        for (const auto& row : RulesCheck::traps) result.traps.emplace_back(row.pattern, Regex::caseInsensitive);
        for (const auto& row : RulesCheck::sources) result.sources.emplace_back(row.pattern, Regex::caseInsensitive);
        return result;
    }();
    return compiled;
}

// The start pattern carries its own (?i); nullptr when it cannot be built.
const Regex* startPattern() {
    static const std::unique_ptr<Regex> compiled = []() -> std::unique_ptr<Regex> {
        try {
            return std::make_unique<Regex>(kStartPattern);
        } catch (const RegexError&) {
            return nullptr;
        }
    }();
    return compiled.get();
}

// The first match; a search that runs past its time limit counts as none, since the text comes
// from outside and the check must always answer.
std::optional<RegexMatch> firstMatch(const Regex& regex, std::string_view text) {
    try {
        return regex.first(text);
    } catch (const RegexError&) {
        return std::nullopt;
    }
}

// Line feeds become spaces; bytes that are not UTF-8 become U+FFFD so offsets stay consistent.
std::string prepared(const std::string& rules) {
    std::string text = Text::validUTF8(rules);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

bool endsSentence(char c) { return c == '.' || c == '!' || c == '?'; }

std::optional<int> integer(const std::optional<std::string>& group) {
    if (!group || group->empty() || group->size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : *group) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int> monthNumber(const std::string& text) {
    const std::string lower = Text::lowercase(text);
    for (std::size_t i = 0; i < kMonthPrefixes.size(); ++i) {
        if (lower.starts_with(kMonthPrefixes[i])) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

}  // namespace

const char* rawValue(RulesCheck::Verdict verdict) {
    switch (verdict) {
        case RulesCheck::Verdict::clean: return "clean";
        case RulesCheck::Verdict::trap: return "trap";
        case RulesCheck::Verdict::unclear: return "unclear";
    }
    return "unclear";
}

std::optional<RulesCheck::Verdict> rulesVerdictFromRaw(std::string_view text) {
    return json::caseOf(text, RulesCheck::allVerdicts, [](RulesCheck::Verdict v) { return rawValue(v); });
}

std::string RulesCheck::sentence(std::size_t start, std::size_t end, std::string_view text) {
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());
    std::size_t from = start;
    while (from > 0 && !endsSentence(text[from - 1])) --from;
    std::size_t to = end;
    while (to < text.size() && !endsSentence(text[to])) ++to;
    if (to < text.size()) ++to;  // the mark belongs to the sentence
    const std::string_view found = Text::trimSpacesAndTabs(text.substr(from, to - from));
    if (Text::graphemeCount(found) <= 240) return std::string(found);
    return Text::graphemePrefix(found, 237) + "\u2026";
}

RulesCheck RulesCheck::run(const std::optional<std::string>& rules) {
    RulesCheck check;
    const std::string text = prepared(rules.value_or(""));
    if (Text::trimSpacesAndTabs(text).empty()) return check;
    const Patterns& compiled = patterns();

    for (std::size_t row = 0; row < compiled.traps.size(); ++row) {
        const auto match = firstMatch(compiled.traps[row], text);
        if (!match) continue;
        Note note{sentence(match->start, match->end, text), traps[row].text};
        const bool repeated = std::any_of(check.notes.begin(), check.notes.end(),
                                          [&note](const Note& kept) { return kept.quote == note.quote; });
        if (!repeated) check.notes.push_back(std::move(note));
    }

    for (std::size_t row = 0; row < compiled.sources.size(); ++row) {
        if (firstMatch(compiled.sources[row], text)) {
            check.source = sources[row].text;
            break;
        }
    }

    if (!check.notes.empty()) {
        check.verdict = Verdict::trap;
    } else {
        check.verdict = check.source ? Verdict::clean : Verdict::unclear;
    }

    if (!check.source && !firstMatch(compiled.official, text)) {
        if (const auto match = firstMatch(compiled.reporting, text)) {
            check.reportingBased = sentence(match->start, match->end, text);
        }
    }
    return check;
}

std::optional<RulesCheck::Note> RulesCheck::startConflict(const std::optional<std::string>& rules,
                                                          const std::optional<TimePoint>& startsAt,
                                                          std::string_view venue) {
    if (!rules || !startsAt) return std::nullopt;
    const Regex* pattern = startPattern();
    if (!pattern) return std::nullopt;
    const std::string text = prepared(*rules);
    const auto match = firstMatch(*pattern, text);
    if (!match) return std::nullopt;

    const auto monthText = match->group(2);
    const auto day = integer(match->group(3));
    const auto year = integer(match->group(4));
    const auto hour = integer(match->group(5));
    const auto meridiem = match->group(7);
    if (!monthText || !day || !year || !hour || !meridiem) return std::nullopt;
    const int minutes = integer(match->group(6)).value_or(0);
    const auto month = monthNumber(*monthText);
    if (!month || *hour < 1 || *hour > 12) return std::nullopt;
    const bool pm = Text::lowercase(*meridiem) == "p";
    const int hour24 = (*hour == 12 ? 0 : *hour) + (pm ? 12 : 0);

    // ET, EST and EDT all mean New York wall time, whichever the text says.
    const auto stated = ZonedTime::instant(kNewYork, *year, *month, *day, hour24, minutes);
    if (!stated) return std::nullopt;
    const double apart = std::abs(secondsBetween(*stated, *startsAt));
    if (apart <= 7200) return std::nullopt;

    const std::string following = Text::lowercase(Text::graphemePrefix(std::string_view(text).substr(match->end), 80));
    const bool midnight = hour24 == 0 && minutes == 0;
    if (midnight || following.find("as of creation") != std::string::npos) {
        // Only the day is meant: a conflict only when the two fall on different New York days.
        const auto statedDay = ZonedTime::civilDate(*stated, kNewYork);
        const auto listedDay = ZonedTime::civilDate(*startsAt, kNewYork);
        if (!statedDay || !listedDay || *statedDay == *listedDay) return std::nullopt;
    }

    const auto listed = ZonedTime::format(*startsAt, "h:mm a 'ET on' d MMM", "en_GB", kNewYork);
    if (!listed) return std::nullopt;
    return Note{sentence(match->start, match->end, text),
                "The rules give a different start from the one " + std::string(venue) + " lists (" + *listed +
                    "). Check which time the market goes by before you bet."};
}

}  // namespace ondrika
