/*
 * Drives the harness through HarnessRun and checks what it leaves behind: the lines written, the
 * ends asked for, the pictures on disk and the fake clock's time at the end. The environment given
 * at construction decides between no run, the QA run and the snapshot set. State changes go before
 * start(), which carries the run to its first pause; runToEnd() then moves the fake timer until
 * the run finishes. The choice of report for the buy panel is checked apart, by a direct call on
 * plain values.
 */
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "app/harness/harness_run.h"
#include "core/util/json.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::filesIn;
using testing::HarnessRun;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Reads the settings left on disk, as against those the state holds in memory. A missing file and
// a missing key both count as not saved, so a run that saved nothing gives false without an error.
bool onboardingSaved(const HarnessRun& run) {
    const std::filesystem::path file = run.fixture.dataFolder() / "settings.json";
    if (!std::filesystem::exists(file)) return false;
    const Json settings = Json::parse(readFile(file));
    return settings.value("onboardingDone", false);
}

TEST(Harness, TheScreensAndTheQuestionGoBeforeTheSnapshotsAndNoneStartsNothing) {
    TempDir snapshots;
    struct Case {
        const char* name;
        Snapshots::Environment environment;
        bool qa;
    };
    // The cases share this folder, so a picture written by one of them would fail the later ones
    // too.
    const std::string folder = snapshots.path().string();
    const Case cases[] = {
        {"nothing set", {}, false},
        {"only the output folder", {{"ONDRIKA_OUT", folder}}, false},
        {"the question, even empty, before the snapshots", {{"ONDRIKA_ANALYSE", ""}, {"ONDRIKA_SNAPSHOTS", folder}}, true},
        {"the question and the screens' folder misspelt", {{"ONDRIKA_ANALYSE", "x"}, {"ONDRIKA_SCREEN", folder}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HarnessRun run(QStringLiteral("fresh"), c.environment);
        run.start();
        // Neither run pauses here: the QA run has no half to do, and with nothing set there is no run.
        EXPECT_TRUE(run.finished());
        EXPECT_EQ(run.timer->pending(), 0u);
        EXPECT_TRUE(run.lines.empty());
        // With nothing to run no end is asked for, so the list stays empty; the QA run asks once,
        // stopping the runtime first.
        EXPECT_EQ(run.ends, c.qa ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(run.state().settings().onboardingDone, c.qa);
        EXPECT_EQ(onboardingSaved(run), c.qa);
        EXPECT_TRUE(filesIn(snapshots.path()).empty());
    }
}

TEST(Harness, TheSnapshotSetWritesEachSettingsTabTwiceThenTheBuyPanelTwiceAndEnds) {
    TempDir folder;
    HarnessRun run(QStringLiteral("busy"), {{"ONDRIKA_SNAPSHOTS", folder.path().string()}});
    run.start();
    // start() returns at the first pause, so the opening line stands alone until the timer is
    // moved.
    EXPECT_EQ(run.written(), std::vector<std::string>{"snapshots: start"});
    ASSERT_TRUE(run.runToEnd());
    const std::vector<std::string> expected = {
        "snapshots: start",
        "snapshots: wrote settings-in-ai.png",      "snapshots: wrote settings-in-ai.png",
        "snapshots: wrote settings-in-trading.png", "snapshots: wrote settings-in-trading.png",
        "snapshots: wrote settings-in-alerts.png",  "snapshots: wrote settings-in-alerts.png",
        "snapshots: wrote settings-in-privacy.png", "snapshots: wrote settings-in-privacy.png",
        "snapshots: wrote buy.png",                 "snapshots: wrote buy.png",
    };
    EXPECT_EQ(run.written(), expected);
    // written() cuts the line feeds off, so the raw lines are checked here: one feed each, at the
    // very end.
    for (const std::string& line : run.lines) EXPECT_TRUE(line.ends_with('\n') && line.find('\n') == line.size() - 1);
    // The snapshot set ends without the runtime's stop.
    EXPECT_EQ(run.ends, std::vector<bool>{false});
    // Ten pictures leave five files, since the second of a pair replaces the first under the same
    // name.
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"buy.png", "settings-in-ai.png", "settings-in-alerts.png",
                                                                "settings-in-privacy.png", "settings-in-trading.png"}));
    EXPECT_EQ(testing::imageSize(folder.path() / "settings-in-trading.png"), QSize(620, 560));
    EXPECT_EQ(testing::imageSize(folder.path() / "buy.png"), QSize(440, 860));
    // The buy panel was built for its own request; the state's is as it was.
    EXPECT_FALSE(run.state().buying());
    // 0.6 s before the first tab, between the two pictures of each, and twice before the second buy picture.
    ASSERT_TRUE(run.endedAt);
    // That makes 1 + 4 + 2 = 7 pauses of 0.6 s. The time is noted when the end is asked for, so
    // the whole-second steps of runToEnd() do not round it up to 5 s.
    EXPECT_NEAR(secondsBetween(testing::FixtureState::now, *run.endedAt), 4.2, 1e-6);
}

