#include <gtest/gtest.h>

#include "core/evidence/ai_error.h"
#include "core/evidence/ai_judgement.h"
#include "core/evidence/market_questions.h"
#include "support/decode_failure.h"

namespace ondrika {
namespace {

using Stance = AIJudgement::Stance;

AIJudgement judgement(std::int64_t lean, std::optional<std::int64_t> stanceOutcome) {
    AIJudgement j;
    j.summary = "S";
    j.leanOutcome = lean;
    j.stanceOutcome = stanceOutcome;
    return j;
}

AIJudgement::Claim claim(Stance stance) { return {"text", stance, 2, "quoted words"}; }

TEST(AIJudgement, ReferenceOutcomeFavoursAndDirection) {
    struct Case {
        const char* name;
        std::int64_t lean;
        std::optional<std::int64_t> stanceOutcome;
        Stance stance;
        std::size_t outcomes;
        std::int64_t reference;
        std::optional<std::size_t> favours;
        std::optional<bool> pointsUp;
    };
    const Case cases[] = {
        {"no lean refers to outcome 1", 0, std::nullopt, Stance::supports, 2, 1, 0, true},
        {"lean 2 without stance outcome", 2, std::nullopt, Stance::supports, 2, 2, 1, false},
        {"stance outcome wins over lean", 1, 2, Stance::opposes, 2, 2, 0, true},
        {"opposes outcome 1 of two", 1, std::nullopt, Stance::opposes, 2, 1, 1, false},
        {"opposes on three outcomes favours none", 1, std::nullopt, Stance::opposes, 3, 1, std::nullopt, false},
        {"supports outcome 2 of three: no direction", 2, std::nullopt, Stance::supports, 3, 2, 1, std::nullopt},
        {"neutral favours nothing", 1, std::nullopt, Stance::neutral, 2, 1, std::nullopt, std::nullopt},
        // Stored judgements can name outcomes the market lacks; never an index past the outcomes.
        {"stance outcome past the outcomes", 1, 5, Stance::supports, 2, 5, std::nullopt, std::nullopt},
        {"stance outcome 0", 1, 0, Stance::supports, 2, 0, std::nullopt, std::nullopt},
        {"negative stance outcome", 1, -3, Stance::supports, 2, -3, std::nullopt, std::nullopt},
        {"a market without outcomes", 1, std::nullopt, Stance::supports, 0, 1, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AIJudgement j = judgement(c.lean, c.stanceOutcome);
        EXPECT_EQ(j.stanceReference(), c.reference);
        EXPECT_EQ(j.favours(claim(c.stance), c.outcomes), c.favours);
        EXPECT_EQ(j.pointsUp(claim(c.stance), c.outcomes), c.pointsUp);
    }
}

TEST(AIJudgementJson, OptionalCountsMayBeMissingOtherKeysMayNot) {
    AIJudgement full = judgement(2, 2);
    full.contextOnly = 1;
    full.claims = {claim(Stance::supports)};
    full.rulesNotes = {claim(Stance::neutral)};
    EXPECT_EQ(judgementFromJson(JsonDocument(toJson(full))), full);

    Json stored = toJson(full);
    stored.erase("contextOnly");
    stored.erase("stanceOutcome");
    const AIJudgement read = judgementFromJson(JsonDocument(stored));
    EXPECT_FALSE(read.contextOnly);
    EXPECT_FALSE(read.stanceOutcome);
    EXPECT_EQ(toJson(judgement(0, std::nullopt)).size(), 9u);

    for (const char* key : {"summary", "leanOutcome", "leanStrength", "newsMaterial", "claims", "rulesRisk",
                            "rulesNotes", "evidenceQuality", "droppedClaims"}) {
        SCOPED_TRACE(key);
        Json damaged = toJson(full);
        damaged.erase(key);
        const auto error = testing::decodeFailure([&] { judgementFromJson(JsonDocument(damaged)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->path(), key);
    }
    Json badStance = toJson(full);
    badStance["rulesNotes"][0]["stance"] = "against";
    EXPECT_THROW(judgementFromJson(JsonDocument(badStance)), DecodeError);
}

TEST(MarketQuestions, NewsQuestionNamesTheFirstOutcomeInWholeCents) {
    struct Case {
        const char* name;
        std::vector<Outcome> outcomes;
        const char* instructions;
        const char* more;
    };
    const Case cases[] = {
        {"Yes at 0.42", {{"Yes", 0.42, {}}, {"No", 0.58, {}}},
         "Compared with the current price of Yes (42\u00A2), do the sources make Yes more likely, about the same, or "
         "less likely?",
         "The sources contain specific, recent facts that make Yes more likely than 42%"},
        {"no outcomes", {},
         "Compared with the current price of outcome 1 (0\u00A2), do the sources make outcome 1 more likely, about "
         "the same, or less likely?",
         "The sources contain specific, recent facts that make outcome 1 more likely than 0%"},
        {"7 cents", {{"Up", 0.07, {}}}, nullptr, "The sources contain specific, recent facts that make Up more likely than 7%"},
        {"a price of 1", {{"Up", 1, {}}}, nullptr, "The sources contain specific, recent facts that make Up more likely than 100%"},
        {"0.994 rounds down", {{"Up", 0.994, {}}}, nullptr,
         "The sources contain specific, recent facts that make Up more likely than 99%"},
        {"a half cent rounds away from zero", {{"Up", 0.125, {}}}, nullptr,
         "The sources contain specific, recent facts that make Up more likely than 13%"},
        {"a price that is not a number reads as 0", {{"Up", std::nan(""), {}}}, nullptr,
         "The sources contain specific, recent facts that make Up more likely than 0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Market market;
        market.outcomes = c.outcomes;
        const auto questions = MarketQuestions::all(market);
        ASSERT_EQ(questions.size(), 3u);
        EXPECT_EQ(questions[0].id, "news");
        if (c.instructions) {
            EXPECT_EQ(questions[0].instructions, c.instructions);
        }
        ASSERT_EQ(questions[0].options.size(), 3u);
        EXPECT_EQ(questions[0].options[0].description, c.more);
        EXPECT_EQ(questions[0].options[2].name, "less");
    }
}

TEST(MarketQuestions, RulesAndRelevanceQuestionsAreFixed) {
    const auto questions = MarketQuestions::all(Market{});
    EXPECT_EQ(questions[1].id, "rules");
    EXPECT_EQ(questions[1].options[2].description,
              "Likely: the rules allow discretion, have conflicting deadlines or an unclear source");
    EXPECT_EQ(questions[2].id, "relevance");
    EXPECT_EQ(questions[2].instructions, "How well do the sources cover this exact question?");
    EXPECT_EQ(questions[2].options[1].name, "partial");
}

TEST(MarketQuestions, QuestionsAreEqualAndHashedByIdAlone) {
    DecisionQuestion a{"news", "one", {{"x", "y"}}};
    DecisionQuestion b{"news", "two", {}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<DecisionQuestion>{}(a), std::hash<DecisionQuestion>{}(b));
    EXPECT_NE(a, (DecisionQuestion{"rules", "one", {{"x", "y"}}}));
}

TEST(MarketQuestions, Assemble) {
    using Answers = std::map<std::string, std::vector<double>>;
    struct Case {
        const char* name;
        Answers answers;
        std::optional<AIDecisions::News> news;
        std::optional<AIDecisions::Rules> rules;
        std::optional<AIDecisions::Relevance> relevance;
    };
    const Case cases[] = {
        {"news is normalised", {{"news", {2, 1, 1}}}, AIDecisions::News{0.5, 0.25, 0.25}, {}, {}},
        {"two values leave rules absent", {{"rules", {0.2, 0.8}}}, {}, {}, {}},
        {"an empty list leaves relevance absent", {{"relevance", {}}}, {}, {}, {}},
        {"zeros stay a present triple of zeros", {{"relevance", {0, 0, 0}}}, {}, {},
         AIDecisions::Relevance{0, 0, 0}},
        {"other ids are ignored", {{"mood", {1, 1, 1}}}, {}, {}, {}},
        {"all three",
         {{"news", {0.5, 0.25, 0.25}}, {"rules", {0.75, 0.125, 0.125}}, {"relevance", {1, 1, 2}}},
         AIDecisions::News{0.5, 0.25, 0.25}, AIDecisions::Rules{0.75, 0.125, 0.125},
         AIDecisions::Relevance{0.25, 0.25, 0.5}},
        {"nothing answered", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AIDecisions decisions = MarketQuestions::assemble(c.answers, "Doz", AITier::standard);
        EXPECT_EQ(decisions.engine, "Doz");
        EXPECT_EQ(decisions.tier, AITier::standard);
        EXPECT_EQ(decisions.news, c.news);
        EXPECT_EQ(decisions.rules, c.rules);
        EXPECT_EQ(decisions.relevance, c.relevance);
    }
}

TEST(AIDecisionsJson, TriplesAreOptionalButWholeEngineAndTierRequired) {
    AIDecisions bare;
    bare.engine = "Built-in";
    bare.tier = AITier::basic;
    EXPECT_EQ(toJson(bare), (Json{{"engine", "Built-in"}, {"tier", "basic"}}));
    EXPECT_EQ(decisionsFromJson(JsonDocument(toJson(bare))), bare);
    EXPECT_EQ(decisionsFromJson(JsonDocument(Json{{"engine", "E"}, {"tier", "pro"}, {"news", nullptr}})).news, std::nullopt);

    struct Case {
        const char* name;
        Json json;
        const char* path;
    };
    const Case cases[] = {
        {"no engine", {{"tier", "pro"}}, "engine"},
        {"no tier", {{"engine", "E"}}, "tier"},
        {"unknown tier", {{"engine", "E"}, {"tier", "Pro"}}, "tier"},
        {"a triple short of a number", {{"engine", "E"}, {"tier", "pro"}, {"news", {{"more", 1}, {"same", 0}}}},
         "news.less"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = testing::decodeFailure([&] { decisionsFromJson(JsonDocument(c.json)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->path(), c.path);
    }
}

TEST(Tri, NormalisesByTheSumOrATinyFloor) {
    EXPECT_EQ(Tri(2, 1, 1), (Tri(0.5, 0.25, 0.25)));
    const Tri zeros(0, 0, 0);
    EXPECT_EQ(zeros.a, 0);
    EXPECT_EQ(triFromJson(JsonDocument(toJson(Tri(1, 1, 2)))), Tri(1, 1, 2));
}

TEST(AIError, Sentences) {
    const std::string reply(500, 'r');
    const AIError bad = AIError::badResponse(reply);
    EXPECT_EQ(std::string(bad.what()), "AI returned an unreadable answer: " + std::string(200, 'r'));
    EXPECT_EQ(bad.detail(), reply);
    EXPECT_EQ(bad.kind(), AIError::Kind::badResponse);
    EXPECT_STREQ(AIError::unavailable("no server on port 8080").what(), "AI unavailable: no server on port 8080");
    EXPECT_STREQ(AIError::refused().what(), "The model declined to analyse this market.");
    // A cut never splits a character.
    std::string accented;
    for (int i = 0; i < 201; ++i) accented += "\u00E9";
    EXPECT_EQ(std::string(AIError::badResponse(accented).what()),
              "AI returned an unreadable answer: " + accented.substr(0, 400));
}

}  // namespace
}  // namespace ondrika
