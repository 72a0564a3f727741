#include "core/engine/fair_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace ondrika {
namespace {

using Level = AIJudgement::Level;
using Strength = AIJudgement::Strength;

// Rules texts and what the rules check makes of them.
const char* const kUnclearRules = "Resolves Yes if it rains in Paris on the day.";
const char* const kCleanRules = "This market resolves per the Bureau of Labor Statistics CPI release.";
const char* const kTrapRules = "The market resolves Yes if the rate is cut for any period of time.";
const char* const kReportingRules = "It resolves according to a consensus of credible reporting.";

Market market(std::vector<double> prices, const char* rules = kUnclearRules) {
    Market result;
    result.details = rules;
    const char* names[] = {"Yes", "No", "Draw", "Other"};
    for (std::size_t i = 0; i < prices.size(); ++i) result.outcomes.push_back({names[i], prices[i], std::nullopt});
    return result;
}

EdgeEngine::Signals flow(double dollars) {
    EdgeEngine::Signals signals;
    signals.whaleNetFlow = dollars;
    return signals;
}

std::vector<std::string> labels(const FairEstimate& estimate) {
    std::vector<std::string> result;
    for (const auto& step : estimate.steps) result.push_back(step.label);
    return result;
}

const FairStep* stepNamed(const FairEstimate& estimate, const std::string& label) {
    for (const auto& step : estimate.steps) {
        if (step.label == label) return &step;
    }
    return nullptr;
}

AIDecisions newsDecisions(double more, double same, double less, AITier tier = AITier::standard) {
    AIDecisions decisions;
    decisions.news = AIDecisions::News{more, same, less};
    decisions.engine = "Doz";
    decisions.tier = tier;
    return decisions;
}

AIDecisions rulesDecisions(double none, double minor, double serious, AITier tier = AITier::standard) {
    AIDecisions decisions;
    decisions.rules = AIDecisions::Rules{none, minor, serious};
    decisions.engine = "Doz";
    decisions.tier = tier;
    return decisions;
}

AIJudgement lean(std::int64_t outcome, Strength strength, Level quality = Level::high) {
    AIJudgement judgement;
    judgement.leanOutcome = outcome;
    judgement.leanStrength = strength;
    judgement.evidenceQuality = quality;
    judgement.claims = {{"a", AIJudgement::Stance::supports, 2, "q"},
                        {"b", AIJudgement::Stance::opposes, 2, "q"},
                        {"c", AIJudgement::Stance::supports, 3, "q"}};
    return judgement;
}

TEST(FairValue, ShippedParametersWithoutAIGiveTheNormalisedPrices) {
    const auto estimate = FairValue::estimate(market({0.6, 0.5}), {}, std::nullopt, std::nullopt, std::nullopt,
                                              EngineParams::shipped(), false);
    ASSERT_EQ(estimate.probabilities.size(), 2u);
    EXPECT_DOUBLE_EQ(estimate.probabilities[0], 0.6 / 1.1);
    EXPECT_NEAR(estimate.probabilities[0], 0.5454545, 1e-7);
    EXPECT_NEAR(estimate.probabilities[1], 0.4545454, 1e-7);
    EXPECT_EQ(labels(estimate), (std::vector<std::string>{"Market price", "Calibration", "Large-trader flow"}));
    EXPECT_TRUE(estimate.steps[0].applied);
    EXPECT_FALSE(estimate.steps[0].note);
    EXPECT_FALSE(estimate.steps[1].applied);
    EXPECT_NEAR(estimate.steps[1].lead, 0.6 / 1.1, 1e-12) << "k 1 and bias 0 change nothing";
    EXPECT_EQ(estimate.steps[1].note, EngineParams().calibration.note);
    EXPECT_FALSE(estimate.steps[2].applied);
    EXPECT_EQ(estimate.steps[2].note, "Net +$0 on Yes");
    EXPECT_EQ(estimate.stakeScale, 1);
    EXPECT_FALSE(estimate.vetoReason);
}

TEST(FairValue, DegenerateMarkets) {
    const auto none = FairValue::estimate(market({}), {}, std::nullopt, std::nullopt, std::nullopt,
                                          EngineParams::shipped(), true);
    EXPECT_TRUE(none.probabilities.empty());
    EXPECT_TRUE(none.steps.empty());
    EXPECT_EQ(none.stakeScale, 0);
    EXPECT_EQ(none.vetoReason, "No outcomes");

    const auto zero = FairValue::estimate(market({0, 0}), {}, std::nullopt, std::nullopt, std::nullopt,
                                          EngineParams::shipped(), false);
    EXPECT_EQ(zero.probabilities, (std::vector<double>{0, 0})) << "prices summing to 0 stay unnormalised";

    EngineParams noScale;
    noScale.whaleScale = 0;
    const auto scaled = FairValue::estimate(market({0.5, 0.5}), flow(0), std::nullopt, std::nullopt, std::nullopt,
                                            noScale, true);
    const FairStep* step = stepNamed(scaled, "Large-trader flow");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->lead, 0.5) << "a scale of 0 without flow nudges nothing";
    EXPECT_TRUE(json::allFinite(toJson(scaled)));
}

