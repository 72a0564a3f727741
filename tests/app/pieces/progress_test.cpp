// The progress card of a running analysis: its steps and times worked out from the live analysis,
// and the card itself over a real application state.
#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <filesystem>

#include "app/presenters/shared/analysis_progress.h"
#include "app/state/app_state.h"
#include "app/support/event_loop_wait.h"
#include "app/support/loaded_screen.h"
#include "app/support/piece_markets.h"
#include "app/support/state_harness.h"
#include "support/fake_world.h"
#include "support/fakes.h"
#include "support/request_hold.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using AnalysisProgress::Segment::State;

// Tests the progress of an analysis at three levels. The first calls the functions that turn
// reported stages and times into steps, durations and segment states. The second shows the card
// over an AppState whose live analysis the tests write by hand, stepping the screen after a change
// before they read the card. The third lets a real analysis run against the fake world and holds
// its AI's reply, so that the card stands still on the reading step. The first two measure their
// times from one fixed start, so the expected durations are exact.
const TimePoint stagesStart = testing::at("2026-12-15T10:00:00Z");

// Takes fractional seconds, so a test can write 2.34 as it stands; the cast turns them into
// TimePoint's own duration type.
TimePoint stagesAfter(double seconds) {
    return stagesStart + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
}

TEST(Progress, eachStageStandsForItsStepInPlainWords) {
    struct Case {
        const char* name;
        AnalysisStage stage;
        int id;
        const char* title;
        const char* detail;
        const char* done;
    };
    // The ids run from 1 to 4 because 0 is the first step, finding the market, which has no stage.
    // The reader's name only decides who is said to do the work: the Claude names give "Claude
    // (your key)", and names no rule knows fall back to Ondrika AI. Only a count of 1 takes the
    // singular, so 0 reads "0 sources".
    const Case cases[] = {
        {"gathering", AnalysisStage::gathering(), 1, "Gathering news and big-money trades",
         "The market's rules, recent reporting, and large trades on it.", "Gathered news and big-money trades"},
        {"no sources", AnalysisStage::reading(0, "Qwen3 8B"), 2, "Reading 0 sources",
         "Ondrika AI reads each one and pulls out the quotes that matter.", "Read 0 sources"},
        {"one source", AnalysisStage::reading(1, "Qwen3 8B"), 2, "Reading 1 source",
         "Ondrika AI reads each one and pulls out the quotes that matter.", "Read 1 source"},
        {"twelve sources", AnalysisStage::reading(12, "Qwen3 8B"), 2, "Reading 12 sources",
         "Ondrika AI reads each one and pulls out the quotes that matter.", "Read 12 sources"},
        {"a Claude reader", AnalysisStage::reading(3, "Claude Sonnet 4"), 2, "Reading 3 sources",
         "Claude (your key) reads each one and pulls out the quotes that matter.", "Read 3 sources"},
        {"a name no rule knows", AnalysisStage::reading(3, "Mystery Model 9"), 2, "Reading 3 sources",
         "Ondrika AI reads each one and pulls out the quotes that matter.", "Read 3 sources"},
        {"deciding with Claude", AnalysisStage::deciding("Claude Haiku"), 3, "Weighing the evidence",
         "Claude (your key) weighs what the quotes say, for and against.", "Weighed the evidence"},
        {"deciding with an unknown", AnalysisStage::deciding("Something else"), 3, "Weighing the evidence",
         "Ondrika AI weighs what the quotes say, for and against.", "Weighed the evidence"},
        {"pricing", AnalysisStage::pricing(), 4, "Checking the price after fees",
         "What a share really costs once the venue's fee is paid.", "Checked the price after fees"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnalysisProgress::step(c.stage), (AnalysisProgress::Step{c.id, c.title, c.detail, c.done}));
    }
    // The flag says whether the market is already known: false is still looking for it, true has
    // found it and is about to start.
    EXPECT_EQ(AnalysisProgress::first(false).title, "Finding the market");
    EXPECT_EQ(AnalysisProgress::first(true).detail, "Starting the analysis.");
}

