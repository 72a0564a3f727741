/*
 * Works out which subject a market belongs to and converts topics to and from their display names.
 * subject() tries the market's category first and falls back on keywords in the question and event
 * title. Both word tables are built once, on first use, and are only read afterwards. words()
 * normalises the keywords and the searched text alike, which lets a plain substring search match
 * whole words.
 */
#include "core/discovery/explore_topic.h"

#include <map>
#include <utility>
#include <vector>

#include "core/util/json_records.h"
#include "core/util/text.h"

namespace ondrika::ExploreTopicInfo {

namespace {

// Keys must be lowercase, since fromCategory() lowercases each piece before looking it up.
const std::map<std::string, ExploreTopic, std::less<>>& categories() {
    static const auto table = [] {
        std::map<std::string, ExploreTopic, std::less<>> result;
        const std::pair<ExploreTopic, std::vector<const char*>> rows[] = {
            {ExploreTopic::sports,
             {"sports", "esports", "soccer", "football", "basketball", "nba", "nfl", "nhl", "mlb", "tennis", "cricket",
              "hockey", "baseball", "mma", "ufc", "golf", "f1", "formula 1", "boxing", "ncaa"}},
            {ExploreTopic::crypto, {"crypto", "bitcoin", "ethereum", "solana", "crypto prices"}},
            {ExploreTopic::economy,
             {"economy", "economics", "financials", "finance", "fed", "fed rates", "commodities", "business", "stocks",
              "macro indicators", "inflation", "economic policy", "tariffs"}},
            {ExploreTopic::politics, {"politics", "elections", "us politics", "us election", "congress"}},
            {ExploreTopic::world,
             {"world", "geopolitics", "middle east", "ukraine", "israel", "china", "world elections",
              "global elections"}},
            {ExploreTopic::culture,
             {"culture", "pop culture", "entertainment", "movies", "music", "awards", "oscars", "tv", "celebrities"}},
        };
        for (const auto& [topic, words] : rows) {
            // emplace() keeps an existing entry, so a word listed under two topics would stay with
            // the earlier row.
            for (const char* word : words) result.emplace(word, topic);
        }
        return result;
    }();
    return table;
}

// Keyword lists in the order they are tried, each keyword already padded by words().
const std::vector<std::pair<ExploreTopic, std::vector<std::string>>>& keywords() {
    // Row order is precedence: a question with both "vs" and "bitcoin" is sports, because that row
    // is tried first.
    static const auto table = [] {
        const std::pair<ExploreTopic, std::vector<const char*>> rows[] = {
            {ExploreTopic::sports,
             {"vs", "counter-strike", "valorant", "dota", "league of legends", "ufc", "nfl", "nba", "mlb", "nhl",
              "ncaa", "premier league", "champions league", "europa league", "fifa", "world cup", "super bowl",
              "grand prix", "f1", "tennis", "atp", "wta", "fight night", "afc", "nfc", "match winner", "o/u",
              "touchdown", "playoffs"}},
            {ExploreTopic::crypto,
             {"bitcoin", "btc", "ethereum", "eth", "solana", "xrp", "dogecoin", "crypto", "microstrategy", "coinbase",
              "memecoin"}},
            {ExploreTopic::economy,
             {"fed", "federal funds", "interest rate", "interest rates", "bps", "inflation", "cpi", "gdp", "recession",
              "unemployment", "jobs report", "s&p", "s&p 500", "nasdaq", "dow", "treasury", "tariff", "tariffs",
              "rate cut", "rate hike", "ornn", "price of gold", "gold", "oil", "gas prices"}},
            {ExploreTopic::world,
             {"war", "ceasefire", "invade", "invasion", "iran", "israel", "russia", "ukraine", "china", "taiwan",
              "nato", "gaza", "north korea", "military", "strike on", "regime", "un"}},
            {ExploreTopic::politics,
             {"election", "president", "presidential", "senate", "house", "governor", "mayor", "prime minister",
              "parliament", "democrat", "democrats", "republican", "republicans", "vote", "primary", "nominee",
              "cabinet", "impeach", "impeached", "approval"}},
            {ExploreTopic::culture,
             {"oscar", "oscars", "best picture", "grammy", "grammys", "emmy", "album", "movie", "box office",
              "spotify", "time person of the year", "netflix", "youtube", "tweet", "tweets", "award", "awards",
              "rotten tomatoes"}},
        };
        std::vector<std::pair<ExploreTopic, std::vector<std::string>>> result;
        for (const auto& [topic, list] : rows) {
            std::vector<std::string> padded;
            // The padding turns "fed" into " fed ", which is not found inside " federal ". Without
            // it, short keywords such as "un" or "eth" would match in the middle of other words.
            for (const char* keyword : list) padded.push_back(words(keyword));
            result.emplace_back(topic, std::move(padded));
        }
        return result;
    }();
    return table;
}

// The four signs hold terms like "s&p", "o/u" and "counter-strike" together as one word. The price
// is that " bitcoin-backed " does not contain " bitcoin ".
bool keptInWord(char32_t c) {
    return Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c) || c == U'&' || c == U'/' || c == U'$' ||
           c == U'-';
}

}  // namespace