// Each forecasting stage is recorded either way; it moves prices only when validated or experimental.
TEST(FairValue, EachSignalMovesPricesOnlyWhenValidatedOrExperimental) {
    struct Gate {
        const char* name;
        bool validated;
        bool experimental;
        bool applied;
    };
    const Gate gates[] = {
        {"neither", false, false, false},
        {"validated", true, false, true},
        {"experimental", false, true, true},
    };
    struct Stage {
        const char* label;
        std::function<EngineParams(bool)> params;
        Market market;
        EdgeEngine::Signals signals;
        std::optional<AIJudgement> judgement;
        std::optional<AITier> tier;
        std::optional<AIDecisions> decisions;
        double proposed;  // the first outcome's probability the stage proposes
    };
    const double calibrated = 1 / (1 + std::exp(-(0.2 + 2 * std::log(0.6 / 0.4))));
    const double calibratedSecond = 1 / (1 + std::exp(-(0.2 + 2 * std::log(0.4 / 0.6))));
    const Stage stages[] = {
        {"Calibration",
         [](bool on) {
             EngineParams p;
             p.calibrationK = 2;
             p.calibrationBias = 0.2;
             p.calibration.validated = on;
             return p;
         },
         market({0.6, 0.4}), {}, std::nullopt, std::nullopt, std::nullopt,
         calibrated / (calibrated + calibratedSecond)},
        {"Large-trader flow",
         [](bool on) {
             EngineParams p;
             p.whaleFlow.validated = on;
             return p;
         },
         market({0.5, 0.5}), flow(50000), std::nullopt, std::nullopt, std::nullopt, 0.5 + 0.03 * std::tanh(1.0)},
        {"News evidence (AI decision)",
         [](bool on) {
             EngineParams p;
             p.aiLean.validated = on;
             return p;
         },
         market({0.5, 0.5}), {}, std::nullopt, std::nullopt, newsDecisions(0.8, 0.1, 0.1), 0.5 + 0.5 * 0.7 * 0.04},
        {"News & rules evidence (AI)",
         [](bool on) {
             EngineParams p;
             p.aiLean.validated = on;
             return p;
         },
         market({0.5, 0.5}), {}, lean(1, Strength::moderate, Level::medium), AITier::pro, std::nullopt,
         0.5 + 0.75 * 0.025},
    };
    for (const auto& stage : stages) {
        for (const auto& gate : gates) {
            SCOPED_TRACE(std::string(stage.label) + ", " + gate.name);
            const auto estimate = FairValue::estimate(stage.market, stage.signals, stage.judgement, stage.tier,
                                                      stage.decisions, stage.params(gate.validated), gate.experimental);
            const FairStep* step = stepNamed(estimate, stage.label);
            ASSERT_TRUE(step);
            EXPECT_EQ(step->applied, gate.applied);
            EXPECT_NEAR(step->lead, stage.proposed, 1e-12);
            const double moved = gate.applied ? stage.proposed : stage.market.outcomes[0].price;
            EXPECT_NEAR(estimate.probabilities[0], moved, 1e-12);
            EXPECT_NEAR(estimate.probabilities[0] + estimate.probabilities[1], 1, 1e-12);
        }
    }
}

