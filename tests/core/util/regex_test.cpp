#include "core/util/regex.h"

#include <gtest/gtest.h>

#include <thread>

namespace ondrika {
namespace {

TEST(Regex, SearchSupportsLookaroundPropertiesAndFlags) {
    struct Case {
        const char* name;
        const char* pattern;
        unsigned flags;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"negative look-behind blocks", "(?<![\\d.])5", Regex::none, "1.5", false},
        {"negative look-behind allows", "(?<![\\d.])5", Regex::none, "x 5", true},
        {"positive look-ahead", "\\d+(?=%)", Regex::none, "up 25% today", true},
        {"negative look-ahead", "\\d+(?![\\d%])", Regex::none, "25%", false},
        {"unicode letter class", "^\\p{L}+$", Regex::none, "Zürich", true},
        {"unicode letter class refuses digits", "^\\p{L}+$", Regex::none, "abc1", false},
        {"inline case-insensitive", "(?i)bitcoin", Regex::none, "BITCOIN above", true},
        {"case-sensitive by default", "bitcoin", Regex::none, "BITCOIN", false},
        {"case-insensitive flag", "bitcoin", Regex::caseInsensitive, "BitCoin", true},
        {"word boundary", "\\bcut\\b", Regex::none, "shortcut", false},
        {"empty text", "^$", Regex::none, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Regex(c.pattern, c.flags).search(c.text), c.found);
    }
}

TEST(Regex, MatchesWholeNeedsTheWholeText) {
    const Regex digits("\\d+");
    EXPECT_TRUE(digits.matchesWhole("12345"));
    EXPECT_FALSE(digits.matchesWhole("123a"));
    EXPECT_TRUE(digits.search("123a"));
}

TEST(Regex, OffsetsAreUTF8ByteOffsets) {
    const Regex number("(\\d+)(\\.\\d+)?");
    const std::string text = "Café ☕ 42 €";
    const auto match = number.first(text);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->start, text.find("42"));
    EXPECT_EQ(match->end, text.find("42") + 2);
    EXPECT_EQ(match->text(), "42");
    EXPECT_EQ(text.substr(match->start, match->end - match->start), "42");
    ASSERT_EQ(match->groups.size(), 3u);
    EXPECT_EQ(match->group(1), "42");
    EXPECT_EQ(match->group(2), std::nullopt);  // took no part
    EXPECT_EQ(match->groupStarts[2], std::string::npos);
    EXPECT_EQ(match->group(7), std::nullopt);  // no such group
}

TEST(Regex, GroupsMatchNonASCIIText) {
    const Regex word("(\\p{L}+) (\\p{L}+)");
    const std::string text = "→ Zürich Genève";
    const auto match = word.first(text);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->group(1), "Zürich");
    EXPECT_EQ(match->group(2), "Genève");
    EXPECT_EQ(match->groupStarts[2], text.find("Genève"));
    EXPECT_EQ(match->end, text.size());
}

TEST(Regex, AllFindsNonOverlappingMatchesLeftToRight) {
    const auto matches = Regex("a+").all("caaab aa a");
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].text(), "aaa");
    EXPECT_EQ(matches[0].start, 1u);
    EXPECT_EQ(matches[1].text(), "aa");
    EXPECT_EQ(matches[2].start, 9u);
    EXPECT_TRUE(Regex("z").all("abc").empty());
}

TEST(Regex, EachStopsWhenTheVisitorHasEnough) {
    std::vector<std::string> seen;
    Regex("\\d+").each("1 22 333 4444", [&](const RegexMatch& match) {
        seen.push_back(match.text());
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "22"}));

    // A visitor that never stops sees exactly what all() finds.
    std::vector<std::size_t> starts;
    Regex("x*").each("ab", [&](const RegexMatch& match) {
        starts.push_back(match.start);
        return true;
    });
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(Regex, AllMovesPastEmptyMatches) {
    // One empty match at each position, including the end, and never stuck at one place.
    const auto empties = Regex("x*").all("ab");
    ASSERT_EQ(empties.size(), 3u);
    EXPECT_EQ(empties[0].start, 0u);
    EXPECT_EQ(empties[1].start, 1u);
    EXPECT_EQ(empties[2].start, 2u);

    // Stepping past an empty match moves a whole character, not one byte of it.
    const auto accented = Regex("(?=é)").all("éé");
    ASSERT_EQ(accented.size(), 2u);
    EXPECT_EQ(accented[1].start, 2u);

    EXPECT_EQ(Regex("\\b").all("ab cd").size(), 4u);
}

