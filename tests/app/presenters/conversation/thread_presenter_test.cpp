// The thread's presenter: when a quote only restates its point, whether the report shows the
// market's question, the source chips of follow-up answers, the dropped-points note, and which
// changes of the live analysis move the thread to its end.
#include <gtest/gtest.h>

#include "app/state/flow_world.h"
#include "app/presenters/conversation/thread_presenter.h"

namespace ondrika {
namespace {

TEST(Thread, restatesTable) {
    struct Case {
        const char* text;
        const char* quote;
        bool restates;
    };
    // The point is restated when one string contains the other, once case and punctuation are set
    // aside. The words must stand together: "turnout was 64%" does not contain "Turnout 64%".
    // Strings with nothing left count as no match, though an empty string is formally contained in
    // any other. "CAFÉ" shows that case is ignored beyond plain ASCII too.
    const Case cases[] = {
        {"Fed holds rates", "the Fed holds rates steady.", true},
        {"The Fed will hold rates steady this month", "holds rates", false},
        {"the fed holds rates steady", "Fed holds rates", true},  // the text contains the quote
        {"", "anything", false},
        {"Something", "", false},
        {"!!!", "???", false},  // nothing left of either
        {"Café reopens", "CAFÉ REOPENS!", true},
        {"Turnout 64%", "turnout was 64% in 2024", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.quote);
        EXPECT_EQ(ThreadRules::restates(c.text, c.quote), c.restates);
    }
}

TEST(Thread, showsQuestionUnlessThePromptIsTheQuestion) {
    AnalysisReport report;
    report.market.question = "Will the bill pass?";
    // Only an identical prompt hides the question. A lower-case "will" is enough to show it, so
    // this comparison is stricter than the one for quotes.
    EXPECT_FALSE(ThreadRules::showsQuestion("Will the bill pass?", report));
    for (const char* prompt : {"", "https://polymarket.com/event/bill", "will the bill pass?", "Bill passing?"})
        EXPECT_TRUE(ThreadRules::showsQuestion(prompt, report)) << prompt;
}

TEST(Thread, chipsNameTheSourceByItsNumber) {
    AnalysisReport report;
    report.market = testing::listedMarket("m1", "Will the bill pass?");
    // Number 2 is given twice, to "Wire" and later to "Second two", to settle which one a chip
    // names. The third source has a link that is not a web address.
    report.sources = {{1, Source::Kind::rules, "Market rules", "text", "https://polymarket.com/rules", {}},
                      {2, Source::Kind::headline, "Wire", "text", "https://wire.example/story", {}},
                      {3, Source::Kind::page, "Notes", "text", "javascript:alert(1)", {}},
                      {2, Source::Kind::page, "Second two", "text", {}, {}}};
    const auto sources = ThreadRules::answerSources(report);
    // Four sources become five because the analysis itself joins the list under number 0.
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_EQ(ThreadRules::chip(sources, 0), (ThreadRules::Chip{0, "Ondrika analysis", std::nullopt}));
    // The rules source is shown as "Resolution rules" whatever its own title says; the other kinds
    // below keep theirs.
    EXPECT_EQ(ThreadRules::chip(sources, 1), (ThreadRules::Chip{1, "Resolution rules", "https://polymarket.com/rules"}));
    // The first source with a number wins, so 2 stays "Wire".
    EXPECT_EQ(ThreadRules::chip(sources, 2), (ThreadRules::Chip{2, "Wire", "https://wire.example/story"}));
    // A javascript: link is left out, and the chip remains with its name alone.
    EXPECT_EQ(ThreadRules::chip(sources, 3), (ThreadRules::Chip{3, "Notes", std::nullopt}));
    // A number that no source carries gives no chip at all.
    EXPECT_EQ(ThreadRules::chip(sources, 9), std::nullopt);
}

TEST(Thread, droppedNoteTable) {
    // Nothing dropped gives an empty note, not one that says "0 points". The next two lines check
    // singular and plural.
    EXPECT_EQ(ThreadRules::droppedNote(0), "");
    EXPECT_EQ(ThreadRules::droppedNote(1), "I removed 1 point I couldn't back with a quote.");
    EXPECT_EQ(ThreadRules::droppedNote(3), "I removed 3 points I couldn't back with a quote.");
}

// Keeps one presenter attached to a state throughout, so tests drive it by changing the live
// analysis. The members are declared in the order they depend on each other: the harness gives the
// state its options, and the presenter is destroyed first.
class ThreadState : public ::testing::Test {
protected:
    ThreadState() { thread.setState(&state); }

