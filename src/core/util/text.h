#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/utf8.h>

namespace ondrika::Text {

// One step of a walk through UTF-8 text: a code point and its byte offsets. An ill-formed stretch
// (the maximal subpart that Unicode recommends replacing as one) comes as U+FFFD, not valid.
struct CodePoint {
    char32_t value;
    std::size_t start;
    std::size_t end;
    bool valid;
};

// The one walk through UTF-8 text, on ICU's U8_NEXT: `visit(CodePoint)` for each code point in order.
template <class Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t offset = 0;
    while (offset < length) {
        const std::size_t start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        visit(CodePoint{c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), start, offset, c >= 0});
    }
}

// Case, diacritic and width folding without a locale, then lower case:
// "Café" -> "cafe", "ＡＢＣ" -> "abc", "Straße" -> "strasse".
std::string fold(std::string_view text);

// Lower and upper case without a locale (root rules).
std::string lowercase(std::string_view text);
std::string uppercase(std::string_view text);

// Number of user-perceived characters (grapheme clusters).
std::size_t graphemeCount(std::string_view text);
// The first `count` grapheme clusters; the whole text when it has no more.
std::string graphemePrefix(std::string_view text, std::size_t count);

// The sentences of the text by the Unicode sentence rules (UAX 29, root locale), in order, each
// as it stands (its trailing spaces and line breaks included), so that joined they give the text
// back. An empty text has none.
std::vector<std::string> sentences(std::string_view text);

// The bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string validUTF8(std::string_view bytes);

// Trims Unicode white space (and line breaks) at both ends.
std::string trim(std::string_view text);

// The pieces of the text between occurrences of `separator`, empty pieces dropped:
// split("a  b", ' ') -> {"a", "b"}.
std::vector<std::string> split(std::string_view text, char separator);

// The items as a list in running text: "a", "a and b", "a, b and c"; "" for none.
template <class Items>
std::string listed(const Items& items) {
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) text += index + 1 == items.size() ? " and " : ", ";
        text += items[index];
    }
    return text;
}

// Trims only spaces and tabs at both ends: the tab and every Unicode space separator (the space,
// no-break and ideographic spaces ...); line breaks stay.
std::string_view trimSpacesAndTabs(std::string_view text);

// The code points of UTF-8 text; each invalid sequence reads as one U+FFFD.
std::u32string codePoints(std::string_view text);
// UTF-8 of code points; a surrogate or a value past U+10FFFF is written as U+FFFD.
std::string utf8(std::u32string_view codePoints);
void appendUTF8(std::string& target, char32_t codePoint);

// Unicode tests on one code point.
bool isLetter(char32_t codePoint);        // the Alphabetic property
bool isNumber(char32_t codePoint);        // general category N
bool isMark(char32_t codePoint);          // general category M
bool isLetterOrMark(char32_t codePoint);  // general category L or M
bool isUppercase(char32_t codePoint);     // the Uppercase property
bool isLowercase(char32_t codePoint);     // the Lowercase property
bool isPunctuation(char32_t codePoint);   // general category P
bool isWhiteSpace(char32_t codePoint);    // the White_Space property
bool isSeparator(char32_t codePoint);     // general category Z (spaces, line and paragraph separators)

}  // namespace ondrika::Text
