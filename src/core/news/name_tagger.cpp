#include "core/news/name_tagger.h"

#include <algorithm>

#include "core/util/text.h"

namespace ondrika::NameTagger {
namespace {

using WordSet = std::set<std::string, std::less<>>;

// Capitalised at the start of a clause or in headline style, but never part of a name.
const WordSet& stopWords() {
    static const WordSet words = {
        "a", "about", "after", "against", "all", "amid", "an", "and", "are", "as", "at", "be", "been", "before",
        "big", "breaking", "but", "by", "can", "could", "did", "do", "does", "exclusive", "first", "for", "from",
        "had", "has", "have", "he", "her", "here", "his", "how", "i", "if", "in", "inside", "into", "is", "it",
        "its", "just", "last", "live", "may", "might", "more", "most", "my", "new", "no", "not", "of", "on",
        "opinion", "or", "our", "over", "report", "reports", "said", "say", "says", "she", "should", "so",
        "that", "the", "their", "there", "these", "they", "this", "those", "to", "top", "under", "update",
        "updates", "was", "watch", "we", "were", "what", "when", "where", "which", "who", "why", "will", "with",
        "would", "yes", "you", "your",
        // calendar words
        "january", "february", "march", "april", "june", "july", "august", "september", "october", "november",
        "december", "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec",
        "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday", "today", "tonight",
        "tomorrow", "yesterday", "week", "weekend",
        // titles in front of a name
        "ambassador", "candidate", "ceo", "chair", "chairman", "chairwoman", "chancellor", "coach", "dr",
        "envoy", "gen", "general", "gov", "governor", "judge", "justice", "king", "leader", "lt", "mayor",
        "minister", "mr", "mrs", "ms", "nominee", "pope", "premier", "president", "prime", "prince", "princess",
        "queen", "rep", "representative", "secretary", "sen", "senator", "sgt", "speaker", "star", "vice",
        // places, peoples and parties that head the news
        "africa", "america", "american", "americans", "arab", "arabia", "argentina", "asia", "australia",
        "australian", "austria", "beijing", "belgium", "berlin", "brazil", "brazilian", "britain", "british",
        "brussels", "california", "canada", "canadian", "capitol", "china", "chinese", "colombia", "cuba",
        "democrat", "democratic", "democrats", "denmark", "downing", "dubai", "egypt", "emirates", "england",
        "english", "europe", "european", "florida", "france", "french", "gaza", "german", "germany", "greece",
        "hollywood", "hungary", "india", "indian", "iran", "iranian", "iraq", "ireland", "israel", "israeli",
        "israelis", "italian", "italy", "japan", "japanese", "jerusalem", "korea", "korean", "kremlin", "kyiv",
        "labour", "lebanon", "london", "mexican", "mexico", "moscow", "netherlands", "norway", "ohio",
        "pakistan", "palestinian", "palestinians", "paris", "pentagon", "poland", "republican", "republicans",
        "russia", "russian", "russians", "saudi", "spain", "spanish", "sweden", "switzerland", "syria",
        "syrian", "taiwan", "tehran", "texas", "tokyo", "tories", "tory", "turkey", "turkish", "ukraine",
        "ukrainian", "ukrainians", "venezuela", "vietnam", "wall", "washington", "westminster", "yemen",
        // events and things
        "ai", "bitcoin", "bowl", "christmas", "covid", "crypto", "cup", "dow", "easter", "ethereum", "finals",
        "nasdaq", "olympics", "open", "oscars", "playoffs", "series", "thanksgiving",
    };
    return words;
}

// Words that make a run of capitalised words an organisation or a place, not a person.
const WordSet& organisationWords() {
    static const WordSet words = {
        "administration", "agency", "airlines", "airport", "army", "assembly", "association", "bank", "banks",
        "board", "capital", "center", "centre", "church", "city", "club", "co", "college", "commission",
        "committee", "company", "congress", "corp", "corporation", "council", "county", "court", "department",
        "energy", "exchange", "fc", "fed", "federal", "federation", "foundation", "fund", "government", "group",
        "holdings", "hospital", "house", "inc", "institute", "international", "journal", "kingdom", "labs",
        "league", "llc", "ltd", "markets", "media", "ministry", "motors", "national", "navy", "network", "news",
        "office", "parliament", "partners", "party", "pharma", "police", "post", "republic", "reserve",
        "school", "securities", "senate", "stadium", "state", "states", "street", "team", "tech",
        "technologies", "times", "trust", "union", "united", "university",
    };
    return words;
}

// A single capitalised word right after these is a place: "talks in Doha", "Bank of Zorvia".
const WordSet& placePrepositions() {
    static const WordSet words = {"in", "at", "from", "near", "of"};
    return words;
}

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

// Characters in a separator that end a clause: the next word is capitalised anyway.
bool endsClause(char32_t c) {
    return c == U'|' || c == U';' || c == U'?' || c == U'!' || c == U'.' || c == U'"' ||
           c == U'\u201C' || c == U'\u201D' || c == U'\u2018' || c == U'\u2014' || c == U'\u2013';
}

struct Word {
    std::u32string points;
    std::string text;
    std::string key;           // folded, without a possessive ending
    bool clauseStart = false;  // first word of the text or of a clause
    bool joinsPrevious = false;  // only spaces stand between it and the word before
    bool possessive = false;
};

// A word of capital letters each followed by a full stop: "J.", "J.D.", "U.S.".
bool isInitials(const std::u32string& points) {
    if (points.size() < 2 || points.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < points.size(); i += 2) {
        if (!Text::isUppercase(points[i]) || points[i + 1] != U'.') return false;
    }
    return true;
}

std::vector<Word> splitWords(std::string_view text) {
    std::vector<Word> words;
    const std::u32string points = Text::codePoints(text);
    std::u32string separator = U" ";  // the text's start counts as the start of a clause
    std::size_t i = 0;
    const auto wordCharacter = [&](std::size_t at) {
        const char32_t c = points[at];
        if (Text::isLetterOrMark(c) || Text::isNumber(c) || isApostrophe(c)) return true;
        // A hyphen inside a word ("Jae-myung"), a full stop after an initial ("J.D.").
        const bool between = at > 0 && at + 1 < points.size() && Text::isLetterOrMark(points[at - 1]);
        if (c == U'-') return between && Text::isLetterOrMark(points[at + 1]);
        return c == U'.' && at > 0 && Text::isUppercase(points[at - 1]) &&
               (at < 2 || !Text::isLetterOrMark(points[at - 2]) || points[at - 2] == U'.');
    };
    while (i < points.size()) {
        if (!wordCharacter(i)) {
            separator.push_back(points[i++]);
            continue;
        }
        std::u32string word;
        while (i < points.size() && wordCharacter(i)) word.push_back(points[i++]);
        while (!word.empty() && (isApostrophe(word.back()) || word.back() == U'-')) word.pop_back();
        while (!word.empty() && (isApostrophe(word.front()) || word.front() == U'-')) word.erase(word.begin());
        if (word.empty()) continue;

        Word entry;
        entry.joinsPrevious = !words.empty() && std::all_of(separator.begin(), separator.end(), Text::isWhiteSpace);
        entry.clauseStart = words.empty() || std::any_of(separator.begin(), separator.end(), endsClause) ||
                            separator.find(U" - ") != std::u32string::npos;
        std::u32string base = word;
        if (base.size() > 2 && isApostrophe(base[base.size() - 2]) && (base.back() == U's' || base.back() == U'S')) {
            base.resize(base.size() - 2);
            entry.possessive = true;
        }
        entry.key = Text::fold(Text::utf8(base));
        entry.text = Text::utf8(word);
        entry.points = std::move(word);
        words.push_back(std::move(entry));
        separator.clear();
    }
    return words;
}

bool capitalised(const std::u32string& points) {
    return !points.empty() && Text::isUppercase(points.front()) &&
           std::any_of(points.begin(), points.end(), [](char32_t c) { return Text::isLowercase(c); });
}

// Headline style capitalises every word of four or more letters; then capitals say nothing.
bool titleCase(const std::vector<Word>& words) {
    std::size_t longWords = 0;
    for (const auto& word : words) {
        const auto letters = std::count_if(word.points.begin(), word.points.end(), Text::isLetterOrMark);
        if (letters < 4) continue;
        ++longWords;
        if (!Text::isUppercase(word.points.front())) return false;
    }
    return longWords >= 3;
}

}  // namespace

std::vector<std::string> personNames(std::string_view text, const std::set<std::string, std::less<>>& notNames) {
    const std::vector<Word> words = splitWords(text);
    std::vector<std::string> names;
    if (titleCase(words)) return names;

    const auto member = [&](const Word& word) {
        if (isInitials(word.points)) return true;
        return capitalised(word.points) && !stopWords().count(word.key) && !notNames.count(word.key);
    };
    std::size_t i = 0;
    while (i < words.size()) {
        if (!member(words[i])) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < words.size() && !words[end - 1].possessive && words[end].joinsPrevious && member(words[end])) {
            ++end;
        }
        const std::size_t length = end - i;
        const auto first = words.begin() + static_cast<std::ptrdiff_t>(i);
        const auto last = words.begin() + static_cast<std::ptrdiff_t>(end);
        const bool allInitials = std::all_of(first, last, [](const Word& w) { return isInitials(w.points); });
        const bool organisation = std::any_of(first, last, [](const Word& w) { return organisationWords().count(w.key) > 0; });
        const bool place = length == 1 && i > 0 && placePrepositions().count(words[i - 1].key) > 0;
        const bool starting = words[i].clauseStart && length < 2;
        if (!allInitials && !organisation && !place && !starting && length <= 3) {
            std::string name;
            for (auto word = first; word != last; ++word) name += (name.empty() ? "" : " ") + word->text;
            names.push_back(std::move(name));
        }
        i = end;
    }
    return names;
}

}  // namespace ondrika::NameTagger
