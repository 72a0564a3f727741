// The text side of the article reader: search terms from a question, and excerpts from pages.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <set>

#include "core/matching/market_matcher.h"
#include "core/news/article_reader.h"
#include "core/news/news_service.h"
#include "core/news/word_sets.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

// The first "<" at or after `from` whose next byte is `next` ("/", or a small letter in either case).
// A run of "<" is passed over byte by byte rather than with one search per "<", so a page of
// nothing but "<" costs what any page of its size does.
std::size_t findTagStart(std::string_view html, std::size_t from, char next) {
    std::size_t at = html.find('<', from);
    while (at != std::string_view::npos && at + 1 < html.size()) {
        if (html[at + 1] == next || (next != '/' && (html[at + 1] | 0x20) == next)) return at;
        ++at;
        if (html[at] != '<') at = html.find('<', at);
    }
    return std::string_view::npos;
}

// The paragraphs of a page in order, as "(?is)<p[^>]*>(.*?)</p>" finds them, each's inside passed
// to `visit` until it returns false. Written as a scan because pages come from outside and may
// hold 3 MB: a tag's end is the first ">" after it, a paragraph's end the first "</p>" after that,
// and once either is missing no later paragraph can end either, so the scan stops. Every byte is
// looked at a bounded number of times, whatever the markup (unclosed paragraphs by the thousand
// make a pattern search quadratic).
template <typename Visit>
void eachParagraph(std::string_view html, Visit visit) {
    const auto isCloser = [&](std::size_t at) {
        return at + 3 < html.size() && (html[at + 2] | 0x20) == 'p' && html[at + 3] == '>';
    };
    std::size_t at = 0;
    while (true) {
        const std::size_t open = findTagStart(html, at, 'p');
        if (open == std::string_view::npos) return;
        const std::size_t tagEnd = html.find('>', open + 2);
        if (tagEnd == std::string_view::npos) return;
        std::size_t close = findTagStart(html, tagEnd + 1, '/');
        while (close != std::string_view::npos && !isCloser(close)) close = findTagStart(html, close + 1, '/');
        if (close == std::string_view::npos) return;
        if (!visit(html.substr(tagEnd + 1, close - tagEnd - 1))) return;
        at = close + 4;
    }
}

const std::set<std::string, std::less<>>& searchStopWords() {
    static const std::set<std::string, std::less<>> words = {
        "Will", "The", "What", "Who", "Which", "How", "Is", "Are", "Does", "Do", "Can", "Next", "January",
        "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
        "December", "Yes", "No"};
    return words;
}

// The named references a page's text may hold. "&amp;" is read first and on its own: the "&" it
// leaves may start another reference ("&amp;quot;" ends as a quotation mark), and none of the
// others leaves anything that could start or end one.
constexpr std::string_view kAmpersand = "&amp;";
constexpr std::pair<std::string_view, std::string_view> kNamedEntities[] = {
    {"quot;", "\""},         {"#39;", "'"},            {"#039;", "'"},           {"rsquo;", "\u2019"},
    {"lsquo;", "\u2018"},    {"ldquo;", "\u201C"},     {"rdquo;", "\u201D"},     {"nbsp;", " "},
    {"mdash;", "\u2014"},    {"ndash;", "\u2013"},     {"hellip;", "\u2026"},
};

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// The character of a numeric reference's digits; nullopt when they do not read as a 32-bit
// number or name no Unicode scalar value.
std::optional<char32_t> referencedCharacter(std::string_view digits, bool hex) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

// The text with its references read, when it holds any "&". Read at each "&" (or at the "&" an
// "&amp;" leaves): a named reference, else "#", an optional small "x", hex digits and ";" give
// their character, or nothing when they name none; anything else stays as it is.
std::string withReferencesRead(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', at)) {
        out.append(text, at, amp - at);
        // What follows the "&", past an "&amp;" whose "&" stands here.
        std::size_t rest = amp + 1;
        if (text.compare(amp, kAmpersand.size(), kAmpersand) == 0) rest = amp + kAmpersand.size();
        at = rest;
        const std::string_view after = text.substr(rest);
        const auto named = std::find_if(std::begin(kNamedEntities), std::end(kNamedEntities),
                                        [&](const auto& entity) { return after.starts_with(entity.first); });
        if (named != std::end(kNamedEntities)) {
            out.append(named->second);
            at = rest + named->first.size();
            continue;
        }
        if (after.starts_with('#')) {
            const bool hex = after.size() > 1 && after[1] == 'x';
            const std::size_t digitsStart = hex ? 2 : 1;
            std::size_t digitsEnd = digitsStart;
            while (digitsEnd < after.size() && isHexDigit(after[digitsEnd])) ++digitsEnd;
            if (digitsEnd > digitsStart && digitsEnd < after.size() && after[digitsEnd] == ';') {
                if (const auto c = referencedCharacter(after.substr(digitsStart, digitsEnd - digitsStart), hex)) {
                    out += Text::utf8(std::u32string_view(&*c, 1));
                }
                at = rest + digitsEnd + 1;
                continue;
            }
        }
        out += '&';
    }
    out.append(text, at);
    return out;
}

// Eight bytes at once: true when every one is printable ASCII other than a space, the bytes that
// white space folding copies as they are.
bool allPlain(const char* bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    const std::uint64_t belowBang = (word - ones * 0x21) & ~word & highs;  // some byte <= ' '
    return ((word & highs) | belowBang) == 0;
}