    // Makes an analysis whose report is in and which has neither an error nor a follow-up yet, so
    // a test adds just what it is about.
    static LiveAnalysis withReport(const std::string& prompt) {
        LiveAnalysis live;
        live.prompt = prompt;
        AnalysisReport report;
        report.id = "r1";
        report.market = testing::listedMarket("m1", "Will the bill pass?");
        live.report = report;
        return live;
    }

    testing::StateHarness harness;
    AppState state{harness.options()};
    ThreadPresenter thread;
};

TEST_F(ThreadState, aReportAndAnErrorShowTogether) {
    LiveAnalysis live = withReport("Will the bill pass?");
    // A failed follow-up leaves the report standing, so both are visible at once. The thread is
    // not running, and it stays in follow-up mode so that the next question still goes to this
    // report.
    live.error = "Couldn't answer the follow-up.";
    state.setLive(live);
    EXPECT_TRUE(thread.hasReport());
    EXPECT_TRUE(thread.hasError());
    EXPECT_FALSE(thread.running());
    EXPECT_FALSE(thread.showsQuestion());
    EXPECT_TRUE(thread.followUpMode());
}

TEST_F(ThreadState, aNewTurnMovesTheThreadAndAReportDoesNot) {
    int turns = 0;
    // The handler runs directly within the emitting call, so the counter can be read right after
    // each change of the state.
    QObject::connect(&thread, &ThreadPresenter::turnsChanged, [&] { ++turns; });
    LiveAnalysis live;
    live.prompt = "Will the bill pass?";
    state.setLive(live);
    EXPECT_EQ(turns, 0);
    // The first report arrives without moving the thread; the counter stays at zero.
    state.setLive(withReport("Will the bill pass?"));
    EXPECT_EQ(turns, 0);

    // A follow-up counts once when it is asked and once more when its answer comes in, which makes
    // two by the end.
    state.updateLive([](LiveAnalysis& l) { l.followUps.push_back(CoachTurn{"t1", "Why?", {}, {}}); });
    EXPECT_EQ(turns, 1);
    state.updateLive([](LiveAnalysis& l) {
        CoachAnswer answer;
        answer.answer = "Because the vote is set.";
        // Source number 0 leads to the "Ondrika analysis" chip. The quote has "vote is set", not
        // "Vote set" in one piece, so it does not restate the point and is shown.
        answer.points = {{"Vote set", 0, "the vote is set for Monday"}};
        answer.droppedPoints = 1;
        l.followUps.front().answer = answer;
    });
    EXPECT_EQ(turns, 2);
    const auto turn = thread.turns().front().toMap();
    EXPECT_EQ(turn.value(QStringLiteral("phase")).toString(), QStringLiteral("answered"));
    EXPECT_EQ(turn.value(QStringLiteral("dropped")).toString(),
              QStringLiteral("I removed 1 point I couldn't back with a quote."));
    const auto point = turn.value(QStringLiteral("points")).toList().front().toMap();
    EXPECT_EQ(point.value(QStringLiteral("chipTitle")).toString(), QStringLiteral("Ondrika analysis"));
    EXPECT_TRUE(point.value(QStringLiteral("showsQuote")).toBool());
    // The curly quotation marks are added for display; the stored quote has none.
    EXPECT_EQ(point.value(QStringLiteral("quote")).toString(), QStringLiteral("\u201Cthe vote is set for Monday\u201D"));
}

}  // namespace
}  // namespace ondrika
