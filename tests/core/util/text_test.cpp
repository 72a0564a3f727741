#include "core/util/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ondrika {
namespace {

TEST(TextFold, RemovesCaseDiacriticsAndWidthWithoutALocale) {
    struct Case {
        const char* name;
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"plain ASCII is lower-cased", "Will BTC Hit $100K?", "will btc hit $100k?"},
        {"acute accent", "Café", "cafe"},
        {"decomposed accent", "Cafe\u0301", "cafe"},
        {"several accents", "Ångström Zürich Señor Façade", "angstrom zurich senor facade"},
        {"full-width letters and digits", "ＡＢＣ１２３", "abc123"},
        {"sharp s folds to ss", "Straße", "strasse"},
        {"capital sharp s", "STRAẞE", "strasse"},
        {"ligature", "ﬁnal", "final"},
        {"Turkish dotted capital I, no Turkish rules", "İstanbul", "istanbul"},
        {"dotless i stays", "ı", "ı"},
        {"Greek with tonos", "Αθήνα", "αθηνα"},
        {"Cyrillic", "МОСКВА", "москва"},
        {"Hangul stays composed", "서울", "서울"},
        {"superscript digit", "x²", "x2"},
        {"letters without a decomposition stay", "Łódź Øre", "łodz øre"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::fold(c.text), c.folded);
    }
}

TEST(TextFold, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(Text::fold("A\xff" "B"), "a\uFFFD" "b");
}

TEST(TextCase, LowerAndUpperUseRootRules) {
    EXPECT_EQ(Text::lowercase("ÉCOLE İ"), "école i̇");
    EXPECT_EQ(Text::uppercase("straße"), "STRASSE");
    EXPECT_EQ(Text::uppercase("abc"), "ABC");
    EXPECT_EQ(Text::lowercase("ABC"), "abc");
}

TEST(TextGraphemes, CountsUserPerceivedCharacters) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t count;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"ASCII", "abc", 3},
        {"CR LF is one", "a\r\nb", 3},
        {"precomposed accent", "é", 1},
        {"base and combining accent", "e\u0301", 1},
        {"two combining marks", "a\u0308\u0301b", 2},
        {"family emoji joined by ZWJ", "👨‍👩‍👧‍👦", 1},
        {"thumb with skin tone", "👍🏽", 1},
        {"two flags", "🇺🇸🇫🇷", 2},
        {"Hangul jamo syllable", "\u1100\u1161\u11A8", 1},
        {"mixed", "Hi 👋🏻!", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::graphemeCount(c.text), c.count);
    }
}

TEST(TextGraphemes, PrefixNeverSplitsACluster) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t count;
        const char* prefix;
    };
    const Case cases[] = {
        {"ASCII", "abcdef", 3, "abc"},
        {"zero", "abc", 0, ""},
        {"more than there is", "ab", 5, "ab"},
        {"exactly all", "ab", 2, "ab"},
        {"combining accent kept with its base", "e\u0301x", 1, "e\u0301"},
        {"emoji sequence kept whole", "👨‍👩‍👧‍👦abc", 2, "👨‍👩‍👧‍👦a"},
        {"flags", "🇺🇸🇫🇷🇩🇪", 2, "🇺🇸🇫🇷"},
        {"CR LF", "\r\nx", 1, "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::graphemePrefix(c.text, c.count), c.prefix);
    }
}

TEST(TextValidUTF8, ReplacesEachInvalidSequence) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"valid text unchanged", "héllo 👋", "héllo 👋"},
        {"lone continuation byte", "a\x80" "b", "a\uFFFD" "b"},
        {"byte never used in UTF-8", "\xff", "\uFFFD"},
        {"truncated three-byte sequence at the end", "ab\xE2\x82", "ab\uFFFD"},
        {"truncated sequence then ASCII", "\xE2\x82" "x", "\uFFFD" "x"},
        {"overlong slash", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"four-byte sequence cut short", "\xF0\x9F\x91" "!", "\uFFFD!"},
        {"embedded NUL is valid", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::validUTF8(c.bytes), c.text);
    }
}

