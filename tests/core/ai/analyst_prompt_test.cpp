#include "core/ai/analyst_prompt.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "prompt_samples.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::at;
using testing::fixtureText;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        result.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return result;
        start = end + 1;
    }
}

bool hasLine(const std::string& text, const std::string& line) {
    const auto all = lines(text);
    return std::find(all.begin(), all.end(), line) != all.end();
}

// A bare context: a Yes/No market with no facts and no sources.
AnalysisContext bareContext() {
    AnalysisContext ctx;
    ctx.market.question = "Will it rain in Lisbon on May 1?";
    ctx.market.outcomes = {{"Yes", 0.4, std::nullopt}, {"No", 0.6, std::nullopt}};
    ctx.now = at("2026-04-20T10:00:00Z");
    return ctx;
}

// The prompt is compared byte for byte with checked-in files: changing what the model is told is
// a conscious act, made by updating these files.
TEST(AnalystPrompt, MatchesTheGoldenPromptsByteForByte) {
    EXPECT_EQ(std::string(AnalystPrompt::instructions) + "\n", fixtureText("ai/instructions.txt"));
    EXPECT_EQ(AnalystPrompt::build(testing::twoOutcomeContext(), false) + "\n",
              fixtureText("ai/prompt_two_outcomes.txt"));
    EXPECT_EQ(AnalystPrompt::build(testing::fiveOutcomeContext(), false) + "\n",
              fixtureText("ai/prompt_five_outcomes.txt"));
}

