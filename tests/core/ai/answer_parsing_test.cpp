#include <gtest/gtest.h>

#include <random>

#include "core/ai/analyst_prompt.h"
#include "core/evidence/ai_error.h"

namespace ondrika {
namespace {

using Claim = AIJudgement::Claim;
using Stance = AIJudgement::Stance;
using Strength = AIJudgement::Strength;
using Level = AIJudgement::Level;

const char* const fullReply = R"({
  "summary": "Funds saw outflows. The price fell.",
  "leanOutcome": 1, "leanStrength": "moderate", "newsMaterial": true,
  "claims": [
    {"text": "Funds saw outflows", "stance": "supports", "sourceID": 2, "quote": "the largest since January"},
    {"text": "Range-bound", "stance": "Opposes", "sourceID": "3", "quote": "range-bound through March"}
  ],
  "rulesRisk": "medium",
  "rulesNotes": [{"text": "Binance close", "stance": "neutral", "sourceID": 1, "quote": "Binance BTC/USDT"}],
  "evidenceQuality": "high",
  "unknownKey": [1, 2, 3]
})";

AIJudgement fullJudgement() {
    AIJudgement j;
    j.summary = "Funds saw outflows. The price fell.";
    j.leanOutcome = 1;
    j.leanStrength = Strength::moderate;
    j.newsMaterial = true;
    j.claims = {{"Funds saw outflows", Stance::supports, 2, "the largest since January"},
                {"Range-bound", Stance::opposes, 3, "range-bound through March"}};
    j.rulesRisk = Level::medium;
    j.rulesNotes = {{"Binance close", Stance::neutral, 1, "Binance BTC/USDT"}};
    j.evidenceQuality = Level::high;
    j.stanceOutcome = 1;
    return j;
}

AIJudgement defaults(std::int64_t stanceOutcome = 1) {
    AIJudgement j;
    j.stanceOutcome = stanceOutcome;
    return j;
}

template <class Change>
AIJudgement with(AIJudgement j, Change change) {
    change(j);
    return j;
}

TEST(AnswerParsing, ReadsTolerantlyWhatTheModelWrote) {
    struct Case {
        const char* name;
        std::string reply;
        std::size_t outcomes;
        AIJudgement expected;
    };
    const Case cases[] = {
        {"a full answer with an unknown key", fullReply, 2, fullJudgement()},
        {"wrapped in prose", std::string("Here is my analysis:\n") + fullReply + "\nLet me know if you need more.", 2,
         fullJudgement()},
        {"fenced as a code block", std::string("```json\n") + fullReply + "\n```", 2, fullJudgement()},
        {"an empty object gives every default", "{}", 2, defaults()},
        {"nulls read as missing",
         R"({"summary": null, "leanOutcome": null, "leanStrength": null, "newsMaterial": null, "claims": null,
             "rulesRisk": null, "rulesNotes": null, "evidenceQuality": null})",
         3, defaults()},
        {"lean 2 written as text with a capitalised strength swaps the stances of a two-outcome market",
         R"({"leanOutcome": "2", "leanStrength": "Moderate",
             "claims": [{"text": "a", "stance": "supports", "sourceID": 2, "quote": "q"},
                        {"text": "b", "stance": "opposes", "sourceID": 2, "quote": "q"},
                        {"text": "c", "stance": "neutral", "sourceID": 2, "quote": "q"}],
             "rulesNotes": [{"text": "r", "stance": "supports", "sourceID": 1, "quote": "q"}]})",
         2, with(defaults(2), [](AIJudgement& j) {
             j.leanOutcome = 2;
             j.leanStrength = Strength::moderate;
             j.claims = {{"a", Stance::opposes, 2, "q"}, {"b", Stance::supports, 2, "q"}, {"c", Stance::neutral, 2, "q"}};
             j.rulesNotes = {{"r", Stance::supports, 1, "q"}};
         })},
        {"lean 2 of three outcomes keeps the stances as written",
         R"({"leanOutcome": 2, "leanStrength": "slight", "claims": [{"text": "a", "stance": "supports", "sourceID": 2}]})",
         3, with(defaults(1), [](AIJudgement& j) {
             j.leanOutcome = 2;
             j.leanStrength = Strength::slight;
             j.claims = {{"a", Stance::supports, 2, ""}};
         })},
        {"a lean beyond the outcomes is no lean, whatever the strength",
         R"({"leanOutcome": 3, "leanStrength": "strong"})", 2, defaults()},
        {"a lean with the strength none is no lean", R"({"leanOutcome": 1, "leanStrength": "none"})", 2, defaults()},
        {"a strength word with a trailing space does not match",
         R"({"leanOutcome": 1, "leanStrength": "strong "})", 2, defaults()},
        {"a negative lean written as text is no lean (not outcome 1)",
         R"({"leanOutcome": "-1", "leanStrength": "strong"})", 2, defaults()},
        {"a lean written 2.0 is outcome 2 (not 20)", R"({"leanOutcome": "2.0", "leanStrength": "strong"})", 5,
         with(defaults(1), [](AIJudgement& j) {
             j.leanOutcome = 2;
             j.leanStrength = Strength::strong;
         })},
        {"a fractional lean number is truncated", R"({"leanOutcome": 1.9, "leanStrength": "slight"})", 2,
         with(defaults(1), [](AIJudgement& j) {
             j.leanOutcome = 1;
             j.leanStrength = Strength::slight;
         })},
        {"a lean number beyond 64 bits is no lean",
         R"({"leanOutcome": 1e30, "leanStrength": "slight", "claims": [{"text": "t", "sourceID": 99999999999999999999}]})",
         2, defaults()},
        {"source numbers in text, null, true and an empty text",
         R"({"claims": [{"text": "kept", "stance": "SUPPORTS", "sourceID": "source 4", "quote": "q"},
                        {"text": "null id", "sourceID": null},
                        {"text": "no id"},
                        {"text": "bool id", "sourceID": true},
                        {"text": "", "sourceID": 2},
                        {"sourceID": 2},
                        {"text": "object id", "sourceID": {"id": 2}},
                        {"text": "minus is not a source", "stance": "opposes", "sourceID": "-3"},
                        {"text": "unknown stance", "stance": "against", "sourceID": "[5]"}]})",
         2, with(defaults(), [](AIJudgement& j) {
             j.claims = {{"kept", Stance::supports, 4, "q"},
                         {"minus is not a source", Stance::opposes, -3, ""},
                         {"unknown stance", Stance::neutral, 5, ""}};
         })},
        {"levels in any case; unknown words are low",
         R"({"rulesRisk": "HIGH", "evidenceQuality": "severe"})", 2,
         with(defaults(), [](AIJudgement& j) { j.rulesRisk = Level::high; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIJudgement parsed;
        ASSERT_NO_THROW(parsed = AnalystPrompt::parse(c.reply, c.outcomes));
        EXPECT_EQ(parsed, c.expected);
        EXPECT_EQ(parsed.droppedClaims, 0);
        EXPECT_FALSE(parsed.contextOnly.has_value());
    }
}

TEST(AnswerParsing, UnreadableAnswersFailWithTheWholeReply) {
    std::string deep = "{\"summary\": ";
    for (int i = 0; i < 5000; ++i) deep += "[";
    deep += "}";
    const std::string cases[] = {
        "",
        "I cannot help with that.",
        "} backwards {",
        R"({"summary": "one"} {"summary": "two"})",
        R"({"summary": "stray"}})",
        R"({"newsMaterial": "true"})",
        R"({"summary": 5})",
        R"({"claims": {"text": "x"}})",
        R"({"claims": ["not an object"]})",
        R"({"claims": [null]})",
        R"({"rulesNotes": [{"text": 7, "sourceID": 1}]})",
        R"({"leanStrength": ["strong"]})",
        R"({"summary": "cut off in the mid)",
        R"({"summary": "x", "claims": [{"text": "y", "sourceID": 1}, {"text")",
        "{\"summary\": \"bad \xff\xfe bytes\"}",
        "{\"summary\": \"lone \xc3\"}",
        deep,
        R"({"summary": 'single quotes'})",
        R"({"summary": "x",})",
    };
    for (const auto& reply : cases) {
        SCOPED_TRACE(reply.substr(0, 60));
        try {
            AnalystPrompt::parse(reply, 2);
            ADD_FAILURE() << "parsed";
        } catch (const AIError& error) {
            EXPECT_EQ(error.kind(), AIError::Kind::badResponse);
            EXPECT_EQ(error.detail(), reply);
        }
    }
}