TEST(TextTrim, RemovesUnicodeWhiteSpaceAndLineBreaksAtBothEnds) {
    struct Case {
        const char* name;
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"spaces and tabs", " \t a b \t ", "a b"},
        {"line breaks", "\r\n\nline\n", "line"},
        {"no-break and ideographic spaces", "\u00A0\u3000text\u2003", "text"},
        {"line separator", "\u2028x\u2029", "x"},
        {"inner white space kept", "a \u00A0 b", "a \u00A0 b"},
        {"only white space", " \n\u00A0 ", ""},
        {"empty", "", ""},
        {"non-ASCII at the edges kept", "é x é", "é x é"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::trim(c.text), c.trimmed);
    }
}

TEST(TextTrim, SpacesAndTabsAreEveryUnicodeSpaceButNoLineBreak) {
    struct Case {
        const char* name;
        std::string text;
        std::string trimmed;
    };
    const Case cases[] = {
        {"spaces and tabs", " \t a\tb \t ", "a\tb"},
        {"no-break, em and ideographic spaces", "\u00A0\u2003text\u3000", "text"},
        {"narrow no-break and thin spaces", "\u202F\u2009x\u2009", "x"},
        {"line breaks stay", "\n a \r\n", "\n a \r\n"},
        {"line and paragraph separators stay", "\u2028x\u2029", "\u2028x\u2029"},
        {"a zero-width space is no space separator", "\u200Bx", "\u200Bx"},
        {"inner spaces kept", "a \u00A0 b", "a \u00A0 b"},
        {"only spaces", " \u00A0\t", ""},
        {"bytes that are not UTF-8 stay", "\xA0 x \xC2", "\xA0 x \xC2"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::trimSpacesAndTabs(c.text), c.trimmed);
    }
}

TEST(TextProperties, LettersAndNumbersByUnicodeCategory) {
    struct Case {
        const char* name;
        char32_t codePoint;
        bool letter;
        bool number;
    };
    const Case cases[] = {
        {"ASCII letter", U'a', true, false},
        {"ASCII digit", U'7', false, true},
        {"accented letter", U'é', true, false},
        {"Cyrillic", U'ж', true, false},
        {"CJK ideograph", U'中', true, false},
        {"Arabic-Indic digit", U'\u0663', false, true},
        {"full-width digit", U'\uFF15', false, true},
        {"Roman numeral", U'\u2167', false, true},
        {"vulgar fraction", U'\u00BD', false, true},
        {"combining accent", U'\u0301', false, false},
        {"space", U' ', false, false},
        {"dollar", U'$', false, false},
        {"emoji", U'\U0001F44B', false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::isLetter(c.codePoint), c.letter);
        EXPECT_EQ(Text::isNumber(c.codePoint), c.number);
    }
}

TEST(TextCodePoints, DecodeAndEncodeRoundTripWithReplacements) {
    EXPECT_EQ(Text::codePoints("aé€😀"), (std::u32string{U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}));
    EXPECT_EQ(Text::utf8(Text::codePoints("aé€😀")), "aé€😀");
    // Each bad stretch is one replacement character, as validUTF8 writes it.
    EXPECT_EQ(Text::codePoints("A\xff\xc3"), (std::u32string{U'A', 0xFFFD, 0xFFFD}));
    // Values that are no scalar cannot be written.
    EXPECT_EQ(Text::utf8(std::u32string{0xD800, 0x110000, U'b'}), "\uFFFD\uFFFDb");
    EXPECT_TRUE(Text::codePoints("").empty());
}

TEST(TextCategories, AnswerForOneCodePoint) {
    struct Case {
        const char* name;
        char32_t c;
        bool letterOrMark, uppercase, lowercase, punctuation, whiteSpace;
    };
    const Case cases[] = {
        {"capital", U'A', true, true, false, false, false},
        {"small Greek", U'\u03B1', true, false, true, false, false},
        {"combining acute", U'\u0301', true, false, false, false, false},
        {"Chinese", U'\u4E2D', true, false, false, false, false},
        {"full stop", U'.', false, false, false, true, false},
        {"right single quotation mark", U'\u2019', false, false, false, true, false},
        {"dollar is a symbol", U'$', false, false, false, false, false},
        {"no-break space", U'\u00A0', false, false, false, false, true},
        {"digit", U'7', false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::isLetterOrMark(c.c), c.letterOrMark);
        EXPECT_EQ(Text::isUppercase(c.c), c.uppercase);
        EXPECT_EQ(Text::isLowercase(c.c), c.lowercase);
        EXPECT_EQ(Text::isPunctuation(c.c), c.punctuation);
        EXPECT_EQ(Text::isWhiteSpace(c.c), c.whiteSpace);
    }
}

