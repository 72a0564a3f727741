#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// The bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string validUTF8(std::string_view bytes);

// Trims Unicode white space (and line breaks) at both ends.
std::string trim(std::string_view text);

// Trims only spaces and tabs at both ends (line breaks stay).
std::string_view trimSpacesAndTabs(std::string_view text);

// Unicode letter and number tests on one code point.
bool isLetter(char32_t codePoint);
bool isNumber(char32_t codePoint);

}  // namespace ondrika::Text
