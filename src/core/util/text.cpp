#include "core/util/text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

namespace ondrika::Text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kReplacementUTF8[] = "\xEF\xBF\xBD";

bool isASCII(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads UTF-8 into `target`, reusing its buffer; invalid sequences become U+FFFD.
void readUTF16(std::string_view text, icu::UnicodeString& target) {
    if (text.size() >= static_cast<std::size_t>(INT32_MAX)) throw std::length_error("Text too long");
    const auto capacity = static_cast<int32_t>(text.size()) + 1;  // UTF-16 never needs more units than UTF-8 bytes
    char16_t* buffer = target.getBuffer(capacity);
    if (!buffer) throw std::bad_alloc();
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(buffer, target.getCapacity(), &length, text.data(), static_cast<int32_t>(text.size()),
                         kReplacement, nullptr, &status);
    target.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_FAILURE(status)) throw std::runtime_error("Text conversion failed");
}

const icu::Normalizer2& normalizer(bool compose) {
    static const icu::Normalizer2* const nfkd = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFKDInstance(status);
        if (U_FAILURE(status) || !instance) throw std::runtime_error("Unicode normalisation data is missing");
        return instance;
    }();
    static const icu::Normalizer2* const nfc = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status) || !instance) throw std::runtime_error("Unicode normalisation data is missing");
        return instance;
    }();
    return compose ? *nfc : *nfkd;
}

// Brings `text` into the form of `form`, using `scratch` only when it is not already there.
void normalizeInPlace(const icu::Normalizer2& form, icu::UnicodeString& text, icu::UnicodeString& scratch) {
    UErrorCode status = U_ZERO_ERROR;
    if (form.quickCheck(text, status) == UNORM_YES && U_SUCCESS(status)) return;
    status = U_ZERO_ERROR;
    form.normalize(text, scratch, status);
    if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation failed");
    text.swap(scratch);
}

void dropNonspacingMarks(icu::UnicodeString& text) {
    const int32_t length = text.length();
    char16_t* buffer = text.getBuffer(length);
    if (!buffer) throw std::bad_alloc();
    int32_t read = 0, written = 0;
    while (read < length) {
        const int32_t start = read;
        UChar32 c;
        U16_NEXT(buffer, read, length, c);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        for (int32_t i = start; i < read; ++i) buffer[written++] = buffer[i];
    }
    text.releaseBuffer(written);
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

enum class BreakKind { character, sentence };

icu::BreakIterator& breakIterator(BreakKind kind) {
    // Making a break iterator loads rules; each thread keeps its own, since one is not shareable.
    const auto make = [](BreakKind which) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            which == BreakKind::character ? icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status)
                                          : icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made) throw std::runtime_error("Unicode break rules are missing");
        return made;
    };
    thread_local const std::unique_ptr<icu::BreakIterator> characters = make(BreakKind::character);
    thread_local const std::unique_ptr<icu::BreakIterator> sentences = make(BreakKind::sentence);
    return kind == BreakKind::character ? *characters : *sentences;
}

// Calls `boundary(offset)` for every boundary of `kind` after the start, in byte offsets, until
// it returns false.
template <class Boundary>
void forEachBreak(BreakKind kind, std::string_view text, Boundary boundary) {
    if (text.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    UText local = UTEXT_INITIALIZER;
    UText* utext = utext_openUTF8(&local, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) throw std::runtime_error("Text conversion failed");
    icu::BreakIterator& breaks = breakIterator(kind);
    breaks.setText(utext, status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        throw std::runtime_error("Text conversion failed");
    }
    for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; end = breaks.next()) {
        if (!boundary(static_cast<std::size_t>(end))) break;
    }
    // Leave the shared iterator pointing at nothing that is about to go away.
    breaks.setText(icu::UnicodeString());
    utext_close(utext);
}

}  // namespace

std::string fold(std::string_view text) {
    if (isASCII(text)) {
        std::string result(text);
        for (char& c : result) c = asciiLower(c);
        return result;
    }
    // Compatibility decomposition splits width variants and ligatures and detaches accents;
    // folding removes case (ß becomes ss); the accents are then dropped and what is left is
    // composed again (Hangul syllables, for one, must come back together).
    thread_local icu::UnicodeString working;
    thread_local icu::UnicodeString scratch;
    readUTF16(text, working);
    normalizeInPlace(normalizer(false), working, scratch);
    working.foldCase(U_FOLD_CASE_DEFAULT);
    normalizeInPlace(normalizer(false), working, scratch);
    dropNonspacingMarks(working);
    normalizeInPlace(normalizer(true), working, scratch);
    return toUTF8(working);
}

