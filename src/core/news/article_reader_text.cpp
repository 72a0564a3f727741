// The text side of the article reader: search terms from a question, and excerpts from pages.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "core/matching/market_matcher.h"
#include "core/news/article_reader.h"
#include "core/news/news_service.h"
#include "core/news/word_sets.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

// The paragraphs of a page in order, as "(?is)<p[^>]*>(.*?)</p>" finds them, each's inside passed
// to `visit` until it returns false. Written as a scan because pages come from outside and may
// hold 3 MB: a tag's end is the first ">" after it, a paragraph's end the first "</p>" after that,
// and once either is missing no later paragraph can end either, so the scan stops. Every byte is
// looked at a bounded number of times, whatever the markup (unclosed paragraphs by the thousand
// make a pattern search quadratic).
template <typename Visit>
void eachParagraph(std::string_view html, Visit visit) {
    const auto isCloser = [&](std::size_t at) {
        return html.compare(at, 2, "</") == 0 && at + 3 < html.size() && (html[at + 2] | 0x20) == 'p' &&
               html[at + 3] == '>';
    };
    std::size_t at = 0;
    while (true) {
        std::size_t open = html.find('<', at);
        while (open != std::string_view::npos && (open + 1 >= html.size() || (html[open + 1] | 0x20) != 'p')) {
            open = html.find('<', open + 1);
        }
        if (open == std::string_view::npos) return;
        const std::size_t tagEnd = html.find('>', open + 2);
        if (tagEnd == std::string_view::npos) return;
        std::size_t close = html.find("</", tagEnd + 1);
        while (close != std::string_view::npos && !isCloser(close)) close = html.find("</", close + 1);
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

// Replaced one after another, in this order: "&amp;quot;" ends as a quotation mark.
constexpr std::pair<std::string_view, std::string_view> kNamedEntities[] = {
    {"&amp;", "&"},          {"&quot;", "\""},         {"&#39;", "'"},           {"&#039;", "'"},
    {"&rsquo;", "\u2019"},   {"&lsquo;", "\u2018"},    {"&ldquo;", "\u201C"},    {"&rdquo;", "\u201D"},
    {"&nbsp;", " "},         {"&mdash;", "\u2014"},    {"&ndash;", "\u2013"},    {"&hellip;", "\u2026"},
};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + from.size())) {
        out.append(text, copied, at - copied);
        out.append(to);
        copied = at + from.size();
    }
    if (copied == 0) return;
    out.append(text, copied);
    text = std::move(out);
}

// The character of a numeric reference's digits; nullopt when they do not read as a 32-bit
// number or name no Unicode scalar value.
std::optional<char32_t> referencedCharacter(const std::string& digits, bool hex) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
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

// clean() runs once per paragraph of a page, thousands of times on a large one, so its three
// patterns are written out as scans that find exactly what the patterns would:
//   "<[^>]+>" (removed), "&#(x?)([0-9a-fA-F]+);" (replaced) and "\s+" (one space).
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

    for (const auto& [entity, replacement] : kNamedEntities) replaceAll(text, entity, replacement);

    // Numeric references: "&#", an optional small "x", hex digits, ";".
    std::string decoded;
    decoded.reserve(text.size());
    const auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 2, "&#") == 0) {
            const bool hex = at + 2 < text.size() && text[at + 2] == 'x';
            const std::size_t digitsStart = at + 2 + (hex ? 1 : 0);
            std::size_t digitsEnd = digitsStart;
            while (digitsEnd < text.size() && hexDigit(text[digitsEnd])) ++digitsEnd;
            if (digitsEnd > digitsStart && digitsEnd < text.size() && text[digitsEnd] == ';') {
                if (const auto c = referencedCharacter(text.substr(digitsStart, digitsEnd - digitsStart), hex)) {
                    decoded += Text::utf8(std::u32string(1, *c));
                }
                at = digitsEnd + 1;
                continue;
            }
        }
        decoded += text[at++];
    }

    // White space: tab, line feed, form feed, carriage return and the Unicode separators.
    std::u32string spaced;
    bool inSpace = false;
    for (const char32_t c : Text::codePoints(decoded)) {
        const bool space = c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || Text::isSeparator(c);
        if (space && inSpace) continue;
        spaced.push_back(space ? U' ' : c);
        inSpace = space;
    }
    const auto first = spaced.find_first_not_of(U' ');
    if (first == std::u32string::npos) return {};
    return Text::utf8(std::u32string_view(spaced).substr(first, spaced.find_last_not_of(U' ') - first + 1));
}

}  // namespace ondrika