// Runs of white space (tab, line feed, form feed, carriage return and the Unicode separators) as
// one space, none at either end; bytes that are no UTF-8 become U+FFFD each as the one walk
// through UTF-8 reads them.
std::string withSpacesFolded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;  // white space seen since the last character kept
    const auto keep = [&](std::string_view bytes) {
        if (pendingSpace && !out.empty()) out += ' ';
        pendingSpace = false;
        out.append(bytes);
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end + 8 <= text.size() && allPlain(text.data() + end)) end += 8;
        // Printable ASCII, and single spaces between such bytes (a run of one space is kept as
        // it is, so ordinary prose is copied in one piece).
        const auto plain = [&](std::size_t i) {
            return i < text.size() && static_cast<unsigned char>(text[i]) > ' ' && static_cast<unsigned char>(text[i]) < 0x80;
        };
        while (true) {
            if (plain(end)) ++end;
            else if (end > at && end < text.size() && text[end] == ' ' && plain(end + 1)) end += 2;
            else break;
        }
        if (end > at) {
            keep(text.substr(at, end - at));
            at = end;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r') pendingSpace = true;
            else keep(text.substr(at, 1));
            ++at;
            continue;
        }
        // A run of bytes outside ASCII: ASCII bytes never continue a character, so the walk through
        // the run reads it as it would the whole text.
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
        const std::string_view run = text.substr(at, end - at);
        Text::forEachCodePoint(run, [&](const Text::CodePoint& c) {
            if (!c.valid) keep("\uFFFD");
            else if (Text::isSeparator(c.value)) pendingSpace = true;
            else keep(run.substr(c.start, c.end - c.start));
        });
        at = end;
    }
    return out;
}

std::u32string trimmedPunctuation(std::u32string word) {
    const auto punctuation = [](char32_t c) { return Text::isPunctuation(c); };
    while (!word.empty() && punctuation(word.back())) word.pop_back();
    const auto first = std::find_if_not(word.begin(), word.end(), punctuation);
    return std::u32string(first, word.end());
}

}  // namespace

std::string ArticleReader::searchTerms(std::string_view question) {
    std::vector<std::string> kept;
    std::string text(question);
    std::erase(text, '?');
    std::size_t start = 0;
    while (start <= text.size() && kept.size() < 3) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        const std::u32string points = Text::codePoints(word);
        const bool capitalised = Text::isUppercase(points.front()) && Text::isLetter(points.front());
        const bool numeric = std::any_of(points.begin(), points.end(), [](char32_t c) { return Text::isNumber(c); });
        if (!capitalised || Text::graphemeCount(word) < 2 || searchStopWords().count(word) || numeric ||
            word.find('$') != std::string::npos) {
            continue;
        }
        kept.push_back(Text::utf8(trimmedPunctuation(points)));
    }
    if (kept.empty()) return NewsService::query(question);
    std::string result;
    for (const auto& word : kept) result += (result.empty() ? "" : " ") + word;
    return result;
}

std::string ArticleReader::excerpt(std::string_view html, const std::set<std::string>& keywords,
                                   std::size_t maxChars, const CancelToken& cancel) {
    std::vector<std::string> kept;
    std::size_t total = 0;
    eachParagraph(html, [&](std::string_view inside) {
        cancel.throwIfCancelled();
        std::string text = clean(inside, cancel);
        const std::size_t length = Text::graphemeCount(text);
        if (length < 60) return true;
        if (!keywords.empty() && !WordSets::sharesAny(keywords, MarketMatcher::tokens(text))) return true;
        kept.push_back(std::move(text));
        total += length;
        return total < maxChars;
    });
    std::string joined;
    for (const auto& text : kept) joined += (joined.empty() ? "" : " ") + text;
    if (Text::graphemeCount(joined) > maxChars) return Text::graphemePrefix(joined, maxChars) + "\u2026";
    return joined;
}

// clean() runs once per paragraph of a page, thousands of times on a large one, so its patterns
// are written out as scans that find exactly what the patterns would: "<[^>]+>" (removed), the
// named references, "&#(x?)([0-9a-fA-F]+);" (replaced) and "[\t\n\f\r\p{Z}]+" (one space).
// Each scan copies the spans between the bytes it looks for whole, and only bytes outside ASCII
// are read as characters.
std::string ArticleReader::clean(std::string_view html, const CancelToken& cancel) {
    // Tags: from "<" to the next ">", with at least one character between. The next ">" is looked
    // for once and kept until the scan passes it; once none is left, no later "<" closes either
    // and the rest is text. So any fragment costs one pass, not one pass per "<". A large one
    // looks at the cancel token before it starts and every stride of bytes.
    constexpr std::size_t cancelStride = std::size_t(1) << 16;
    if (html.size() >= cancelStride) cancel.throwIfCancelled();
    std::string text;
    text.reserve(html.size());
    std::size_t nextClose = 0;  // the first ">" after the last "<" looked at, or npos
    for (std::size_t at = 0, checked = 0; at < html.size();) {
        if (at - checked >= cancelStride) {
            cancel.throwIfCancelled();
            checked = at;
        }
        const std::size_t open = html.find('<', at);
        if (open == std::string_view::npos) {
            text.append(html.substr(at));
            break;
        }
        text.append(html.substr(at, open - at));
        at = open;
        if (at + 1 == html.size() || html[at + 1] == '>') {
            text += html[at++];
            continue;
        }
        if (nextClose != std::string_view::npos && nextClose <= at) nextClose = html.find('>', at + 1);
        if (nextClose == std::string_view::npos) {
            text.append(html.substr(at));
            break;
        }
        at = nextClose + 1;
    }

    if (text.find('&') == std::string::npos) return withSpacesFolded(text);
    return withSpacesFolded(withReferencesRead(text));
}

}  // namespace ondrika