TEST(Progress, theStepsReachedPairStagesWithTheirTimesAndDropWhatHasNoPartner) {
    const auto gathering = AnalysisStage::gathering();
    const auto pricing = AnalysisStage::pricing();
    struct Case {
        const char* name;
        std::vector<AnalysisStage> stages;
        std::vector<TimePoint> times;
        std::vector<int> ids;
        std::vector<std::string> durations;  // of the finished steps
    };
    // Stages and times are paired by position, and whatever is left over on either side is
    // dropped. Step 0 is there even with no stages and runs from the start of the analysis. A step
    // ends when the next one begins, so stages at 1 and 4.06 give 1.0 s for finding the market and
    // 4.06 - 1 = 3.06, shown as 3.1 s, for gathering.
    const Case cases[] = {
        {"nothing yet", {}, {}, {0}, {}},
        {"gathering after 2.34 s", {gathering}, {stagesAfter(2.34)}, {0, 1}, {"2.3 s"}},
        {"a stage without its time", {gathering, pricing}, {stagesAfter(2.34)}, {0, 1}, {"2.3 s"}},
        {"a time without its stage", {gathering}, {stagesAfter(2.34), stagesAfter(5)}, {0, 1}, {"2.3 s"}},
        {"no AI: gathering then pricing", {gathering, pricing}, {stagesAfter(1), stagesAfter(4.06)}, {0, 1, 4}, {"1.0 s", "3.1 s"}},
        {"times but no stages", {}, {stagesAfter(1)}, {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reached = AnalysisProgress::reached(true, c.stages, stagesStart, c.times);
        std::vector<int> ids;
        std::vector<std::string> durations;
        for (const auto& step : reached) ids.push_back(step.step.id);
        // The last step is left out because it is still under way, so a list with step 0 alone
        // gives no durations.
        for (std::size_t k = 0; k + 1 < reached.size(); ++k) durations.push_back(AnalysisProgress::duration(reached[k]));
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(durations, c.durations);
        EXPECT_EQ(reached.front().start, stagesStart);
        EXPECT_FALSE(reached.back().end) << "the step under way has no end";
        EXPECT_EQ(AnalysisProgress::duration(reached.back()), "");
    }
}

TEST(Progress, segmentsBeforeTheCurrentStepAreDoneAndAfterItPending) {
    // Rows are the current step and columns the segment, so the active state runs down the
    // diagonal.
    const State expected[5][5] = {
        {State::active, State::pending, State::pending, State::pending, State::pending},
        {State::done, State::active, State::pending, State::pending, State::pending},
        {State::done, State::done, State::active, State::pending, State::pending},
        {State::done, State::done, State::done, State::active, State::pending},
        {State::done, State::done, State::done, State::done, State::active},
    };
    for (int current = 0; current < 5; ++current)
        for (int index = 0; index < 5; ++index)
            EXPECT_EQ(AnalysisProgress::Segment::state(index, current), expected[current][index]) << current << index;
}

// The card over a real application state, on the fake world, in a temporary data folder.
class ProgressCard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // The state's outside connections are all set here: the data folder is temporary, the
        // endpoints and HTTP client belong to the fake world, the secrets stay in memory, and the
        // clock starts at stagesStart.
        AppState::Options options;
        options.dataFolder = std::filesystem::path(folder_.path().toStdString());
        options.endpoints = world_.endpoints();
        options.http = world_.http();
        options.secrets = std::make_shared<testing::InMemoryKeychain>();
        options.clock = clock_;
        state_ = std::make_unique<AppState>(std::move(options));
    }

    testing::LoadedScreen& showCard() {
        screen_.reset();  // one screen, and so one animation stepper, at a time
        // The card gets a plain pointer to the state and does not own it, so state_ has to live
        // longer than the screen.
        screen_ = std::make_unique<testing::LoadedScreen>(QByteArray("AnalysisProgress { width: 600 }"), QSize{640, 520},
                                                          QVariantMap{{"state", QVariant::fromValue<QObject*>(state_.get())}});
        return *screen_;
    }
    // Replaces the whole live analysis with one that has no stages yet. Passing nullopt stands for
    // a question whose market has not been found.
    void startLive(std::optional<Market> market) {
        LiveAnalysis live;
        live.prompt = "Will the Senate pass the budget bill?";
        live.market = std::move(market);
        live.started = stagesStart;
        state_->setLive(live);
    }
    // The stage and its time go in within one update, so the card never sees one without the
    // other. The step at the end uses screen_, so showCard() has to come first.
    void report(const AnalysisStage& stage, double seconds) {
        state_->updateLive([&](LiveAnalysis& live) {
            live.stages.push_back(stage);
            live.stageTimes.push_back(stagesAfter(seconds));
        });
        screen_->step(16ms);
    }
    QString textOf(const char* name) const { return screen_->find(name).property("text").toString(); }
    QStringList segments() const {
        QStringList states;
        for (int index = 0; index < 5; ++index)
            states.append(screen_->find(QStringLiteral("segment%1").arg(index)).property("state").toString());
        return states;
    }

    // Members are destroyed in reverse order: the screen first, then the state it points to, then
    // the clock, the world and the folder given to that state.
    QTemporaryDir folder_;
    testing::FakeWorld world_{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", stagesStart};
    testing::FakeClock clock_{stagesStart};
    std::unique_ptr<AppState> state_;
    std::unique_ptr<testing::LoadedScreen> screen_;
};

TEST_F(ProgressCard, withoutAMarketItIsFindingTheMarketAndTheFoundMarketChangesTheLineInPlace) {
    startLive(std::nullopt);
    auto& screen = showCard();
    EXPECT_EQ(textOf("title"), QString::fromUtf8("Finding the market\u2026"));
    EXPECT_EQ(textOf("detail"), "Matching your question to an open market.");
    EXPECT_EQ(segments(), (QStringList{"active", "pending", "pending", "pending", "pending"}));
    EXPECT_FALSE(screen.find("marketRow").isVisible());
    EXPECT_FALSE(screen.find("finished").isVisible());

    // Only the market changes and no stage is added, so step 0 stays the current one and just its
    // wording changes.
    state_->updateLive([](LiveAnalysis& live) { live.market = testing::PieceMarkets::politics(); });
    screen.step(16ms);
    EXPECT_EQ(textOf("title"), QString::fromUtf8("Found the market\u2026"));
    EXPECT_EQ(textOf("detail"), "Starting the analysis.");
    EXPECT_DOUBLE_EQ(screen.find("current").opacity(), 1) << "the same step: changed in place, not pushed in";
    EXPECT_TRUE(screen.find("marketRow").isVisible());
    // A single step of 16 ms catches the fade before it is over; settle() below then runs it to
    // its end.
    EXPECT_LT(screen.find("marketRow").opacity(), 1) << "the market row fades in";
    screen.settle();
    EXPECT_DOUBLE_EQ(screen.find("marketRow").opacity(), 1);
    EXPECT_EQ(textOf("question"), "Will the Senate pass the budget bill before the recess?");
}

TEST_F(ProgressCard, gatheringAfter2Point34SecondsFinishesTheFirstStepIn2Point3Seconds) {
    startLive(testing::PieceMarkets::politics());
    auto& screen = showCard();
    EXPECT_TRUE(screen.find("marketRow").isVisible()) << "a market from the start shows at once";
    // The first step runs from the start to this report, so its 2.34 seconds show as 2.3 s, and
    // gathering becomes the active segment.
    report(AnalysisStage::gathering(), 2.34);
    EXPECT_EQ(textOf("title"), QString::fromUtf8("Gathering news and big-money trades\u2026"));
    EXPECT_EQ(segments(), (QStringList{"done", "active", "pending", "pending", "pending"}));
    ASSERT_TRUE(screen.find("finished").isVisible());
    const auto rows = testing::itemsNamed(screen.find("finished"), "duration");
    // Only the finished step has a duration here; gathering is still running and adds none.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front()->property("text").toString(), "2.3 s");
    // A finished row uses the step's done wording, without the ellipsis of the running title, so
    // the text is searched for among the items below the first row.
    const auto texts = testing::itemsBelow(*screen.find("finished").childItems().front());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QQuickItem* item) { return item->property("text").toString() == "Found the market"; }));
}