TEST(AnswerParsing, OversizedAnswersStillParse) {
    const std::string summary(2'000'000, 'a');
    std::string claims;
    for (int i = 0; i < 5000; ++i) {
        claims += std::string(i ? "," : "") + R"({"text": "t", "sourceID": )" + std::to_string(i) + "}";
    }
    const AIJudgement parsed =
        AnalystPrompt::parse(R"({"summary": ")" + summary + R"(", "claims": [)" + claims + "]}", 2);
    EXPECT_EQ(parsed.summary.size(), summary.size());
    EXPECT_EQ(parsed.claims.size(), 5000u);
}

// Whatever the bytes, the reader either answers or throws its one error.
TEST(AnswerParsing, NeverFailsOtherwiseOnArbitraryOrMutatedBytes) {
    std::mt19937 random(12);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string base = fullReply;
    for (int round = 0; round < 3000; ++round) {
        std::string reply;
        if (round % 2 == 0) {
            reply = base;
            const int edits = 1 + round % 7;
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = static_cast<std::size_t>(random()) % reply.size();
                switch (random() % 3) {
                    case 0: reply[at] = static_cast<char>(byte(random)); break;
                    case 1: reply.erase(at, 1 + random() % 20); break;
                    default: reply.insert(at, 1, "{}[]\",:-0e.\\"[random() % 12]); break;
                }
            }
        } else {
            reply.resize(static_cast<std::size_t>(random()) % 200);
            for (char& c : reply) c = static_cast<char>(byte(random));
            reply = "{" + reply + "}";
        }
        try {
            const AIJudgement parsed = AnalystPrompt::parse(reply, 1 + round % 5);
            EXPECT_GE(parsed.leanOutcome, 0);
            EXPECT_LE(parsed.leanOutcome, 1 + round % 5);
        } catch (const AIError& error) {
            EXPECT_EQ(error.kind(), AIError::Kind::badResponse);
        }
    }
}

TEST(AnswerParsing, FlexibleNumbersReadTheFirstRunOfDigits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"4", 4},
        {"source 4", 4},
        {"outcome 2", 2},
        {"2.0", 2},
        {"-1", -1},
        {"\u2212" "7", -7},
        {"- 1", 1},
        {"1-2", 1},
        {"[12]", 12},
        {"007", 7},
        {"", std::nullopt},
        {"none", std::nullopt},
        {"\u0663", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AnalystPrompt::FlexInt::fromText(c.text).value, c.value);
    }
}

}  // namespace
}  // namespace ondrika
