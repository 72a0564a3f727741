/*
 * Checks how a finished report becomes a chat answer: the report is told in plain sentences as a
 * source numbered 0, that source and the report's own go into a prompt with recent turns, and the
 * model's JSON reply is read and filtered by its quotes. The tests follow that path stage by
 * stage, then run it whole against a scripted model, and end with the stored form of a turn. Tests
 * that need a report share one fixture and one fixed clock; where two texts are compared, both
 * must be built with that same clock.
 */
#include "core/ai/coach.h"

#include <gtest/gtest.h>

#include "core/ai/analyst_prompt.h"
#include "core/analysis/verdict.h"
#include "core/evidence/ai_error.h"
#include "core/util/encoding.h"
#include "support/fakes.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using Stance = AIJudgement::Stance;
using testing::at;

// Thirty minutes after the fixture's creation time. Verdict::of takes a clock too, so the expected
// text matches only if the test and the code under test read the same instant.
const testing::FakeClock reportClock(at("2026-03-01T12:30:00Z"));

// A Fed market with a pick, a judgement, a fee, audited steps, a veto and the news decision.
AnalysisReport fedReport() {
    // Built anew on each call, so a caller may change its copy freely. Several expected strings
    // below are worked out from these numbers, so a new price, fee or probability here has to be
    // carried into them.
    AnalysisReport report;
    report.id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    report.createdAt = at("2026-03-01T12:00:00Z");
    report.market.venue = Venue::polymarket;
    report.market.question = "Will the Fed cut rates in March?";
    report.market.details = "Resolves Yes if the FOMC lowers the target range at its March meeting.";
    report.market.outcomes = {{"Yes", 0.42, "111"}, {"No", 0.58, "222"}};
    // Bid and ask differ from the quoted 0.42, which shows where the costs come from: with the
    // quoted prices the all-in costs would be 43.7 and 59.7 cents, not the expected 44.7 and 60.7.
    report.market.bestBid = 0.41;
    report.market.bestAsk = 0.43;
    report.market.takerFeeRate = 0.07;
    report.market.endDate = at("2026-03-19T18:00:00Z");
    // One step is applied and one is not, so both forms of the step sentence occur. The fair value
    // of 45.0% is that of the last applied step; the 0.47 of the unapplied one must not appear as
    // the fair value.
    report.fair = {.probabilities = {0.45, 0.55},
                   .steps = {{"Market price", 0.42, true, std::nullopt},
                             {"Calibration", 0.45, true, "fitted on 240 markets"},
                             {"News lean", 0.47, false, std::nullopt}},
                   .stakeScale = 0.5,
                   .vetoReason = "Resolution rules look risky"};
    AIJudgement judgement;
    judgement.summary = "The committee signalled a pause.";
    // Outcome numbers in a judgement count from 1, so 2 means No, whereas the pick below reaches
    // the same outcome with index 1.
    judgement.leanOutcome = 2;
    judgement.leanStrength = AIJudgement::Strength::moderate;
    // These stances refer to outcome 2, No, but the text counts them for Yes. The two supports go
    // against Yes, the one opposes speaks for it and the neutral claim counts for neither, hence 1
    // and 2.
    judgement.claims = {{"Officials expect a hold", Stance::supports, 2, "a"},
                        {"Markets price a hold", Stance::supports, 2, "b"},
                        {"One governor wants a cut", Stance::opposes, 2, "c"},
                        {"The meeting is on March 18", Stance::neutral, 1, "d"}};
    judgement.stanceOutcome = 2;
    report.judgement = judgement;
    AIDecisions decisions;
    // The order is more likely, the same, less likely, seen from Yes. The text gives 0.2 as 20%
    // and 0.3 as 30% and leaves the middle value out.
    decisions.news = AIDecisions::News{0.2, 0.5, 0.3};
    decisions.engine = "Doz";
    decisions.tier = AITier::pro;
    report.decisions = decisions;
    // The ids 1 to 3 are the numbers a reply cites. Zero stays free for the analysis itself.
    report.sources = {
        {1, Source::Kind::rules, "Resolution rules", report.market.details, std::nullopt, std::nullopt},
        {2, Source::Kind::headline, "Reuters", "Fed officials expect to hold rates steady in March",
         "https://news.example/a", at("2026-03-01T09:30:00Z")},
        {3, Source::Kind::page, "Minutes", "Several participants noted that inflation remained elevated.",
         "https://pages.example/m", std::nullopt},
    };
    // Index 1 is No. The text repeats these stored figures: 0.585 becomes 58.5 cents, and the edge
    // of 0.035, which is 0.62 minus 0.585, becomes 3.5 points.
    report.pick = EdgeEngine::Pick{.outcomeIndex = 1, .outcomeName = "No", .price = 0.585, .fair = 0.62, .edge = 0.035};
    report.suggestedStake = 10;
    report.engineVersion = "engine-7";
    return report;
}