// Fills in little more than the venue and the number of outcomes, the two things the choice of
// report turns on; two outcomes make the market binary.
Market reported(Venue venue, const std::string& id, int outcomes) {
    Market market;
    market.venue = venue;
    market.venueID = id;
    market.question = "Market " + id;
    for (int i = 0; i < outcomes; ++i) market.outcomes.push_back({"Outcome " + std::to_string(i), 0.5, std::nullopt});
    return market;
}

TEST(Harness, TheBuyPanelIsForTheNewestAnalysisOfABinaryPolymarketMarket) {
    struct Case {
        const char* name;
        std::vector<Market> markets;  // the stored analyses' markets, newest first
        std::optional<std::string> chosen;
    };
    // In the first case "k" fails on its venue and "p" is the first to pass; "q" would pass too
    // but is older. In the second, "three" has an outcome too many, and "us" fails because
    // Polymarket US counts as a venue of its own.
    const Case cases[] = {
        {"a Kalshi newest leads to the older Polymarket one",
         {reported(Venue::kalshi, "k", 2), reported(Venue::polymarket, "p", 2), reported(Venue::polymarket, "q", 2)},
         "p"},
        {"three outcomes are passed over",
         {reported(Venue::polymarket, "three", 3), reported(Venue::polymarketUS, "us", 2),
          reported(Venue::polymarket, "two", 2)},
         "two"},
        {"none of them", {reported(Venue::kalshi, "k", 2), reported(Venue::polymarket, "one", 1)}, std::nullopt},
        {"no analyses", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AnalysisReport> reports;
        for (const Market& market : c.markets) {
            AnalysisReport report;
            report.market = market;
            reports.push_back(report);
        }
        const std::optional<AnalysisReport> chosen = Snapshots::buyReport(reports);
        EXPECT_EQ(chosen ? std::optional(chosen->market.venueID) : std::nullopt, c.chosen);
    }
}

TEST(Harness, AFolderThatCannotBeWrittenIsToldForEachPictureAndTheRunStillEnds) {
    TempDir root;
    {
        SCOPED_TRACE("the snapshot set");
        const std::filesystem::path missing = root.path() / "missing";
        HarnessRun run(QStringLiteral("busy"), {{"ONDRIKA_SNAPSHOTS", missing.string()}});
        run.start();
        ASSERT_TRUE(run.runToEnd());
        const std::vector<std::string> lines = run.written();
        // The opening line and ten failures: a picture that fails neither ends the set early nor
        // cancels the second one of its pair.
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines.front(), "snapshots: start");
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with("snapshots: Could not write the image " + missing.string() + "/")) << lines[i];
            EXPECT_NE(lines[i].find("No such file or directory"), std::string::npos) << lines[i];
        }
        EXPECT_EQ(run.ends, std::vector<bool>{false});
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
    {
        SCOPED_TRACE("the QA run");
        // An output folder that cannot be made: a file stands where its parent would be.
        writeFile(root.path() / "taken", "a file");
        const std::filesystem::path out = root.path() / "taken" / "out";
        HarnessRun run(QStringLiteral("busy"), {{"ONDRIKA_ANALYSE", "nothing on any venue"}, {"ONDRIKA_OUT", out.string()}});
        run.state().setMarkets({reported(Venue::polymarket, "m", 2)});
        run.start();
        ASSERT_TRUE(run.runToEnd());
        const std::vector<std::string> lines = run.written();
        // The summary cannot be written under this path either, yet the picture's failure is the
        // one line told.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("qa: Could not write the image " + out.string() + "/result.png")) << lines[0];
        EXPECT_EQ(run.ends, std::vector<bool>{true});
        EXPECT_EQ(filesIn(root.path()), std::vector<std::string>{"taken"});
    }
}

}  // namespace
}  // namespace ondrika