TEST(FairValue, CalibrationLeftAtOneAndZeroIsNeverApplied) {
    EngineParams params;
    params.calibration.validated = true;
    params.calibrationGroups = {{7, 1, 0}, {1000, 2, 0}};
    EdgeEngine::Signals signals;
    signals.daysToResolution = 3;
    auto estimate = FairValue::estimate(market({0.6, 0.4}), signals, std::nullopt, std::nullopt, std::nullopt, params,
                                        false);
    EXPECT_FALSE(stepNamed(estimate, "Calibration")->applied) << "the group for 3 days is (1, 0)";
    signals.daysToResolution = 30;
    estimate = FairValue::estimate(market({0.6, 0.4}), signals, std::nullopt, std::nullopt, std::nullopt, params, false);
    EXPECT_TRUE(stepNamed(estimate, "Calibration")->applied) << "the group for 30 days is (2, 0)";
    EXPECT_NEAR(estimate.probabilities[0], 0.36 / 0.52, 1e-12);
}

TEST(FairValue, LargeTraderFlow) {
    struct Case {
        const char* name;
        std::vector<double> prices;
        double flow;
        bool applied;
        double lead;
        const char* note;
    };
    const Case cases[] = {
        {"fifty thousand nudges by 0.03 tanh(1)", {0.5, 0.5}, 50000, true, 0.5 + 0.0228478, "Net +$50000 on Yes"},
        {"ten dollars is below a tenth of a point", {0.5, 0.5}, 10, false, 0.5 + 0.03 * std::tanh(10.0 / 50000), "Net +$10 on Yes"},
        {"held at 0.99", {0.985, 0.015}, 50000, true, 0.99, "Net +$50000 on Yes"},
        {"flow away from the first outcome", {0.5, 0.5}, -12345.6, true, 0.5 + 0.03 * std::tanh(-12345.6 / 50000),
         "Net -$12346 on Yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto estimate = FairValue::estimate(market(c.prices), flow(c.flow), std::nullopt, std::nullopt,
                                                  std::nullopt, EngineParams::shipped(), true);
        const FairStep* step = stepNamed(estimate, "Large-trader flow");
        ASSERT_TRUE(step);
        EXPECT_EQ(step->applied, c.applied);
        EXPECT_NEAR(step->lead, c.lead, 1e-7);
        EXPECT_EQ(step->note, c.note);
    }
    const auto threeWay = FairValue::estimate(market({0.5, 0.3, 0.2}), flow(50000), std::nullopt, std::nullopt,
                                              std::nullopt, EngineParams::shipped(), true);
    EXPECT_FALSE(stepNamed(threeWay, "Large-trader flow")) << "only two-outcome markets have a flow step";
}