TEST(TextProperties, MarksUpperCaseAndWhiteSpace) {
    EXPECT_TRUE(Text::isMark(U'\u0301'));
    EXPECT_TRUE(Text::isMark(U'\u0903'));  // a spacing mark
    EXPECT_FALSE(Text::isMark(U'a'));
    EXPECT_TRUE(Text::isUppercase(U'A'));
    EXPECT_TRUE(Text::isUppercase(U'\u00C9'));
    EXPECT_FALSE(Text::isUppercase(U'a'));
    EXPECT_FALSE(Text::isUppercase(U'7'));
    EXPECT_TRUE(Text::isWhiteSpace(U'\n'));
    EXPECT_TRUE(Text::isWhiteSpace(U'\u00A0'));
    EXPECT_TRUE(Text::isWhiteSpace(U'\u2003'));
    EXPECT_FALSE(Text::isWhiteSpace(U'\u200B'));
}

TEST(TextCodePoints, RoundTripAndReplaceInvalidBytes) {
    EXPECT_EQ(Text::codePoints("a\u00E9\U0001F44B"), std::u32string(U"a\u00E9\U0001F44B"));
    EXPECT_EQ(Text::utf8(Text::codePoints("a\u00E9\U0001F44B")), "a\u00E9\U0001F44B");
    EXPECT_EQ(Text::codePoints("a\xff" "b"), std::u32string(U"a\uFFFDb"));
    EXPECT_EQ(Text::utf8(std::u32string(1, char32_t(0xD800))), "\uFFFD");
    EXPECT_EQ(Text::codePoints(""), std::u32string());
}

TEST(TextSentences, SplitsByTheUnicodeSentenceRules) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> sentences;
    };
    const Case cases[] = {
        {"two sentences", "Funds fled. Prices fell!", {"Funds fled. ", "Prices fell!"}},
        {"a decimal number does not end one", "It rose 3.5% today. Then it fell.", {"It rose 3.5% today. ", "Then it fell."}},
        {"a question and a line break", "Why?\nBecause.", {"Why?\n", "Because."}},
        {"no end mark", "no end mark", {"no end mark"}},
        {"empty", "", {}},
        {"non-Latin text", "Он ушёл. Она пришла.", {"Он ушёл. ", "Она пришла."}},
        {"invalid bytes are replaced", "A\xff. B.", {"A\uFFFD. ", "B."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::sentences(c.text), c.sentences);
    }
}

TEST(TextGraphemes, ASCIIPrefixKeepsCRLFTogether) {
    EXPECT_EQ(Text::graphemePrefix("ab\r\ncd", 3), "ab\r\n");
    EXPECT_EQ(Text::graphemePrefix("ab\r\ncd", 2), "ab");
    EXPECT_EQ(Text::graphemePrefix("ab", 10), "ab");
    EXPECT_EQ(Text::graphemePrefix("\r\r\n", 2), "\r\r\n");
}

TEST(TextSplit, DropsEmptyPieces) {
    struct Case {
        const char* text;
        char separator;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a b", ' ', {"a", "b"}},
        {"  a   b  ", ' ', {"a", "b"}},
        {"KXNBAGAME-25DEC14LALBOS--LAL", '-', {"KXNBAGAME", "25DEC14LALBOS", "LAL"}},
        {"", ' ', {}},
        {"---", '-', {}},
        {"Zoë ahëad", ' ', {"Zoë", "ahëad"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::split(c.text, c.separator), c.expected);
    }
}

TEST(TextListed, JoinsWithCommasAndTheLastWithAnd) {
    struct Case {
        std::vector<std::string> items;
        const char* expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{"your settings"}, "your settings"},
        {{"your settings", "your prediction log"}, "your settings and your prediction log"},
        {{"a", "b", "c"}, "a, b and c"},
        {{"a", "", "c", "d"}, "a, , c and d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Text::listed(c.items), c.expected);
        const std::vector<std::string_view> views(c.items.begin(), c.items.end());
        EXPECT_EQ(Text::listed(views), c.expected);
    }
}

}  // namespace
}  // namespace ondrika
