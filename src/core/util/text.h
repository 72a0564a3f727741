#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ondrika::Text {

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

// Trims only spaces and tabs at both ends (line breaks stay).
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
