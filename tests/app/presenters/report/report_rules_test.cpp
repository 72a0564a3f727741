// The late sections of a report: the rules card, the AI's typed reading with its meters, the
// no-AI note, the working's steps and sources, the sources line and the footer.
#include <gtest/gtest.h>

#include "app/presenters/report/report_rules.h"
#include "core/analysis/verdict.h"
#include "app/state/report_samples.h"

namespace ondrika::testing {
namespace {

using AnswerView::RulesCard;

// Checks the functions that turn a report into the text, tints and rows of its later sections.
// They are called directly, with no presenter or state between: a test starts from sampleReport(),
// sets the few fields that matter and compares the returned value. Most of the rules are about
// which input wins when several speak, such as the rules check, the AI's judgement, its typed
// decisions and a veto. Tables of cases hold the boundaries, and SCOPED_TRACE names the failing
// row.
const std::string kCleanRules = "This market resolves Yes if Binance shows BTC above $100,000 on December 31.";
// Names no source and has no trap wording, so the check alone finds nothing to say about it.
const std::string kUnclearRules = "This market resolves Yes if it snows in Lisbon before the end of the year.";
// Names no source either, but its reporting phrase is enough to show a card. It is a single
// sentence, so the sentence the card quotes equals the whole text.
const std::string kReportingRules = "This market resolves by a consensus of credible reporting on the snowfall.";
// "regardless of when" is what trips the trap check. This too is one sentence, which lets the
// quote be compared with the constant itself.
const std::string kTrapRules = "This market resolves Yes regardless of when the snow actually falls.";

AnalysisReport rulesReport(const std::string& rules) {
    AnalysisReport report = sampleReport();
    // The rules card takes the resolution text from the market's details.
    report.market.details = rules;
    return report;
}

// The arguments run from harmless to serious, and the cases below pass shares that add up to 1.
AIDecisions decisionsWithRules(double none, double minor, double serious) {
    AIDecisions decisions;
    decisions.rules = AIDecisions::Rules{none, minor, serious};
    return decisions;
}

TEST(RulesCard, TheCardHidesOnlyWhenThereIsNothingToSay) {
    EXPECT_FALSE(AnswerView::rulesCard(rulesReport(kUnclearRules)).shown);
    EXPECT_FALSE(AnswerView::rulesCard(rulesReport("")).shown);
    AnalysisReport read = rulesReport(kUnclearRules);
    // An empty judgement is enough: the card shows because the AI has read the rules, even with no
    // notes to add.
    read.judgement = AIJudgement{};
    EXPECT_TRUE(AnswerView::rulesCard(read).shown);
}

// The rows fix the order of precedence. A veto makes the card risky whatever the rules say; then a
// trap gives caution; then a clean check stays clear even against a high AI risk; the AI's medium
// risk and notes count only where the check was unclear.
TEST(RulesCard, TheStateWeighsTheCheckTheAIAndTheVeto) {
    AIJudgement mediumRisk;
    mediumRisk.rulesRisk = AIJudgement::Level::medium;
    // One note, so the aiNotes column tells whether the card let the AI's notes through (1) or
    // kept them out (0).
    mediumRisk.rulesNotes = {sampleClaim(AIJudgement::Stance::neutral, 1, "The date is vague")};
    AIJudgement highRisk;
    highRisk.rulesRisk = AIJudgement::Level::high;

    struct Case {
        const char* name;
        std::string rules;
        std::optional<AIJudgement> judgement;
        bool veto;
        RulesCard::State state;
        std::string text;
        std::size_t aiNotes;
    };
    // The two clear texts differ because only kCleanRules names a source to put in the sentence.
    // The last two risky rows share their text and differ only in the notes.
    const Case cases[] = {
        {"no AI, a clean check naming its source", kCleanRules, std::nullopt, false, RulesCard::State::clear,
         "The resolution rules look clear: one official source (Binance) and no known trap wording.", 0},
        {"no AI, unclear with a reporting sentence", kReportingRules, std::nullopt, false, RulesCard::State::clear,
         "The resolution rules look clear.", 0},
        {"clean while the AI's risk is high", kCleanRules, highRisk, false, RulesCard::State::clear,
         "The resolution rules look clear: one official source (Binance) and no known trap wording.", 0},
        {"unclear with the AI's risk medium", kUnclearRules, mediumRisk, false, RulesCard::State::caution,
         "One detail in the rules is worth reading before you bet.", 1},
        {"a trap", kTrapRules, std::nullopt, false, RulesCard::State::caution,
         "The rules can settle this market differently from what the headline suggests.", 0},
        {"a trap with AI notes keeps them out", kTrapRules, mediumRisk, false, RulesCard::State::caution,
         "The rules can settle this market differently from what the headline suggests.", 0},
        {"a veto makes a clean card risky", kCleanRules, std::nullopt, true, RulesCard::State::risky,
         "The resolution rules look risky. Read them before betting.", 0},
        {"a veto with the AI's notes shows them", kUnclearRules, mediumRisk, true, RulesCard::State::risky,
         "The resolution rules look risky. Read them before betting.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = rulesReport(c.rules);
        report.judgement = c.judgement;
        // The reason's words appear in none of the expected texts: having a veto is what changes
        // the state, and the card uses its own sentence.
        if (c.veto) report.fair.vetoReason = "The rules are risky.";
        const RulesCard card = AnswerView::rulesCard(report);
        EXPECT_TRUE(card.shown);
        EXPECT_EQ(card.state, c.state);
        EXPECT_EQ(card.text, c.text);
        EXPECT_EQ(card.aiNotes.size(), c.aiNotes);
    }
}

TEST(RulesCard, TheCardCarriesTheTrapNotesAndTheReportingSentence) {
    const RulesCard trap = AnswerView::rulesCard(rulesReport(kTrapRules));
    // Fatal, because the lines after it index the first quote.
    ASSERT_EQ(trap.quotes.size(), 1u);
    EXPECT_EQ(trap.quotes[0].quote, kTrapRules);
    EXPECT_EQ(trap.quotes[0].why, "Timing is ignored: the market can settle before the event takes effect.");
    EXPECT_EQ(trap.quotes[0].tint, ReportTint::caution);
    EXPECT_EQ(trap.icon, "exclamationmark.circle");
    // The reporting sentence is a field apart from the trap quotes: this card has a quote and no
    // sentence, the next one the reverse.
    EXPECT_EQ(trap.reportingBased, std::nullopt);

    const RulesCard reporting = AnswerView::rulesCard(rulesReport(kReportingRules));
    EXPECT_EQ(reporting.tint, ReportTint::positive);
    EXPECT_EQ(reporting.icon, "checkmark.shield");
    EXPECT_EQ(reporting.reportingBased, kReportingRules);
    EXPECT_TRUE(reporting.quotes.empty());
}

TEST(RulesCard, TheAIsRulesRiskComesFromTheTypedQuestionFirst) {
    struct Case {
        const char* name;
        AIDecisions decisions;
        AIJudgement::Level risk;
    };
    // Minor and serious are added and medium starts at a half, the half included: 0.3 + 0.5 = 0.8
    // and 0.2 + 0.3 = 0.5 are medium, while 0.3 + 0.1 = 0.4 is low. Serious alone makes it high at
    // 0.6, but not at 0.5.
    const Case cases[] = {
        {"minor and serious reach a half", decisionsWithRules(0.2, 0.3, 0.5), AIJudgement::Level::medium},
        {"serious at 0.6", decisionsWithRules(0.2, 0.2, 0.6), AIJudgement::Level::high},
        {"summing to a half in binary", decisionsWithRules(0.5, 0.2, 0.3), AIJudgement::Level::medium},
        {"mostly none", decisionsWithRules(0.6, 0.3, 0.1), AIJudgement::Level::low},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = sampleReport();
        report.decisions = c.decisions;
        report.judgement = AIJudgement{};
        // The judgement says low throughout, so a medium or high result can only have come from
        // the decisions.
        report.judgement->rulesRisk = AIJudgement::Level::low;
        EXPECT_EQ(AnswerView::aiRulesReading(report), (AnswerView::AIRulesReading{c.risk, true}));
    }
    AnalysisReport noAI = sampleReport();
    // The second value tells whether an AI reading exists, which separates a low risk that was
    // read from the low given when there was nothing to read.
    EXPECT_EQ(AnswerView::aiRulesReading(noAI), (AnswerView::AIRulesReading{AIJudgement::Level::low, false}));
    noAI.decisions = AIDecisions{};  // decisions without a rules answer: the judgement decides
    noAI.judgement = AIJudgement{};
    noAI.judgement->rulesRisk = AIJudgement::Level::high;
    EXPECT_EQ(AnswerView::aiRulesReading(noAI), (AnswerView::AIRulesReading{AIJudgement::Level::high, true}));
}

TEST(RulesCard, AMeterNamesTheWinnerATieGoesToTheEarlierOption) {
    struct Case {
        const char* name;
        double up, same, down;
        std::optional<std::string> muted;
        std::size_t winner;
        const char* verdict;
    };
    // The winner's share picks the word: 0.4 is unsure, 0.5 leaning, 0.7 fairly sure and 0.86 very
    // sure. A muted text takes the place of that word but leaves the winner as it was, as the two
    // rows with 0.86 show.
    const Case cases[] = {
        {"a tie", 0.4, 0.4, 0.2, std::nullopt, 0, "Up · unsure"},
        {"very sure", 0.1, 0.86, 0.04, std::nullopt, 1, "No change · very sure"},
        {"muted", 0.1, 0.86, 0.04, "nothing quoted", 1, "No change · nothing quoted"},
        {"fairly sure", 0.1, 0.2, 0.7, std::nullopt, 2, "Down · fairly sure"},
        {"leaning at a half", 0.5, 0.3, 0.2, std::nullopt, 0, "Up · leaning"},
        {"a later tie at the top", 0.2, 0.4, 0.4, std::nullopt, 1, "No change · unsure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = AnswerView::meter("Does the news change Yes's odds?",
                                         {{"Up", c.up, ReportTint::positive},
                                          {"No change", c.same, ReportTint::faint},
                                          {"Down", c.down, ReportTint::negative}},
                                         c.muted);
        EXPECT_EQ(m.winner, c.winner);
        EXPECT_EQ(m.verdict, c.verdict);
    }
    // A share of 0 still gets a width of 3 so that it stays visible, and the full share gives way
    // to it. The two add up to 103 of the 104.
    EXPECT_EQ(AnswerView::meterWidths({{"a", 0, ReportTint::faint}, {"b", 1, ReportTint::faint}}, 104),
              (std::vector<double>{3, 100}));
}

TEST(RulesCard, TheDecisionsPanelMutesTheNewsMeterAndSaysWhenCoverageIsThin) {
    AnalysisReport report = sampleReport();
    report.sources = sampleSources();
    AIDecisions decisions;
    // The middle share is "No change". At 0.86 it would read "very sure", so the muted words below
    // can't come from the shares.
    decisions.news = AIDecisions::News{0.1, 0.86, 0.04};
    decisions.relevance = AIDecisions::Relevance{0.7, 0.2, 0.1};

    // No judgement: no news claims, and no thin-news verdict either.
    auto panel = AnswerView::decisionsPanel(report, decisions);
    EXPECT_EQ(panel.intro, "How sure the AI is of its reading. It is not the chance of Yes.");
    ASSERT_TRUE(panel.news);
    EXPECT_EQ(panel.news->title, "Does the news change Yes's odds?");
    // Without a judgement there are no news claims, so the meter is muted however sure the
    // decision was.
    EXPECT_EQ(panel.news->verdict, "No change · nothing quoted");
    ASSERT_TRUE(panel.coverage);
    EXPECT_EQ(panel.coverage->verdict, "Directly · fairly sure");
    // The coverage meter and the coverage text take turns: here the meter is set and the text
    // isn't, and with thin news it is the other way round.
    EXPECT_EQ(panel.coverageText, std::nullopt);

    // One news claim of weak, scarce news.
    report.judgement = AIJudgement{};
    report.judgement->evidenceQuality = AIJudgement::Level::low;
    report.judgement->claims = {sampleClaim(AIJudgement::Stance::supports, 2)};
    // Guards the setup. Should the rule for thin news change, the test stops here instead of
    // failing on the panel's wording.
    ASSERT_TRUE(Verdict::thinNews(report));
    panel = AnswerView::decisionsPanel(report, decisions);
    EXPECT_EQ(panel.news->verdict, "No change · little to go on");
    // The count in the text is the number of claims, one here, so "line" is singular.
    EXPECT_EQ(panel.coverageText, "Barely: only 1 quoted line, and the evidence is weak.");
    EXPECT_EQ(panel.coverage, std::nullopt);

    // With no claims the text turns to its other wording, as a count of 0 would read badly.
    report.judgement->claims.clear();
    EXPECT_EQ(AnswerView::decisionsPanel(report, decisions).coverageText,
              "Barely: nothing in the news I could quote on this exact question.");
    report.market.outcomes.clear();
    // With no outcomes there is no name to take, so the intro falls back on "Yes". Empty decisions
    // must not stop the panel from being built either.
    EXPECT_EQ(AnswerView::decisionsPanel(report, AIDecisions{}).intro,
              "How sure the AI is of its reading. It is not the chance of Yes.");
}

TEST(RulesCard, TheNoAINoteSaysWhyThereIsNoReading) {
    AnalysisReport report = sampleReport();
    // No error and no judgement means the AI was never set up; an error, as below, means it was
    // tried, and its reason goes in the brackets.
    EXPECT_EQ(AnswerView::noAINote(report), "The AI isn't set up yet, so this answer uses prices and large-trader flow "
                                            "only. News and rules weren't read.");
    report.aiError = "The local AI didn't answer";
    EXPECT_EQ(AnswerView::noAINote(report), "I couldn't run the AI this time (The local AI didn't answer), so this "
                                            "answer uses prices and large-trader flow only.");
}

TEST(RulesCard, AFailedReadingIsOneSentenceAtTheTopAndNeverTheRawReply) {
    struct Case {
        const char* name;
        std::optional<std::string> error;
        bool judged;
        const char* line;  // empty: none
    };
    // The reason is cut before the raw reply, so "HTTP 500: {...}" leaves "HTTP 500", and a reply
    // that is raw from its first character gets a fixed phrase instead. Where two failures are
    // joined by a dot, only the first is told. Failed decisions alone give no line, because the
    // reading itself arrived.
    const Case cases[] = {
        {"no AI set up", std::nullopt, false, ""},
        {"a plain reason", std::string("the local AI didn't answer in time"), false,
         "The AI's reading failed (the local AI didn't answer in time), so this verdict rests on the market alone."},
        {"a raw reply after the reason", std::string(R"(HTTP 500: {"error":{"message":"overloaded","type":"server"}})"),
         false, "The AI's reading failed (HTTP 500), so this verdict rests on the market alone."},
        {"a reply that is all raw", std::string(R"({"error":"overloaded"})"), false,
         "The AI's reading failed (its answer couldn't be read), so this verdict rests on the market alone."},
        {"two failures", std::string("the local AI didn't answer \u00B7 Decisions: timed out"), false,
         "The AI's reading failed (the local AI didn't answer), so this verdict rests on the market alone."},
        {"the reading came, only the decisions failed", std::string("Decisions: timed out"), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = sampleReport();
        report.aiError = c.error;
        // The judgement is set or cleared to match the row, so the case doesn't depend on what the
        // sample holds.
        if (!c.judged) report.judgement.reset();
        if (c.judged && !report.judgement) report.judgement = AIJudgement{};
        // A missing line becomes the empty string, which is how the table writes "none".
        EXPECT_EQ(AnswerView::aiFailureLine(report).value_or(""), c.line);
        if (c.error && !c.judged) {
            const std::string note = AnswerView::noAINote(report);
            // The note lower down quotes the same error, so it must drop the raw reply as well; an
            // opening brace would give it away.
            EXPECT_EQ(note.find('{'), std::string::npos) << note;
        }
    }
}

TEST(RulesCard, TheSourcesLineCountsWhatWasRead) {
    // Only the kind matters to the line; the title and text are filler.
    const auto source = [](std::int64_t id, Source::Kind kind) {
        return Source{id, kind, "t", "x", std::nullopt, std::nullopt};
    };
    using K = Source::Kind;
    struct Case {
        const char* name;
        std::vector<Source> sources;
        // Unset means the articles weren't counted, 0 that none was read in full. Both end in
        // "headlines only" when there are headlines.
        std::optional<std::int64_t> articles;
        const char* line;
    };
    std::vector<Source> full;
    // Headlines take ids 2 to 7, leaving 1 for the rules and 8 for the page.
    for (int i = 0; i < 6; ++i) full.push_back(source(i + 2, K::headline));
    full.push_back(source(8, K::page));
    full.push_back(source(1, K::rules));
    // Kinds with nothing read are left out, and one item takes the singular. "headlines only"
    // needs a headline, so the line for the rules alone ends without it.
    const Case cases[] = {
        {"everything", full, 2, "Read 6 headlines, 1 saved page and the rules · 2 articles in full"},
        {"only the rules", {source(1, K::rules)}, std::nullopt, "Read the rules"},
        {"three headlines, no articles", {source(2, K::headline), source(3, K::headline), source(4, K::headline)}, 0,
         "Read 3 headlines · headlines only"},
        {"one headline, no count", {source(2, K::headline)}, std::nullopt, "Read 1 headline · headlines only"},
        {"no sources, two articles", {}, 2, "No sources · 2 articles in full"},
        {"two pages and one article", {source(2, K::page), source(3, K::page)}, 1, "Read 2 saved pages · 1 article in full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = sampleReport();
        report.sources = c.sources;
        report.articlesRead = c.articles;
        EXPECT_EQ(AnswerView::sourcesLine(report), c.line);
    }
}

TEST(RulesCard, TheWorkingShowsUnusedStepsAndLinksOnlyWebSources) {
    // The third value says whether the step was used. The unused step has a note of its own so
    // that the row can prove it gets replaced by the fixed sentence, and the last step has none,
    // which becomes an empty string.
    FairEstimate fair;
    fair.steps = {{"Market price", 0.6, true, "Mid of the book"}, {"News", 0.64, false, "Would add 4 points"},
                  {"Big money", 0.61, true, std::nullopt}};
    EXPECT_EQ(AnswerView::stepRows(fair),
              (std::vector<AnswerView::StepRow>{
                  {true, "Market price", "Mid of the book", "60%"},
                  {false, "News", "Shown, not used: not yet proven to beat the market.", "64%"},
                  {true, "Big money", "", "61%"}}));
    // On a report about the other outcome, each figure names the outcome it prices.
    EXPECT_EQ(AnswerView::stepRows(fair, std::string("Yes")),
              (std::vector<AnswerView::StepRow>{
                  {true, "Market price", "Mid of the book", "Yes 60%"},
                  {false, "News", "Shown, not used: not yet proven to beat the market.", "Yes 64%"},
                  {true, "Big money", "", "Yes 61%"}}));
    auto sources = sampleSources();
    // Not a web address, so the row keeps its title and loses its link. The ids 4 and 5 follow the
    // three sources of the sample.
    sources.push_back({4, Source::Kind::page, "Saved page", "text", "javascript:alert(1)", std::nullopt});
    sources.push_back({5, Source::Kind::page, "Met office", "text", "https://met.example/lisbon", std::nullopt});
    EXPECT_EQ(AnswerView::sourceRows(sources),
              (std::vector<AnswerView::SourceRow>{
                  {1, "Resolution rules (from the market page)", std::nullopt},
                  {2, "Snow expected", std::string("https://news.example/snow")},
                  {3, "Cold front", std::string("https://news.example/cold")},
                  {4, "Saved page", std::nullopt},
                  {5, "Met office", std::string("https://met.example/lisbon")}}));
}

TEST(RulesCard, TheFooterNamesTheAIEngineTimeAndAdvice) {
    AnalysisReport report = sampleReport();
    // The error must not reach the footer, which names the engine that answered: none did, so it
    // says "No AI".
    report.aiError = "The AI didn't answer";
    EXPECT_EQ(AnswerView::footer(report, "en_US"),
              "No AI  ·  engine 2.4  ·  Dec 1, 2026, 12:00\u202fPM  ·  Not financial advice");
    report.aiEngine = "gemma-3-4b (built-in)";
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // "(built-in)" engine is shown under the app's own name, not the model's.
    EXPECT_EQ(AnswerView::footer(report, "en_US").rfind("Ondrika AI, on this computer  ·  engine 2.4", 0), 0u);
    report.aiEngine = "Claude Sonnet";
    // An engine that isn't built in is described by whose key it runs on, and the model's full
    // name is dropped here as well.
    EXPECT_EQ(AnswerView::footer(report, "en_US").rfind("Claude (your key)  ·  ", 0), 0u);
}

}  // namespace
}  // namespace ondrika::testing