TEST_F(ProgressCard, anAnalysisWithoutAIJumpsToPricingWithTheFirstFourSegmentsDone) {
    startLive(testing::PieceMarkets::politics());
    auto& screen = showCard();
    report(AnalysisStage::gathering(), 1);
    // Pricing is step 4 and follows step 1 directly. The segments for reading and deciding still
    // count as done, because a segment's state depends only on whether it lies before the current
    // step.
    report(AnalysisStage::pricing(), 3);
    EXPECT_EQ(textOf("title"), QString::fromUtf8("Checking the price after fees\u2026"));
    EXPECT_EQ(segments(), (QStringList{"done", "done", "done", "done", "active"}));
    screen.settle();
    // The skipped steps get no rows: only finding the market and gathering were reached and
    // finished, although four segments are done.
    EXPECT_EQ(testing::itemsNamed(screen.find("finished"), "duration").size(), 2);
}

TEST_F(ProgressCard, aStageWaitsForItsTime) {
    startLive(testing::PieceMarkets::politics());
    showCard();
    // The stage is added without report(), which would supply its time as well. With one stage and
    // no times there is no pair yet, so the card must stay on the first step until the time
    // arrives below.
    state_->updateLive([](LiveAnalysis& live) { live.stages.push_back(AnalysisStage::gathering()); });
    screen_->step(16ms);
    EXPECT_EQ(textOf("title"), QString::fromUtf8("Found the market\u2026"));
    state_->updateLive([](LiveAnalysis& live) { live.stageTimes.push_back(stagesAfter(1.5)); });
    screen_->step(16ms);
    EXPECT_EQ(textOf("title"), QString::fromUtf8("Gathering news and big-money trades\u2026"));
}