// Compares the entire text, so the order of the sentences, their rounding and the spaces between
// them all count.
TEST(CoachSourceZero, StatesTheAnalysisInPlainSentences) {
    const AnalysisReport report = fedReport();
    // Title and reason are taken from the verdict itself, so a new wording there leaves this test
    // passing; a missing or misplaced verdict does not.
    const Verdict verdict = Verdict::of(report, reportClock);
    // Costs by hand: Yes at the ask of 0.43 plus 0.07 x 0.43 x 0.57 in fee is 44.7 cents; No at one
    // minus the bid, 0.59, plus 0.07 x 0.59 x 0.41 is 60.7 cents.
    const std::string expected =
        "The market price of Yes is 42.0%. Ondrika's fair value for Yes is 45.0%. Ondrika suggests buying No at 58.5 "
        "cents including fees, an edge of 3.5 points. Ondrika's verdict: " +
        verdict.title + " " + verdict.reason +
        " Yes costs 44.7 cents a share all-in, so buying Yes only pays off for someone who believes Yes has more than "
        "a 44.7% chance. No costs 60.7 cents a share all-in, so buying No only pays off for someone who believes No "
        "has more than a 60.7% chance. Of the quoted points, 1 support Yes and 2 go against it. The taker fee rate "
        "on this market is 7% times price times one minus price, per share. Calibration is applied (fitted on 240 "
        "markets). News lean is shown but not applied because it has not been proven to beat the market. Ondrika "
        "only changes a market's price with signals that beat the market on past markets it never trained on; "
        "otherwise it trusts the price. Ondrika vetoed the pick: Resolution rules look risky The AI judged the news "
        "makes Yes more likely with probability 20% and less likely with probability 30%.";
    const Source source = Coach::engineSource(report, reportClock);
    EXPECT_EQ(source.text, expected);
    // Zero lies outside the report's own ids, so a reply can cite the analysis by number just as
    // it cites a headline or a page.
    EXPECT_EQ(source.id, 0);
    EXPECT_EQ(source.kind, Source::Kind::page);
    EXPECT_EQ(source.title, "Ondrika analysis");
    EXPECT_EQ(source.url, std::nullopt);
    EXPECT_EQ(source.publishedAt, std::nullopt);
}

