/*
 * Checks the QA run from the outside: the screens half, which pictures the app's screens and
 * stored analyses, and the question half, which asks, waits for the answer and writes a summary, a
 * picture and, when there is one, the report. Tests prepare settings, markets and stored reports
 * before start(), because the question may be asked inside that call. After that the fake clock
 * and timer decide how many seconds pass, while the analysis itself runs in real time. The
 * summary's text is also checked by a direct call, without a run.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "app/harness/harness_run.h"
#include "app/support/loaded_screen.h"
#include "app/support/screens.h"
#include "app/support/state_harness.h"
#include "core/util/json.h"
#include "support/fixtures.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::HarnessRun;


// Waits until the market list is in the state, so that a run started afterwards does not spend
// time on it. A failed ASSERT leaves just this helper, not the test that called it; the test is
// still marked as failed.
void loadMarkets(AppState& state) {
    auto loading = state.refreshMarkets();
    ASSERT_TRUE(testing::finishes(loading));
    ASSERT_FALSE(state.markets().empty());
}

// Changes the provider on a copy and hands the whole settings back, so the other settings keep
// their values. Call it before start(), ahead of the question.
void aiOff(AppState& state) {
    AppSettings settings = state.settings();
    settings.provider = AIProviderChoice::off;
    state.setSettings(settings);
}

TEST(QARun, TheQuestionWithoutAnOutputFolderWritesNothingAndEnds) {
    // Without ONDRIKA_OUT the question half has nothing to do, so the run reaches its end inside
    // start() and no timer step is needed.
    HarnessRun run(QStringLiteral("fresh"), {{"ONDRIKA_ANALYSE", "Will Marta Quell win the Ohio Senate race?"}});
    run.start();
    EXPECT_TRUE(run.finished());
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.ends, std::vector<bool>{true});
    // Onboarding is marked done (the one document saved), and nothing was asked.
    EXPECT_TRUE(run.state().settings().onboardingDone);
    EXPECT_EQ(testing::filesIn(run.fixture.dataFolder()), std::vector<std::string>{"settings.json"});
    EXPECT_FALSE(run.state().live());
}

TEST(QARun, OnAFirstRunTheWelcomeSheetClosesBeforeAnyPicture) {
    testing::TempDir screens;
    HarnessRun run(QStringLiteral("fresh"), {{"ONDRIKA_SCREENS", screens.path().string()}});
    ASSERT_TRUE(run.state().showOnboarding()) << "a fresh folder opens the welcome sheet";
    std::vector<bool> sheetAtEachPicture;
    // The run changes the route to bring up a screen before picturing it, so noting the sheet at
    // each change tells whether it was still open by then.
    QObject::connect(&run.state(), &AppState::routeChanged, &run.state(),
                     [&] { sheetAtEachPicture.push_back(run.state().showOnboarding()); });
    run.start();
    ASSERT_TRUE(run.runToEnd());
    EXPECT_TRUE(run.state().settings().onboardingDone);
    EXPECT_FALSE(run.state().showOnboarding());
    // Without this check a run that changed no route would pass the count below with an empty
    // list.
    ASSERT_FALSE(sheetAtEachPicture.empty());
    EXPECT_EQ(std::count(sheetAtEachPicture.begin(), sheetAtEachPicture.end(), true), 0);
}

TEST(QARun, TheScreensHalfPicturesTheSixScreensThenEachStoredAnalysisAndTheSnapshotsWait) {
    testing::TempDir screens;
    testing::TempDir snapshots;
    HarnessRun run(QStringLiteral("busy"),
                   {{"ONDRIKA_SCREENS", screens.path().string()}, {"ONDRIKA_SNAPSHOTS", snapshots.path().string()}});
    // Copied before the list is replaced: the copy becomes the single stored analysis, which fixes
    // the number of past-analysis pictures at one, and its id is compared at the end.
    const AnalysisReport stored = run.state().reports().front();
    run.state().setReports({stored});
    loadMarkets(run.state());
    run.start();
    ASSERT_TRUE(run.runToEnd());
    // These are in the order the pictures were taken; the folder listing below is sorted by name.
    EXPECT_EQ(run.written(), (std::vector<std::string>{"qa: wrote home.png", "qa: wrote picks.png", "qa: wrote explore.png",
                                                       "qa: wrote bigmoney.png", "qa: wrote portfolio.png",
                                                       "qa: wrote trackrecord.png", "qa: wrote past-analysis-1.png"}));
    EXPECT_EQ(testing::filesIn(screens.path()),
              (std::vector<std::string>{"bigmoney.png", "explore.png", "home.png", "past-analysis-1.png", "picks.png",
                                        "portfolio.png", "trackrecord.png"}));
    EXPECT_TRUE(testing::filesIn(snapshots.path()).empty());
    EXPECT_EQ(testing::imageSize(screens.path() / "picks.png"), QSize(1280, 2200));
    const QImage past(QString::fromStdString((screens.path() / "past-analysis-1.png").string()));
    EXPECT_EQ(past.size(), QSize(1280, 3200));
    // The thread below the top bar shows the analysis, not an empty page.
    EXPECT_FALSE(testing::isBlank(past.copy(0, 200, 1280, 800)));
    // The stored analysis was opened in the thread, as the window opens one.
    EXPECT_EQ(run.state().route(), Route::live());
    ASSERT_TRUE(run.state().live() && run.state().live()->report);
    EXPECT_EQ(run.state().live()->report->id, stored.id);
    EXPECT_EQ(run.ends, std::vector<bool>{true});
    // 8 s once the markets are there, 2 s before each screen but picks (4 s), each on screen 3 s.
    ASSERT_TRUE(run.endedAt);
    // 45 s in all: 10 s before five of the screens, 4 s before picks, 2 s before the stored
    // analysis and 21 s for seven pictures, after the first 8 s.
    EXPECT_EQ(*run.endedAt - testing::FixtureState::now, std::chrono::seconds(8 + 5 * 2 + 4 + 2 + 7 * 3));
}

TEST(QARun, TheAnswerIsWrittenWithTheWholeSecondsWaitedAndTheQuestionAsGiven) {
    testing::TempDir out;
    // The three leading spaces tell the two uses apart: the prompt is trimmed, while the summary
    // repeats the question as it was given.
    const std::string question = "   Will Marta Quell win the Ohio Senate race?";
    HarnessRun run(QStringLiteral("busy"), {{"ONDRIKA_ANALYSE", question}, {"ONDRIKA_OUT", out.path().string()}});
    aiOff(run.state());
    loadMarkets(run.state());
    run.start();
    // Asked at once, with the markets there; the first look finds it running.
    ASSERT_TRUE(run.state().live());
    EXPECT_EQ(run.state().live()->prompt, "Will Marta Quell win the Ohio Senate race?");
    // The fake clock stands still during this wait, so however long the analysis really takes, no
    // seconds are added to the summary.
    testing::waitUntil([&] { return !run.state().live()->running(); }, "the analysis");
    // The next look, a second on, comes 12.9 s after the question.
    run.clock.advance(Seconds(11.9));
    // The first step of the timer adds 1 s to the 11.9 s above. The 12.9 s are cut to 12, where
    // rounding would give 13.
    ASSERT_TRUE(run.runToEnd());

    const LiveAnalysis& live = *run.state().live();
    ASSERT_TRUE(live.report) << live.error.value_or("");
    EXPECT_EQ(testing::readFile(out.path() / "summary.txt"),
              "query:    Will Marta Quell win the Ohio Senate race?\nseconds: 12\nerror: none\nsuggestions: []\n");
    const std::string report = testing::readFile(out.path() / "report.json");
    EXPECT_EQ(Json::parse(report), toJson(*live.report));
    // The parsed comparison above ignores layout; this one fixes the text itself, with an indent
    // of two and a closing line feed.
    EXPECT_EQ(report, toJson(*live.report).dump(2) + "\n") << "pretty, keys sorted";
    EXPECT_EQ(run.written(), std::vector<std::string>{"qa: wrote result.png"});
    EXPECT_EQ(testing::imageSize(out.path() / "result.png"), QSize(1100, 4200));
    EXPECT_EQ(testing::filesIn(out.path()), (std::vector<std::string>{"report.json", "result.png", "summary.txt"}));
    EXPECT_EQ(run.ends, std::vector<bool>{true});
}

// Markets made here differ in id, question and end date, and in the slug and outcome ids built
// from the id, so they can stand for one event with several deadlines.
Market deadline(const std::string& id, const std::string& question, const char* end) {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = id;
    market.slug = "bridge-" + id;
    market.question = question;
    market.outcomes = {{"Yes", 0.4, "yes-" + id}, {"No", 0.6, "no-" + id}};
    market.liquidity = 40'000;
    market.endDate = testing::at(end);
    return market;
}

TEST(QARun, SeveralDeadlinesPutTheQuestionBackAndTheCandidatesInTheSummaryWithNoReport) {
    testing::TempDir out;
    HarnessRun run(QStringLiteral("busy"),
                   {{"ONDRIKA_ANALYSE", "will the harbor bridge reopen to traffic"}, {"ONDRIKA_OUT", out.path().string()}});
    aiOff(run.state());
    // Given as June, March, April but offered as March, April, June, which shows that the
    // candidates are ordered by end date and not by their place in the list.
    run.state().setMarkets({
        deadline("june", "Will the \"Harbor\" Bridge reopen to traffic by June 30?", "2027-06-30T00:00:00Z"),
        deadline("march", "Will the \"Harbor\" Bridge reopen to traffic by March 31?", "2027-03-31T00:00:00Z"),
        deadline("april", "Will the \"Harbor\" Bridge reopen to traffic by April 30?", "2027-04-30T00:00:00Z"),
    });
    run.start();
    // The question is put back at once: the first look, right after the ask, finds it.
    EXPECT_TRUE(run.state().live() && run.state().live()->error);
    ASSERT_TRUE(run.runToEnd());
    EXPECT_EQ(testing::readFile(out.path() / "summary.txt"),
              "query: will the harbor bridge reopen to traffic\n"
              "seconds: 0\n"
              "error: That question runs to more than one deadline. Which one did you mean?\n"
              "suggestions: [\"Will the \\\"Harbor\\\" Bridge reopen to traffic by March 31?\", "
              "\"Will the \\\"Harbor\\\" Bridge reopen to traffic by April 30?\", "
              "\"Will the \\\"Harbor\\\" Bridge reopen to traffic by June 30?\"]\n");
    EXPECT_EQ(testing::filesIn(out.path()), (std::vector<std::string>{"result.png", "summary.txt"}));
    EXPECT_EQ(run.written(), std::vector<std::string>{"qa: wrote result.png"});
}

TEST(QARun, TheSummaryEscapesQuotesAndBackslashesInTheOfferedQuestions) {
    struct Case {
        const char* name;
        std::optional<LiveAnalysis> live;
        const char* lines;  // after the query and seconds lines
    };
    LiveAnalysis offered;
    offered.error = "Which one?";
    offered.suggestions = {deadline("a", "Back\\slash and \"quotes\"", "2027-01-01T00:00:00Z"),
                           deadline("b", "Plain, with a comma", "2027-01-01T00:00:00Z")};
    LiveAnalysis running;
    // A running analysis has no error or suggestions yet, so its lines match those for no
    // analysis. For the offered markets, one backslash in the question becomes two and each quote
    // gains a backslash, while the comma stays as it is because the quotes around each question
    // keep the entries apart.
    const Case cases[] = {
        {"no live analysis", std::nullopt, "error: none\nsuggestions: []\n"},
        {"one still running", running, "error: none\nsuggestions: []\n"},
        {"markets offered",
         offered,
         "error: Which one?\nsuggestions: [\"Back\\\\slash and \\\"quotes\\\"\", \"Plain, with a comma\"]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spaces around q must survive: the query line is neither trimmed nor quoted.
        EXPECT_EQ(Snapshots::summary(" q ", 0, c.live), std::string("query:  q \nseconds: 0\n") + c.lines);
    }
}

}  // namespace
}  // namespace ondrika