TEST_F(ProgressCard, ctrlPeriodStopsTheAnalysisExactlyAsTheStopButtonDoes) {
    // Runs the same scene from the beginning for each way of stopping, with a new live analysis
    // and a new card. It returns a copy of the live analysis, so the first result survives when
    // the second run replaces the state.
    const auto stopped = [&](auto how) {
        startLive(testing::PieceMarkets::politics());
        auto& screen = showCard();
        // Both ways of stopping go through events sent to the window, so the card is shown first.
        screen.show();
        how(screen);
        screen.step(16ms);
        return state_->live();
    };
    const auto byButton = stopped([](testing::LoadedScreen& screen) { screen.click(screen.find("stop")); });
    const auto byKeys = stopped([](testing::LoadedScreen& screen) {
        QTest::keyClick(&screen.window(), Qt::Key_Period, Qt::ControlModifier);
    });
    // The stopped analysis has to remain in the state, with its message, and the comparisons below
    // read from both copies.
    ASSERT_TRUE(byButton && byKeys);
    EXPECT_EQ(byButton->error, "Stopped. Nothing was saved.");
    EXPECT_EQ(byKeys->error, byButton->error);
    EXPECT_EQ(byKeys->report, byButton->report);
    EXPECT_EQ(screen_->find("stop").property("help").toString(), "Stop this analysis (Ctrl+.)");
}

// The card over an analysis that really runs against the fake world, its AI's reply held: the
// card stands on the reading step with the steps before it done and timed.
TEST(ProgressCardOnAHeldAnalysis, showsTheReadingStepWithFindingAndGatheringDone) {
    testing::StateHarness harness;
    // The world starts at the harness clock's time, so that the state and the world agree on what
    // time it is.
    testing::FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", harness.clock.now()};
    auto state = std::make_unique<AppState>(harness.options(world.endpoints(), world.http()));
    AppSettings settings = state->settings();
    settings.provider = AIProviderChoice::localServer;
    // The AI is reached as a local server at the fake world's address, which is what allows its
    // replies to be held.
    settings.localServerURL = world.aiBaseURL();
    settings.readArticles = false;
    state->setSettings(settings);
    // The hold is in place before the question is asked, so the first request to the AI cannot be
    // answered too early.
    const auto reading = world.hold(testing::FakeWorld::Service::ai);
    // Handles events until the condition holds or 60 seconds have passed. The condition is tested
    // once more at the end, so a success at the last moment still counts.
    const auto until = [](const std::function<bool()>& done) {
        const QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!done() && !deadline.hasExpired()) testing::awaitEvents();
        return done();
    };
    // The release comes first, because work that waits for a held reply could not finish.
    const auto drained = [&] {
        reading->release();
        testing::letWorkFinish();
    };

    const std::optional<Market> ohio = state->polymarket().market("will-marta-quell-win-the-ohio-senate-race");
    ASSERT_TRUE(ohio);
    state->ask(*ohio);
    // A request held at the AI service means the analysis has got as far as reading and cannot go
    // further.
    ASSERT_TRUE(until([&] { return reading->kept() >= 1; }));

    {
        // The screen lives in a block of its own, so the card is gone before the reply is released
        // and the analysis moves on.
        testing::LoadedScreen screen(QByteArray("AnalysisProgress { width: 600 }"), QSize{640, 520},
                                     QVariantMap{{"state", QVariant::fromValue<QObject*>(state.get())}});
        screen.settle();
        const QString title = screen.find("title").property("text").toString();
        // Just the beginning is compared, because the number after it depends on how many sources
        // the world supplied.
        EXPECT_TRUE(title.startsWith("Reading ")) << title.toStdString();
        QStringList segments;
        for (int index = 0; index < 5; ++index)
            segments.append(screen.find(QStringLiteral("segment%1").arg(index)).property("state").toString());
        EXPECT_EQ(segments, (QStringList{"done", "done", "active", "pending", "pending"}));
        EXPECT_EQ(testing::itemsNamed(screen.find("finished"), "duration").size(), 2);
        EXPECT_TRUE(screen.find("marketRow").isVisible());
    }
    drained();
    // The analysis must still be in the state and no longer running; how it ended is not checked.
    EXPECT_TRUE(until([&] { return state->live() && !state->live()->running(); }));
    // The first call let the AI's reply through; this one lets work that remains after the
    // analysis finish before the state and the world go away.
    drained();
}

}  // namespace
}  // namespace ondrika