TEST(FairValue, TypedDecisions) {
    struct Case {
        const char* name;
        AIDecisions decisions;
        const char* rules;
        std::optional<std::string> veto;
        double stakeScale;
        std::optional<std::string> rulesNote;  // nullopt: no rules step
    };
    AIDecisions offTopic = newsDecisions(0.6, 0.2, 0.2);
    offTopic.relevance = AIDecisions::Relevance{0.2, 0.3, 0.5};
    const std::string serious70 =
        "Resolution rules look risky (70% chance of a serious trap). Read them before betting.";
    const std::string serious90 =
        "Resolution rules look risky (90% chance of a serious trap). Read them before betting.";
    const std::string clean = "Clean: one named source (the Bureau of Labor Statistics) and no known trap wording";
    const Case cases[] = {
        {"serious 0.7 vetoes", rulesDecisions(0.1, 0.2, 0.7), kUnclearRules, serious70, 1, std::nullopt},
        {"a clean rules check drops a veto that is not strong", rulesDecisions(0.1, 0.2, 0.7), kCleanRules,
         std::nullopt, 1, clean + "; the AI's rules warning was overruled"},
        {"serious 0.9 is a strong veto a clean check keeps", rulesDecisions(0.05, 0.05, 0.9), kCleanRules, serious90,
         1, clean},
        {"a basic tier only warns, and the warning halves an unclear stake",
         rulesDecisions(0.05, 0.05, 0.9, AITier::basic), kUnclearRules, std::nullopt, 0.5, std::nullopt},
        {"a minor trap warns", rulesDecisions(0.5, 0.3, 0.2), kUnclearRules, std::nullopt, 0.5, std::nullopt},
        {"a warning overruled by a clean check", rulesDecisions(0.5, 0.3, 0.2), kCleanRules, std::nullopt, 1,
         clean + "; the AI's rules warning was overruled"},
        {"no trap, no warning", rulesDecisions(0.8, 0.1, 0.1), kUnclearRules, std::nullopt, 1, std::nullopt},
        {"sources mostly off the question scale the stake", offTopic, kUnclearRules, std::nullopt, 0.75,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto estimate = FairValue::estimate(market({0.5, 0.5}, c.rules), {}, std::nullopt, std::nullopt,
                                                  c.decisions, EngineParams::shipped(), true);
        EXPECT_EQ(estimate.vetoReason, c.veto);
        EXPECT_EQ(estimate.stakeScale, c.stakeScale);
        const FairStep* rules = stepNamed(estimate, "Rules check");
        ASSERT_EQ(rules != nullptr, c.rulesNote.has_value());
        if (rules) {
            EXPECT_EQ(rules->note, c.rulesNote);
        }
    }
}

TEST(FairValue, DecisionNewsStep) {
    AIDecisions decisions = newsDecisions(0.55, 0.25, 0.2);
    decisions.relevance = AIDecisions::Relevance{0.6, 0.3, 0.1};
    auto estimate = FairValue::estimate(market({0.5, 0.5}), {}, std::nullopt, std::nullopt, decisions,
                                        EngineParams::shipped(), true);
    const FairStep* step = stepNamed(estimate, "News evidence (AI decision)");
    ASSERT_TRUE(step);
    EXPECT_NEAR(step->lead, 0.5 + 0.75 * 0.35 * 0.04, 1e-12);
    EXPECT_EQ(step->note, "Doz: more likely 55% · same 25% · less likely 20% · sources relevant 75%");

    EngineParams noSteps;
    noSteps.aiLeanSteps.clear();
    estimate = FairValue::estimate(market({0.5, 0.5}), {}, std::nullopt, std::nullopt, decisions, noSteps, true);
    EXPECT_NEAR(stepNamed(estimate, "News evidence (AI decision)")->lead, 0.5 + 0.75 * 0.35 * 0.04, 1e-12)
        << "an empty step list falls back to 0.04";

    decisions.tier = AITier::basic;
    estimate = FairValue::estimate(market({0.5, 0.5}), {}, std::nullopt, std::nullopt, decisions,
                                   EngineParams::shipped(), true);
    EXPECT_FALSE(stepNamed(estimate, "News evidence (AI decision)")->applied) << "a basic tier never moves prices";

    const auto threeWay = FairValue::estimate(market({0.5, 0.3, 0.2}), {}, std::nullopt, std::nullopt,
                                              newsDecisions(0.8, 0.1, 0.1), EngineParams::shipped(), true);
    EXPECT_EQ(labels(threeWay), (std::vector<std::string>{"Market price", "Calibration"}));
}

TEST(FairValue, DecisionsOverrideTheJudgement) {
    AIJudgement judgement = lean(1, Strength::strong, Level::low);
    judgement.rulesRisk = Level::high;
    const auto estimate = FairValue::estimate(market({0.5, 0.5}), {}, judgement, AITier::pro,
                                              newsDecisions(0.8, 0.1, 0.1), EngineParams::shipped(), true);
    EXPECT_EQ(labels(estimate),
              (std::vector<std::string>{"Market price", "Calibration", "Large-trader flow", "News evidence (AI decision)"}));
    EXPECT_FALSE(estimate.vetoReason) << "the judgement's rules risk is ignored";
    EXPECT_EQ(estimate.stakeScale, 1) << "and so is its evidence quality";
}

TEST(FairValue, JudgementLean) {
    EngineParams params;
    params.aiLean.validated = true;
    const auto estimate = FairValue::estimate(market({0.5, 0.3, 0.2}), {}, lean(2, Strength::strong), AITier::pro,
                                              std::nullopt, params, false);
    ASSERT_EQ(estimate.probabilities.size(), 3u);
    EXPECT_NEAR(estimate.probabilities[1], 0.34, 1e-12);
    EXPECT_NEAR(estimate.probabilities[0], 0.66 * 5 / 7, 1e-12);
    EXPECT_NEAR(estimate.probabilities[2], 0.66 * 2 / 7, 1e-12);
    const FairStep* step = stepNamed(estimate, "News & rules evidence (AI)");
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->applied);
    EXPECT_NEAR(step->lead, 0.66 * 5 / 7, 1e-12);
    EXPECT_EQ(step->note, "Strong lean to No, 2 verified quote(s)");

    // The others share what the lean leaves, however small they are: 1e-20 added to 0.99 and taken
    // off again is 0, which would leave them unscaled and the probabilities summing to 0.99.
    const auto tiny = FairValue::estimate(market({1e-20, 1}), {}, lean(2, Strength::strong), AITier::pro,
                                          std::nullopt, params, false);
    ASSERT_EQ(tiny.probabilities.size(), 2u);
    EXPECT_NEAR(tiny.probabilities[1], 0.99, 1e-12);
    EXPECT_NEAR(tiny.probabilities[0], 0.01, 1e-12);

    struct Case {
        const char* name;
        AIJudgement judgement;
        std::optional<AITier> tier;
        std::vector<double> steps;
        bool hasStep;
        bool applied;
    };
    const Case cases[] = {
        {"lean outcome 0 is no lean", lean(0, Strength::strong), AITier::pro, {0.01, 0.025, 0.04}, false, false},
        {"a lean beyond the outcomes", lean(3, Strength::strong), AITier::pro, {0.01, 0.025, 0.04}, false, false},
        {"a negative lean", lean(-4, Strength::strong), AITier::pro, {0.01, 0.025, 0.04}, false, false},
        {"strength none", lean(1, Strength::none), AITier::pro, {0.01, 0.025, 0.04}, false, false},
        {"no step entry for the strength", lean(1, Strength::strong), AITier::pro, {0.01, 0.025}, false, false},
        {"a basic tier is recorded, not applied", lean(1, Strength::slight), AITier::basic, {0.01, 0.025, 0.04}, true,
         false},
        {"no tier is recorded, not applied", lean(1, Strength::slight), std::nullopt, {0.01, 0.025, 0.04}, true, false},
        {"a standard tier applies", lean(1, Strength::slight), AITier::standard, {0.01, 0.025, 0.04}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineParams p = params;
        p.aiLeanSteps = c.steps;
        const auto result = FairValue::estimate(market({0.5, 0.5}), {}, c.judgement, c.tier, std::nullopt, p, false);
        const FairStep* found = stepNamed(result, "News & rules evidence (AI)");
        ASSERT_EQ(found != nullptr, c.hasStep);
        if (found) {
            EXPECT_EQ(found->applied, c.applied);
        }
    }
}

TEST(FairValue, JudgementRulesRiskAndTheRulesCheck) {
    struct Case {
        const char* name;
        Level risk;
        Level quality;
        std::optional<AITier> tier;
        std::vector<AIJudgement::Claim> notes;
        const char* rules;
        std::optional<std::string> veto;
        double stakeScale;
    };
    const std::vector<AIJudgement::Claim> noted = {{"Settles on the first announcement.", AIJudgement::Stance::neutral, 1, "q"}};
    const Case cases[] = {
        {"high risk from a basic tier only warns, halving an unclear stake", Level::high, Level::high, AITier::basic,
         {}, kUnclearRules, std::nullopt, 0.5},
        {"medium risk warns", Level::medium, Level::high, AITier::pro, {}, kUnclearRules, std::nullopt, 0.5},
        {"low risk does nothing", Level::low, Level::high, AITier::pro, {}, kUnclearRules, std::nullopt, 1},
        {"high risk quotes the first note", Level::high, Level::high, AITier::pro, noted, kUnclearRules,
         "Resolution rules look risky: Settles on the first announcement.", 1},
        {"high risk without a tier still vetoes", Level::high, Level::high, std::nullopt, {}, kUnclearRules,
         "Resolution rules look risky: see note", 1},
        {"the judgement's veto is strong, so a clean check keeps it", Level::high, Level::high, AITier::pro, {},
         kCleanRules, "Resolution rules look risky: see note", 1},
        {"low evidence scales the stake", Level::low, Level::low, AITier::pro, {}, kUnclearRules, std::nullopt, 0.75},
        {"a trap with low evidence", Level::low, Level::low, AITier::pro, {}, kTrapRules, std::nullopt, 0.375},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIJudgement judgement = lean(0, Strength::none, c.quality);
        judgement.rulesRisk = c.risk;
        judgement.rulesNotes = c.notes;
        const auto estimate = FairValue::estimate(market({0.5, 0.5}, c.rules), {}, judgement, c.tier, std::nullopt,
                                                  EngineParams::shipped(), false);
        EXPECT_EQ(estimate.vetoReason, c.veto);
        EXPECT_EQ(estimate.stakeScale, c.stakeScale);
    }
}

TEST(FairValue, RulesCheckSteps) {
    struct Case {
        const char* name;
        const char* rules;
        std::vector<std::string> notes;  // of the rules steps, in order
        std::vector<bool> applied;
    };
    const Case cases[] = {
        {"unclear rules add no step", kUnclearRules, {}, {}},
        {"clean rules", kCleanRules,
         {"Clean: one named source (the Bureau of Labor Statistics) and no known trap wording"}, {true}},
        {"a trap quotes its sentence and reason", kTrapRules,
         {"\"The market resolves Yes if the rate is cut for any period of time.\" Even a brief, temporary change "
          "counts."},
         {true}},
        {"reporting-based rules add a step that is not applied", kReportingRules,
         {"No single official source: the outcome depends on how events are reported or defined. \"It resolves "
          "according to a consensus of credible reporting.\""},
         {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto estimate = FairValue::estimate(market({0.7, 0.3}, c.rules), {}, std::nullopt, std::nullopt,
                                                  std::nullopt, EngineParams::shipped(), false);
        std::vector<std::string> notes;
        std::vector<bool> applied;
        for (const auto& step : estimate.steps) {
            if (step.label != "Rules check") continue;
            notes.push_back(step.note.value_or(""));
            applied.push_back(step.applied);
            EXPECT_EQ(step.lead, 0.7);
        }
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(applied, c.applied);
    }
}

}  // namespace
}  // namespace ondrika