TEST(AnalystPrompt, ContextLinesFollowTheFacts) {
    struct Case {
        const char* name;
        std::function<void(AnalysisContext&)> change;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"no sources",
         [](AnalysisContext&) {},
         {"SOURCES (cite by number, quote exactly):", "(no sources available)",
          "24h price move of outcome 1 (Yes): +0.000"},
         {"Closes: "}},
        {"a Yes/No market explains Yes; a named end date closes",
         [](AnalysisContext& c) {
             c.market.outcomes[0].name = "YES";
             c.market.endDate = at("2026-05-01T23:59:59Z");
         },
         {"\"Yes\" means the answer to the question is yes: Will it rain in Lisbon on May 1?", "Closes: 2026-05-01"},
         {}},
        {"three outcomes never explain Yes",
         [](AnalysisContext& c) { c.market.outcomes.push_back({"Maybe", 0.1, std::nullopt}); },
         {"  3. Maybe: 0.100"},
         {"\"Yes\" means the answer to the question is yes: Will it rain in Lisbon on May 1?"}},
        {"a sharp move from the signals alone, without facts",
         [](AnalysisContext& c) { c.signals.momentum = -0.12; },
         {"24h price move of outcome 1 (Yes): -0.120",
          "Yes moved sharply in the last 24 hours. Say which source published since the move began explains it; if "
          "none does, say plainly that no story found explains the move. A story from before the move can't "
          "explain it."},
         {}},
        {"the facts' move wins over the signals; a small one is not sharp",
         [](AnalysisContext& c) {
             c.signals.momentum = 0.5;
             c.facts = MarketFacts{};
             c.facts->move24h = 0.02;
         },
         {"24h price move of outcome 1 (Yes): +0.020"},
         {"Yes moved sharply in the last 24 hours."}},
        {"a burst of exactly 0.05 is printed after the day's range",
         [](AnalysisContext& c) {
             c.facts = MarketFacts{};
             c.facts->high24h = 0.45;
             c.facts->low24h = 0.38;
             c.facts->burstFrom = 0.1;
             c.facts->burstTo = 0.05;
             c.facts->burstStart = at("2026-04-20T02:00:00Z");
             c.facts->burstEnd = at("2026-04-20T03:30:00Z");
         },
         {"Yes over the last 24 hours: high 0.450, low 0.380, now 0.400.",
          "Its biggest move within 6 hours: from 0.100 at 2026-04-20T02:00:00Z to 0.050 at 2026-04-20T03:30:00Z."},
         {}},
        {"a burst without the day's range is not printed",
         [](AnalysisContext& c) {
             c.facts = MarketFacts{};
             c.facts->burstFrom = 0.2;
             c.facts->burstTo = 0.4;
             c.facts->burstStart = at("2026-04-20T02:00:00Z");
             c.facts->burstEnd = at("2026-04-20T03:30:00Z");
         },
         {},
         {"Its biggest move within 6 hours: from 0.200 at 2026-04-20T02:00:00Z to 0.400 at 2026-04-20T03:30:00Z."}},
        {"a spot price below its line",
         [](AnalysisContext& c) {
             c.facts = MarketFacts{};
             c.facts->spot = SpotPrice{.asset = "ETH", .name = "Ethereum", .price = 100, .source = "Binance",
                                       .at = at("2026-04-20T09:59:30Z"), .strike = 95, .volatility = std::nullopt,
                                       .volatilityDays = std::nullopt, .roughYes = std::nullopt,
                                       .roughKind = std::nullopt, .wanted = std::nullopt};
         },
         {"Ethereum spot price now: $100.00 (Binance, 2026-04-20T09:59:30Z). The line in the question is $95.00, "
          "5.0% below the spot price."},
         {}},
        {"a finished game",
         [](AnalysisContext& c) {
             c.facts = MarketFacts{};
             c.facts->startsAt = at("2026-04-19T19:00:00Z");
             c.facts->game = MarketFacts::GameState::finished;
         },
         {"The game started at 2026-04-19T19:00:00Z and has finished; the market is waiting to settle."},
         {}},
        {"a live game without a score",
         [](AnalysisContext& c) {
             c.facts = MarketFacts{};
             c.facts->startsAt = at("2026-04-20T09:00:00Z");
             c.facts->game = MarketFacts::GameState::live;
         },
         {"The game started at 2026-04-20T09:00:00Z and is being played now. The price moves with the game; news "
          "from before the start is out of date."},
         {}},
        {"a start without a game state reads as upcoming",
         [](AnalysisContext& c) {
             c.facts = MarketFacts{};
             c.facts->startsAt = at("2026-04-21T18:30:00Z");
         },
         {"The game starts at 2026-04-21T18:30:00Z."},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisContext ctx = bareContext();
        c.change(ctx);
        const std::string text = AnalystPrompt::context(ctx, false);
        for (const auto& line : c.present) EXPECT_TRUE(hasLine(text, line)) << line << "\nin\n" << text;
        for (const auto& line : c.absent) EXPECT_THAT(text, Not(HasSubstr(line)));
        EXPECT_THAT(text, Not(EndsWith("\n")));
    }
}

TEST(AnalystPrompt, ShowsAtMostFourteenSourcesCutToLength) {
    AnalysisContext ctx = bareContext();
    ctx.sources.push_back({1, Source::Kind::rules, "Resolution rules", std::string(5000, 'r'), std::nullopt, std::nullopt});
    for (int id = 2; id <= 20; ++id) {
        ctx.sources.push_back({id, Source::Kind::headline, "Outlet " + std::to_string(id), std::string(2000, 'h'),
                               "https://n/" + std::to_string(id), at("2026-04-19T08:00:00Z")});
    }
    struct Case {
        bool compact;
        std::size_t shown, rulesCut, textCut;
    };
    for (const Case c : {Case{false, 14, 3500, 1500}, Case{true, 6, 700, 300}}) {
        SCOPED_TRACE(c.compact);
        const auto all = lines(AnalystPrompt::context(ctx, c.compact));
        const auto heading = std::find(all.begin(), all.end(), "SOURCES (cite by number, quote exactly):");
        ASSERT_NE(heading, all.end());
        const std::vector<std::string> listed(heading + 1, all.end());
        ASSERT_EQ(listed.size(), c.shown);
        EXPECT_EQ(listed[0], "[1] Resolution rules: " + std::string(c.rulesCut, 'r'));
        EXPECT_EQ(listed[1], "[2] Outlet 2 (2026-04-19): " + std::string(c.textCut, 'h'));
        EXPECT_TRUE(listed.back().starts_with("[" + std::to_string(c.shown) + "] Outlet ")) << listed.back();
    }
}