namespace {

std::string changeCase(std::string_view text, bool upper) {
    if (isASCII(text)) {
        std::string result(text);
        for (char& c : result) c = upper ? asciiUpper(c) : asciiLower(c);
        return result;
    }
    icu::UnicodeString working;
    readUTF16(text, working);
    if (upper) working.toUpper(icu::Locale::getRoot());
    else working.toLower(icu::Locale::getRoot());
    return toUTF8(working);
}

}  // namespace

std::string lowercase(std::string_view text) { return changeCase(text, false); }

std::string uppercase(std::string_view text) { return changeCase(text, true); }

std::size_t graphemeCount(std::string_view text) {
    if (isASCII(text)) {
        // In ASCII only CR LF forms a cluster of two.
        std::size_t count = text.size();
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i - 1] == '\r' && text[i] == '\n') --count;
        }
        return count;
    }
    std::size_t count = 0;
    forEachBreak(BreakKind::character, text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    if (isASCII(text)) {
        // In ASCII only CR LF forms a cluster of two.
        std::size_t cut = 0;
        for (std::size_t seen = 0; seen < count && cut < text.size(); ++seen) {
            cut += (text[cut] == '\r' && cut + 1 < text.size() && text[cut + 1] == '\n') ? 2 : 1;
        }
        return std::string(text.substr(0, cut));
    }
    std::size_t cut = text.size();
    std::size_t seen = 0;
    forEachBreak(BreakKind::character, text, [&](std::size_t end) {
        if (++seen < count) return true;
        cut = end;
        return false;
    });
    return std::string(text.substr(0, cut));
}

std::vector<std::string> sentences(std::string_view text) {
    std::vector<std::string> result;
    // ICU reads the bytes in place and reports boundaries as byte offsets; invalid bytes are read
    // as U+FFFD first so that every offset falls between whole characters of the result.
    const std::string valid = validUTF8(text);
    std::size_t start = 0;
    forEachBreak(BreakKind::sentence, valid, [&](std::size_t end) {
        if (end > start && end <= valid.size()) result.push_back(valid.substr(start, end - start));
        start = end;
        return true;
    });
    return result;
}

std::string validUTF8(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size());
    forEachCodePoint(bytes, [&](const CodePoint& c) {
        if (c.valid) result.append(bytes.substr(c.start, c.end - c.start));
        else result.append(kReplacementUTF8);
    });
    return result;
}

namespace {

// `text` without the code points at either end for which `blank` holds (never an ill-formed one).
template <class Blank>
std::string_view trimmed(std::string_view text, Blank blank) {
    std::size_t start = text.size();
    std::size_t end = 0;
    forEachCodePoint(text, [&](const CodePoint& c) {
        if (c.valid && blank(static_cast<UChar32>(c.value))) return;
        if (start == text.size()) start = c.start;
        end = c.end;
    });
    if (start >= end) return {};
    return text.substr(start, end - start);
}

}  // namespace

std::string trim(std::string_view text) {
    return std::string(trimmed(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; }));
}

std::u32string codePoints(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    forEachCodePoint(text, [&](const CodePoint& c) { result.push_back(c.value); });
    return result;
}

void appendUTF8(std::string& target, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
    target.append(buffer, static_cast<std::size_t>(length));
}

std::string utf8(std::u32string_view codePoints) {
    std::string result;
    result.reserve(codePoints.size());
    for (const char32_t c : codePoints) appendUTF8(result, c);
    return result;
}

bool isLetter(char32_t codePoint) { return u_isalpha(static_cast<UChar32>(codePoint)); }

bool isLetterOrMark(char32_t codePoint) {
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

bool isUppercase(char32_t codePoint) { return u_isUUppercase(static_cast<UChar32>(codePoint)); }

bool isLowercase(char32_t codePoint) { return u_isULowercase(static_cast<UChar32>(codePoint)); }

bool isPunctuation(char32_t codePoint) {
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_P_MASK) != 0;
}

bool isWhiteSpace(char32_t codePoint) { return u_isUWhiteSpace(static_cast<UChar32>(codePoint)); }

bool isSeparator(char32_t codePoint) {
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_Z_MASK) != 0;
}

bool isMark(char32_t codePoint) { return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_M_MASK) != 0; }

bool isNumber(char32_t codePoint) {
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_N_MASK) != 0;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    return trimmed(text, [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; });
}

}  // namespace ondrika::Text