// fromRaw() compares against these same strings, so renaming one also changes which text it
// recognises.
const char* rawValue(ExploreTopic topic) {
    switch (topic) {
        case ExploreTopic::trending: return "Trending";
        case ExploreTopic::endingSoon: return "Ending soon";
        case ExploreTopic::movers: return "Big movers";
        case ExploreTopic::politics: return "Politics";
        case ExploreTopic::sports: return "Sports";
        case ExploreTopic::crypto: return "Crypto";
        case ExploreTopic::economy: return "Economy";
        case ExploreTopic::world: return "World";
        case ExploreTopic::culture: return "Culture";
    }
    // Reached only by a value that none of the cases names.
    return "Trending";
}

std::optional<ExploreTopic> fromRaw(std::string_view text) {
    return json::caseOf(text, allCases, [](ExploreTopic topic) { return rawValue(topic); });
}

// Works by exclusion: a topic added to the enum counts as a subject, and Explore then filters
// items by it, unless it is excluded here.
bool isSubject(ExploreTopic topic) {
    return topic != ExploreTopic::trending && topic != ExploreTopic::endingSoon && topic != ExploreTopic::movers;
}

// Takes the first comma-separated piece that the table knows. For "Featured, NBA" the first piece
// is not found and the second gives sports. Blank pieces are skipped, and none is returned when no
// piece matches.
std::optional<ExploreTopic> fromCategory(const std::optional<std::string>& category) {
    if (!category || category->empty()) return std::nullopt;
    std::string_view rest = *category;
    while (true) {
        const std::size_t comma = rest.find(',');
        // With no comma left, the npos length makes substr() take the whole rest, so the last
        // piece is still tried before the loop ends.
        const std::string_view piece = rest.substr(0, comma);
        const std::string_view trimmed = Text::trimSpacesAndTabs(piece);
        if (!trimmed.empty()) {
            const auto found = categories().find(Text::lowercase(trimmed));
            if (found != categories().end()) return found->second;
        }
        if (comma == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(comma + 1);
    }
}

// Lowercases the text, turns each run of other characters into one space and puts a space at both
// ends: "Fed: rate cut?" becomes " fed rate cut ". An apostrophe splits too, so "China's" still
// matches "china". Text with nothing to keep gives just two spaces.
std::string words(std::string_view text) {
    std::string result = " ";
    bool pendingSpace = false;
    Text::forEachCodePoint(Text::lowercase(text), [&](const Text::CodePoint& point) {
        if (!point.valid || !keptInWord(point.value)) {
            // Only noted here and written before the next kept character, so a run gives one space
            // and a trailing run gives none. The size test ignores separators ahead of the first
            // word, as the result already opens with a space.
            pendingSpace = result.size() > 1;
            return;
        }
        if (pendingSpace) result += ' ';
        pendingSpace = false;
        Text::appendUTF8(result, point.value);
    });
    result += ' ';
    return result;
}

std::optional<ExploreTopic> subject(const Market& market) {
    if (const auto topic = fromCategory(market.category)) return topic;
    // The space in between keeps the last word of the question apart from the first word of the
    // title.
    const std::string haystack = words(market.question + " " + market.eventTitle.value_or(""));
    for (const auto& [topic, list] : keywords()) {
        for (const auto& needle : list) {
            // The needle carries its own spaces, so multi-word keywords match only as consecutive
            // whole words. The order of the lists decides, not the position in the text.
            if (haystack.find(needle) != std::string::npos) return topic;
        }
    }
    return std::nullopt;
}

}  // namespace ondrika::ExploreTopicInfo