TEST(Regex, ReplaceAllExpandsGroupReferences) {
    struct Case {
        const char* name;
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"time joined", "\\b(\\d{1,2})(:00)?\\s?([ap]m)\\b", "at 3:00 pm or 4 am", "$1$3", "at 3pm or 4am"},
        {"whole match", "\\d+", "a1b22", "<$0>", "a<1>b<22>"},
        {"group that took no part inserts nothing", "(a)|(b)", "ab", "[$1$2]", "[a][b]"},
        {"named group", "(?<year>\\d{4})", "in 2026", "${year}!", "in 2026!"},
        {"escaped dollar", "x", "axb", "\\$1", "a$1b"},
        {"digits past the group count are literal", "(a)", "a", "$10", "a0"},
        {"no match leaves the text", "q", "abc", "$0", "abc"},
        {"empty matches between characters", "", "ab", "-", "-a-b-"},
        {"non-ASCII around matches", "é", "café é", "e", "cafe e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Regex(c.pattern).replaceAll(c.text, c.replacement), c.result);
    }
}

TEST(Regex, ReplacementNamingAMissingGroupIsRefused) {
    for (const char* replacement : {"$2", "${nope}", "cost $", "${open"}) {
        SCOPED_TRACE(replacement);
        try {
            Regex("(a)").replaceAll("a", replacement);
            FAIL() << "no error";
        } catch (const RegexError& error) {
            EXPECT_EQ(error.kind, RegexError::Kind::badPattern);
        }
    }
}

TEST(Regex, BadPatternIsRefusedWhenCompiled) {
    for (const char* pattern : {"(unclosed", "[z-a]", "*start", "(?<=a+)b"}) {
        SCOPED_TRACE(pattern);
        try {
            Regex regex(pattern);
            FAIL() << "compiled";
        } catch (const RegexError& error) {
            EXPECT_EQ(error.kind, RegexError::Kind::badPattern);
            EXPECT_NE(std::string(error.what()).find(pattern), std::string::npos);
        }
    }
}

TEST(Regex, CatastrophicBacktrackingHitsTheTimeLimit) {
    const std::string text = std::string(40, 'a') + "b";
    for (const int limit : {Regex::kDefaultTimeLimit, 5}) {
        SCOPED_TRACE(limit);
        const Regex regex("(a+)+$", Regex::none, limit);
        try {
            regex.search(text);
            FAIL() << "finished";
        } catch (const RegexError& error) {
            EXPECT_EQ(error.kind, RegexError::Kind::timeLimit);
        }
    }
    // The same pattern on benign text is quick, and the limit counts per search.
    EXPECT_TRUE(Regex("(a+)+$", Regex::none, 5).search("aaaa"));
}

TEST(Regex, WithinLimitSearchesTreatATimeOutAsNoMatch) {
    const std::string text = std::string(40, 'a') + "b";
    const Regex slow("(a+)+$", Regex::none, 5);
    EXPECT_FALSE(slow.searchWithinLimit(text));
    EXPECT_TRUE(slow.allWithinLimit(text).empty());
    EXPECT_EQ(slow.replaceAllWithinLimit(text, "x"), text);
    const Regex quick("a(b)");
    EXPECT_TRUE(quick.searchWithinLimit("xab"));
    EXPECT_EQ(quick.allWithinLimit("ab ab").size(), 2u);
    EXPECT_EQ(quick.replaceAllWithinLimit("ab ab", "$1"), "b b");
}

TEST(Regex, OnePatternServesManyThreads) {
    const Regex regex("(\\w+)@(\\w+)");
    std::vector<std::thread> threads;
    std::vector<int> found(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const std::string text = "user" + std::to_string(t) + "@host" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                const auto match = regex.first(text);
                if (match && match->group(1) == "user" + std::to_string(t)) ++found[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const int count : found) EXPECT_EQ(count, 200);
}

TEST(Regex, MovedRegexKeepsWorking) {
    Regex original("b+");
    Regex moved(std::move(original));
    EXPECT_EQ(moved.pattern(), "b+");
    EXPECT_TRUE(moved.search("abbb"));
    Regex assigned("x");
    assigned = std::move(moved);
    EXPECT_EQ(assigned.first("abbb")->text(), "bbb");
}

}  // namespace
}  // namespace ondrika