// Each case alters one fixture report and lists fragments that must and must not appear. Because
// only fragments are compared, a new wording elsewhere in the text does not disturb a case about
// one condition.
TEST(CoachSourceZero, SentencesComeAndGoWithTheirConditions) {
    struct Case {
        const char* name;
        std::function<void(AnalysisReport&)> change;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Makes one claim for each stance, with the reference outcome counted from 1. The claim text
    // and quote are fillers, as only the stances and the reference decide the two counts.
    const auto claims = [](std::int64_t reference, std::vector<Stance> stances) {
        AIJudgement judgement;
        judgement.stanceOutcome = reference;
        for (const Stance stance : stances) judgement.claims.push_back({"claim", stance, 1, "q"});
        return judgement;
    };
    const Case cases[] = {
        {"a market without outcomes",
         [](AnalysisReport& r) {
             // With no outcomes there is no name, price or probability to read, so the text falls
             // back to "outcome 1" and 0.0%. The empty judgement has no claims, hence 0 and 0. The
             // news decision is still there and has to use the same fallback name.
             r.market.outcomes.clear();
             r.fair.probabilities.clear();
             r.pick.reset();
             r.judgement = AIJudgement{};
         },
         {"The market price of outcome 1 is 0.0%.", "Ondrika's fair value for outcome 1 is 0.0%.",
          "No side has a proven edge after fees, so Ondrika does not suggest a bet.",
          "Of the quoted points, 0 support outcome 1 and 0 go against it.", "news makes outcome 1 more likely"},
         {"costs"}},
        {"three outcomes: supports of outcome 3 count against, its opposes nowhere",
         [&](AnalysisReport& r) {
             // Opposing Carol does not say whether Alice or Bob gains, so the two opposes are left
             // out, while supporting Carol does go against Alice: 0 and 1. With two outcomes the
             // same opposes would have counted for the first one.
             r.market.outcomes = {{"Alice", 0.5, std::nullopt}, {"Bob", 0.3, std::nullopt}, {"Carol", 0.2, std::nullopt}};
             r.judgement = claims(3, {Stance::supports, Stance::opposes, Stance::opposes, Stance::neutral});
         },
         {"Of the quoted points, 0 support Alice and 1 go against it."},
         {"costs"}},
        {"a three-outcome reference of 1",
         [&](AnalysisReport& r) {
             // The stances already refer to the first outcome here, so both directions count even
             // with three outcomes: two supports and one opposes give 2 and 1.
             r.market.outcomes = {{"Alice", 0.5, std::nullopt}, {"Bob", 0.3, std::nullopt}, {"Carol", 0.2, std::nullopt}};
             r.judgement = claims(1, {Stance::supports, Stance::supports, Stance::opposes});
         },
         {"Of the quoted points, 2 support Alice and 1 go against it."},
         {}},
        {"without a stance outcome the lean is the reference, raised to 1",
         [&](AnalysisReport& r) {
             // The helper sets a stance outcome, which is removed again so that the lean has to
             // serve as the reference. A lean of 0 names no outcome; raised to 1 it means Yes, so
             // the single supports counts for Yes.
             AIJudgement judgement = claims(1, {Stance::supports});
             judgement.stanceOutcome.reset();
             judgement.leanOutcome = 0;
             r.judgement = judgement;
         },
         {"Of the quoted points, 1 support Yes and 0 go against it."},
         {}},
        {"two outcomes on the venue other",
         [](AnalysisReport& r) { r.market.venue = Venue::other; },
         {"Of the quoted points"},
         {"costs"}},
        {"no fee", [](AnalysisReport& r) { r.market.takerFeeRate = 0.0; }, {}, {"taker fee"}},
        {"an unknown fee", [](AnalysisReport& r) { r.market.takerFeeRate.reset(); }, {}, {"taker fee"}},
        {"no judgement, decisions without news, no veto",
         [](AnalysisReport& r) {
             // The decisions record stays in place and loses only its news, which must be enough
             // to drop the sentence on what the AI judged.
             r.judgement.reset();
             r.decisions->news.reset();
             r.fair.vetoReason.reset();
         },
         {"Ondrika only changes a market's price"},
         {"quoted points", "The AI judged", "vetoed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new report for each case keeps one case's change from leaking into the next.
        AnalysisReport report = fedReport();
        c.change(report);
        const std::string text = Coach::engineSource(report, reportClock).text;
        for (const auto& part : c.present) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        for (const auto& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
        // The capital M matters: the step named "Market price" must not get a sentence of its own,
        // while "The market price of" at the start of the text is expected.
        EXPECT_EQ(text.find("Market price is"), std::string::npos);
    }
}

CoachTurn answered(const std::string& question, const std::string& answer) {
    CoachTurn turn = CoachTurn::asking(question);
    // Fills in the answer as if a reply had come: no points, within scope, nothing dropped.
    turn.answer = CoachAnswer{answer, {}, false, 0};
    return turn;
}

TEST(CoachPrompt, TheEvidenceAsAnalysedThenTheLastFourTurnsAndTheQuestion) {
    const AnalysisReport report = fedReport();
    std::vector<CoachTurn> history;
    // Six answered turns are more than the four the prompt takes, so Q1 and Q2 must be gone and Q3
    // to Q6 must follow oldest first.
    for (int i = 1; i <= 6; ++i) history.push_back(answered("Q" + std::to_string(i), "A" + std::to_string(i)));
    const Coach::Prompt prompt = Coach::prompt(report, history, "What would change the call?", reportClock);

    // A fatal check, because the lines below index the list and step past its first element. Four
    // is the analysis plus the fixture's three sources, so each position equals the id found
    // there.
    ASSERT_EQ(prompt.sources.size(), 4u);
    EXPECT_EQ(prompt.sources[0], Coach::engineSource(report, reportClock));
    EXPECT_EQ(std::vector<Source>(prompt.sources.begin() + 1, prompt.sources.end()), report.sources);
    EXPECT_TRUE(prompt.user.starts_with("Today: 2026-03-01\n"));  // the report's day, not today's
    EXPECT_NE(prompt.user.find("[0] Ondrika analysis"), std::string::npos) << prompt.user;
    const std::string end =
        "\n\nEARLIER IN THIS CONVERSATION:\nQ: Q3\nA: A3\nQ: Q4\nA: A4\nQ: Q5\nA: A5\nQ: Q6\nA: A6"
        "\n\nQUESTION: What would change the call?\nReturn JSON: {answer, points [{text, stance, sourceID, quote}], "
        "outOfScope}.";
    // Comparing the end as one string also fixes the blank lines between the sections and keeps
    // the question after the history, right before the reply format.
    EXPECT_TRUE(prompt.user.ends_with(end)) << prompt.user;
}

TEST(CoachPrompt, UnansweredTurnsTakeTheirPlaceButSayNothing) {
    const AnalysisReport report = fedReport();
    // The last four turns are chosen before unanswered ones are skipped. Here they are Q3, Q4, the
    // failed Q5 and the pending Q6, so two are left; skipping first would have brought back Q1 and
    // Q2. Leaving out the pending Q6 also keeps the current question from being printed twice.
    CoachTurn failed = CoachTurn::asking("Q5");
    failed.error = "AI unavailable: timed out";
    const std::vector<CoachTurn> history = {answered("Q1", "A1"), answered("Q2", "A2"), answered("Q3", "A3"),
                                            answered("Q4", "A4"), failed, CoachTurn::asking("Q6")};
    const std::string user = Coach::prompt(report, history, "Q6", reportClock).user;
    EXPECT_TRUE(user.ends_with("\n\nEARLIER IN THIS CONVERSATION:\nQ: Q3\nA: A3\nQ: Q4\nA: A4\n\nQUESTION: Q6\n"
                               "Return JSON: {answer, points [{text, stance, sourceID, quote}], outOfScope}."))
        << user;

    // If no chosen turn has an answer, the heading goes as well and does not stand above nothing.
    const std::string alone = Coach::prompt(report, {failed}, "Q6", reportClock).user;
    EXPECT_EQ(alone.find("EARLIER"), std::string::npos);
    EXPECT_NE(alone.find("SOURCES (cite by number, quote exactly):\n[0]"), std::string::npos) << alone;
}

TEST(CoachSchema, AsksForAnswerPointsAndScope) {
    const Json schema = Coach::schema();
    EXPECT_EQ(schema["type"], "object");
    EXPECT_EQ(schema["additionalProperties"], false);
    EXPECT_EQ(schema["required"], Json::array({"answer", "points", "outOfScope"}));
    EXPECT_EQ(schema["properties"]["answer"],
              Json({{"type", "string"}, {"description", "2-5 plain sentences for a beginner."}}));
    // Points use the claim schema of the analyst prompt, so the model is asked for a stance too,
    // although CoachAnswer::Point holds just text, source and quote.
    EXPECT_EQ(schema["properties"]["points"], Json({{"type", "array"}, {"items", AnalystPrompt::claimSchema()}}));
    EXPECT_EQ(schema["properties"]["outOfScope"], Json({{"type", "boolean"}}));
    // The count of dropped points is worked out when Coach::ask checks the quotes, so the model
    // must not be offered a field for it.
    EXPECT_FALSE(schema["properties"].contains("droppedPoints"));
}

// Parsing skips a point that lacks its text or a readable source number, but fails the whole reply
// on a broken object or on a text, quote or flag of the wrong JSON type. Skipped points are not
// counted: droppedPoints stays 0 here.
TEST(CoachParse, ReadsTolerantlyAndFailsOnlyOnWhatCannotBeRead) {
    using Point = CoachAnswer::Point;
    struct Case {
        const char* name;
        std::string reply;
        CoachAnswer expected;
    };
    // Three of the seven points survive. The source "3" given as text is read as 3, 2.9 is cut to
    // 2, and a missing quote becomes empty. An unknown stance does no harm, as stances are not
    // kept.
    const Case cases[] = {
        {"an empty object", "{}", CoachAnswer{}},
        {"prose around the object",
         "Sure! Here it is:\n{\"answer\": \"The Fed is expected to hold.\", \"outOfScope\": false} Hope that helps.",
         CoachAnswer{"The Fed is expected to hold.", {}, false, 0}},
        {"points read like claims",
         R"({"answer": "a", "outOfScope": true, "points": [
              {"text": "Hold expected", "stance": "SUPPORTS", "sourceID": "3", "quote": "expect to hold"},
              {"text": "No quote", "stance": "sideways", "sourceID": 2},
              {"text": "", "sourceID": 1, "quote": "empty text"},
              {"sourceID": 1, "quote": "no text"},
              {"text": "No source", "quote": "q"},
              {"text": "Unreadable source", "sourceID": "two", "quote": "q"},
              {"text": "Fraction", "sourceID": 2.9, "quote": "q"}]})",
         CoachAnswer{"a", {Point{"Hold expected", 3, "expect to hold"}, Point{"No quote", 2, ""}, Point{"Fraction", 2, "q"}},
                     true, 0}},
        {"null values are absent", R"({"answer": null, "points": null, "outOfScope": null})", CoachAnswer{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Coach::parse(c.reply), c.expected);
    }

    // The first three contain no complete object. The others do have braces in order, but hold a
    // value of the wrong type or a trailing comma. The flag "true" as text is refused, although a
    // source number as text is accepted above.
    const char* const unreadable[] = {
        "no object here",
        "} backwards {",
        "{\"answer\": \"cut short\"",
        "{\"answer\": \"a\", \"outOfScope\": \"true\"}",
        "{\"answer\": 5}",
        "{\"points\": {\"text\": \"t\"}}",
        "{\"points\": [\"text\"]}",
        "{\"points\": [{\"text\": 1, \"sourceID\": 1}]}",
        "{\"points\": [{\"text\": \"t\", \"sourceID\": 1, \"quote\": []}]}",
        "{\"answer\": \"a\",}",
    };
    for (const char* reply : unreadable) {
        SCOPED_TRACE(reply);
        // Caught by hand because EXPECT_THROW checks just the type, while the kind and the detail
        // matter here too. The detail is the full reply, not the part between the braces.
        try {
            Coach::parse(reply);
            ADD_FAILURE() << "no error";
        } catch (const AIError& error) {
            EXPECT_EQ(error.kind(), AIError::Kind::badResponse);
            EXPECT_EQ(error.detail(), reply);
        }
    }
}

// A text back-end that answers with a fixed reply and keeps what it was asked.
class ScriptedTextModel final : public TextModel {
public:
    explicit ScriptedTextModel(std::string reply) : reply_(std::move(reply)) {}
    std::string complete(const std::string& system, const std::string& user, const Json& schema,
                         const CancelToken&) const override {
        // Recording comes before the failure check, so a call that throws is counted as well. The
        // parameters hide the members of the same name, hence this->.
        ++calls;
        this->system = system;
        this->user = user;
        this->schema = schema;
        if (failure) throw AIError::unavailable(failure);
        return reply_;
    }
    // TextModel declares complete as const, so the records must be mutable. Tests can therefore
    // hold the model itself as const.
    mutable int calls = 0;
    mutable std::string system, user;
    mutable Json schema;
    // Null means that the reply is returned. The pointer does not own its text, which has to
    // outlive the calls, as a string literal does.
    const char* failure = nullptr;

private:
    std::string reply_;
};

TEST(CoachAsk, KeepsOnlyThePointsWhoseQuotesAreInTheirSources) {
    const AnalysisReport report = fedReport();
    // The quote for source 0 comes from the generated analysis text. Source 9 does not exist.
    // "inflation remained" does stand in source 3 but is too short to count, and "stead" stops
    // inside "steady", so a match has to end with a word.
    const std::string reply = R"({"answer": "The Fed is expected to hold, so No is favoured.", "outOfScope": false,
        "points": [
          {"text": "Ondrika only moves prices with proven signals", "stance": "neutral", "sourceID": 0,
           "quote": "signals that beat the market on past markets it never trained on"},
          {"text": "Officials expect a hold", "stance": "opposes", "sourceID": 2,
           "quote": "Fed officials expect to hold rates steady"},
          {"text": "Cited a source that does not exist", "stance": "opposes", "sourceID": 9,
           "quote": "Fed officials expect to hold rates steady"},
          {"text": "Two words from a page", "stance": "neutral", "sourceID": 3, "quote": "inflation remained"},
          {"text": "Cut inside a word", "stance": "opposes", "sourceID": 2, "quote": "officials expect to hold rates stead"},
          {"text": "Words that are nowhere", "stance": "supports", "sourceID": 1, "quote": "the Fed will surely cut"},
          {"text": "", "sourceID": 1, "quote": "Resolves Yes if the FOMC lowers"}]})";
    const ScriptedTextModel model(reply);
    const std::vector<CoachTurn> history = {answered("Why No?", "Because of the fee.")};
    const CoachAnswer answer = Coach::ask("What would change the call?", report, history, model, {}, reportClock);

    EXPECT_EQ(answer.answer, "The Fed is expected to hold, so No is favoured.");
    EXPECT_FALSE(answer.outOfScope);
    // Seven points went in: two are kept in the order of the reply, four are counted as dropped,
    // and one was removed while parsing. The check is fatal because both points are indexed next.
    ASSERT_EQ(answer.points.size(), 2u);
    EXPECT_EQ(answer.points[0].sourceID, 0);
    EXPECT_EQ(answer.points[1].text, "Officials expect a hold");
    EXPECT_EQ(answer.droppedPoints, 4);  // the point without text was never counted

    // A rejected quote does not cause another request.
    EXPECT_EQ(model.calls, 1);
    EXPECT_STREQ(Coach::instructions, model.system.c_str());
    // Building the prompt again from the same report, history and clock shows that ask passes it
    // on unchanged.
    EXPECT_EQ(model.user, Coach::prompt(report, history, "What would change the call?", reportClock).user);
    EXPECT_EQ(model.schema, Coach::schema());
}