TEST(AnalystPrompt, CutsCountCharactersNotBytes) {
    AnalysisContext ctx = bareContext();
    std::string accents;
    for (int i = 0; i < 400; ++i) accents += "e\u0301";  // 400 characters of 3 bytes each
    ctx.sources.push_back({1, Source::Kind::page, "Page", accents, std::nullopt, std::nullopt});
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "e\u0301";
    EXPECT_TRUE(hasLine(AnalystPrompt::context(ctx, true), "[1] Page: " + expected));
}

TEST(AnalystPrompt, PriceLineUsesOneDecimalOnlyAtTheEnds) {
    struct Case {
        const char* name;
        std::vector<Outcome> outcomes;
        const char* line;
    };
    const Case cases[] = {
        {"middle prices", {{"Yes", 0.63, std::nullopt}, {"No", 0.37, std::nullopt}}, "Yes is 63%, No is 37%"},
        {"above 90 and below 10", {{"A", 0.955, std::nullopt}, {"B", 0.045, std::nullopt}}, "A is 95.5%, B is 4.5%"},
        {"exactly 90 and 10 are whole", {{"A", 0.9, std::nullopt}, {"B", 0.1, std::nullopt}}, "A is 90%, B is 10%"},
        {"no outcomes", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Market market;
        market.outcomes = c.outcomes;
        EXPECT_EQ(AnalystPrompt::priceLine(market), c.line);
    }
}

TEST(AnalystPrompt, SchemaNamesTheOutcomeRangeAndTheWordSets) {
    const Json schema = AnalystPrompt::schema(4);
    EXPECT_EQ(schema["properties"]["leanOutcome"]["description"],
              "1-4 = outcome the evidence favours versus its price; 0 = none.");
    EXPECT_EQ(schema["required"], Json({"summary", "leanOutcome", "leanStrength", "newsMaterial", "claims",
                                        "rulesRisk", "rulesNotes", "evidenceQuality"}));
    EXPECT_EQ(schema["additionalProperties"], false);
    EXPECT_EQ(schema["properties"]["leanStrength"]["enum"], Json({"none", "slight", "moderate", "strong"}));
    EXPECT_EQ(schema["properties"]["claims"]["items"], AnalystPrompt::claimSchema());
    EXPECT_EQ(schema["properties"]["rulesNotes"]["items"]["properties"]["stance"]["enum"],
              Json({"supports", "opposes", "neutral"}));
    EXPECT_EQ(schema["properties"]["evidenceQuality"]["enum"], Json({"low", "medium", "high"}));
}

TEST(AnalystPrompt, FooterQuotesTheFirstOutcome) {
    EXPECT_EQ(AnalystPrompt::footer(3, "Alice Moreno"),
              "Return JSON with keys: summary, leanOutcome (0-3), leanStrength (none|slight|moderate|strong), "
              "newsMaterial (bool), claims [{text, stance (supports|opposes|neutral, ALWAYS about outcome 1 \"Alice "
              "Moreno\": supports = makes \"Alice Moreno\" more likely, opposes = makes \"Alice Moreno\" less likely, "
              "whatever leanOutcome is), sourceID (a news source, never the rules), quote}], rulesRisk "
              "(low|medium|high), rulesNotes [same shape, citing the rules], evidenceQuality (low|medium|high).");
    AnalysisContext ctx = bareContext();
    ctx.market.outcomes.clear();
    EXPECT_THAT(AnalystPrompt::build(ctx, false), HasSubstr("ALWAYS about outcome 1 \"outcome 1\""));
}

}  // namespace
}  // namespace ondrika