TEST(CoachAsk, TheBackEndsErrorsAndUnreadableRepliesPass) {
    const AnalysisReport report = fedReport();
    // The reply "{}" would parse, so an error can come only from the failure set below.
    ScriptedTextModel failing("{}");
    failing.failure = "server went away";
    try {
        Coach::ask("Why?", report, {}, failing, {}, reportClock);
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_STREQ(error.what(), "AI unavailable: server went away");
    }
    const ScriptedTextModel rambling("I think the Fed will hold, but who knows");
    try {
        Coach::ask("Why?", report, {}, rambling, {}, reportClock);
        ADD_FAILURE() << "no error";
    } catch (const AIError& error) {
        EXPECT_EQ(error.kind(), AIError::Kind::badResponse);
        // rfind from position 0 tests for a prefix; what follows it is not compared.
        EXPECT_EQ(std::string(error.what()).rfind("AI returned an unreadable answer: ", 0), 0u);
    }
}

TEST(CoachTurn, StoredFormRoundTripsAndChecksItsKeys) {
    CoachTurn turn = CoachTurn::asking("Why No?");
    EXPECT_TRUE(isUUID(turn.id));
    // The same question asked twice gives two ids, so turns are told apart by id and not by their
    // text.
    EXPECT_NE(turn.id, CoachTurn::asking("Why No?").id);
    // A turn without answer and error stores two keys; the absent ones are left out, not written
    // as null.
    EXPECT_EQ(toJson(turn), Json({{"id", turn.id}, {"question", "Why No?"}}));
    EXPECT_EQ(coachTurnFromJson(JsonDocument(toJson(turn))), turn);

    // Answer and error are both set, so a single round trip covers all the optional parts.
    turn.answer = CoachAnswer{"Because.", {{"Hold expected", 2, "expect to hold"}}, true, 2};
    turn.error = "AI unavailable: x";
    const Json stored = toJson(turn);
    EXPECT_EQ(stored["answer"],
              Json({{"answer", "Because."},
                    {"points", Json::array({{{"text", "Hold expected"}, {"sourceID", 2}, {"quote", "expect to hold"}}})},
                    {"outOfScope", true},
                    {"droppedPoints", 2}}));
    EXPECT_EQ(coachTurnFromJson(JsonDocument(stored)), turn);

    // Null reads as absent, although toJson does not write it.
    Json nulls = {{"id", turn.id}, {"question", "q"}, {"answer", nullptr}, {"error", nullptr}};
    EXPECT_EQ(coachTurnFromJson(JsonDocument(nulls)).answer, std::nullopt);

    // Copies a good record and removes one key, so a failure can come from that key alone.
    const auto without = [&](const char* key) {
        Json copy = stored;
        copy.erase(key);
        return copy;
    };
    Json badID = stored;
    badID["id"] = "turn-1";
    // An answer that is present must be complete: a missing count makes the whole turn fail and is
    // not taken as 0.
    Json answerWithoutDropped = stored;
    answerWithoutDropped["answer"].erase("droppedPoints");
    for (const Json& bad : {without("id"), without("question"), badID, answerWithoutDropped}) {
        EXPECT_THROW(coachTurnFromJson(JsonDocument(bad)), DecodeError) << bad.dump();
    }
}

}  // namespace
}  // namespace ondrika
