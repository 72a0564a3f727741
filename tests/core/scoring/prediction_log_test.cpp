#include "core/scoring/prediction_log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/storage/local_store.h"
#include "core/util/dates.h"
#include "core/util/encoding.h"
#include "support/fixtures.h"
#include "support/locale_pin.h"

namespace ondrika {
namespace {

TimePoint at(const char* text) { return *DateParsing::parse(text); }

LoggedPrediction row(const std::string& key, const char* when) {
    LoggedPrediction row;
    row.id = makeUUID();
    row.createdAt = at(when);
    row.marketID = "polymarket:" + key;
    row.question = "Question " + key;
    row.leadTokenID = key;
    row.marketPrice = 0.4;
    row.engineFair = 0.45;
    row.engineFairNoAI = 0.42;
    return row;
}

std::vector<std::string> ids(const std::vector<LoggedPrediction>& log) {
    std::vector<std::string> result;
    for (const auto& row : log) result.push_back(row.id);
    return result;
}

TEST(PredictionLogAppend, ReplacesOnlyAPendingRowOfTheSameKeyAndDay) {
    testing::PinnedLocale pin("en_US", "America/New_York");
    struct Case {
        const char* name;
        const char* firstKey;
        const char* firstAt;
        bool firstGraded;
        const char* secondAt;
        bool bothStay;
    };
    const Case cases[] = {
        {"09:00 and 17:00 of one day leave the later row", "t", "2026-12-03T14:00:00Z", false, "2026-12-03T22:00:00Z",
         false},
        {"a row graded in between stays", "t", "2026-12-03T14:00:00Z", true, "2026-12-03T22:00:00Z", true},
        {"different days both stay", "t", "2026-12-02T14:00:00Z", false, "2026-12-03T14:00:00Z", true},
        {"another market's row stays", "u", "2026-12-03T14:00:00Z", false, "2026-12-03T22:00:00Z", true},
        // 02:00 UTC on the 4th is still the evening of the 3rd in New York.
        {"the day is the local calendar day", "t", "2026-12-03T14:00:00Z", false, "2026-12-04T02:00:00Z", false},
        {"a local midnight between them keeps both", "t", "2026-12-04T04:00:00Z", false, "2026-12-04T06:00:00Z", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LoggedPrediction> log = {row("other", "2026-12-03T15:00:00Z")};
        auto first = row(c.firstKey, c.firstAt);
        if (c.firstGraded) {
            first.leadWon = true;
            first.resolvedCheckedAt = at("2026-12-03T16:00:00Z");
        }
        PredictionLog::append(log, first);
        const auto second = row("t", c.secondAt);
        PredictionLog::append(log, second);
        const std::vector<std::string> expected =
            c.bothStay ? std::vector<std::string>{log[0].id, first.id, second.id}
                       : std::vector<std::string>{log[0].id, second.id};
        EXPECT_EQ(ids(log), expected);
    }
}

TEST(PredictionLogAppend, The5001stRowDropsTheFirst) {
    std::vector<LoggedPrediction> log;
    for (int i = 0; i < 5000; ++i) log.push_back(row("k" + std::to_string(i), "2026-01-01T00:00:00Z"));
    const std::string firstGone = log[0].id;
    const std::string secondKept = log[1].id;
    const auto newest = row("new", "2026-12-03T12:00:00Z");
    PredictionLog::append(log, newest);
    ASSERT_EQ(log.size(), 5000u);
    EXPECT_EQ(log.front().id, secondKept);
    EXPECT_NE(log.front().id, firstGone);
    EXPECT_EQ(log.back().id, newest.id);
}

TEST(PredictionLogGrading, PendingKeysAndWinnersGradeInPlace) {
    std::vector<LoggedPrediction> log = {row("a", "2026-12-01T10:00:00Z"), row("", "2026-12-01T11:00:00Z"),
                                         row("kalshi:KX-1", "2026-12-01T12:00:00Z"),
                                         row("a", "2026-12-02T10:00:00Z"), row("done", "2026-12-02T11:00:00Z")};
    log[4].leadWon = false;
    log[4].resolvedCheckedAt = at("2026-12-02T12:00:00Z");
    EXPECT_EQ(PredictionLog::pendingKeys(log), (std::vector<std::string>{"a", "kalshi:KX-1"}))
        << "no empty key, no repeat, no graded row";

    const TimePoint now = at("2026-12-05T00:00:00Z");
    const auto before = log;
    EXPECT_EQ(PredictionLog::applyWinners(log, {{"a", true}, {"done", true}, {"", true}}, now), 2u);
    EXPECT_EQ(log[0].leadWon, true);
    EXPECT_EQ(log[0].resolvedCheckedAt, now);
    EXPECT_EQ(log[3].leadWon, true);
    EXPECT_EQ(log[1], before[1]) << "an empty key is never graded";
    EXPECT_EQ(log[2], before[2]) << "a key the venues did not answer stays pending";
    EXPECT_EQ(log[4], before[4]) << "a graded row keeps its grade";
}

TEST(LoggedPredictionJson, RoundTripsEveryField) {
    auto full = row("t", "2026-12-03T12:00:00Z");
    full.aiEngine = "Local model";
    full.decisions = AIDecisions{AIDecisions::News{0.5, 0.3, 0.2}, std::nullopt, std::nullopt, "Doz", AITier::pro};
    full.leanOutcome = 2;
    full.leanStrength = "moderate";
    full.pickOutcomeIndex = 1;
    full.pickPrice = 0.61;
    full.newsFace = 0.44;
    full.whaleFace = 0.41;
    full.verdict = "buy";
    full.callSide = 1;
    full.callCost = 0.62;
    full.leadWon = false;
    full.resolvedCheckedAt = at("2026-12-09T08:00:00Z");
    EXPECT_EQ(loggedPredictionFromJson(JsonDocument(toJson(full))), full);

    const auto bare = row("t", "2026-12-03T12:00:00Z");
    const Json written = toJson(bare);
    EXPECT_EQ(written.size(), 8u) << "absent fields are left out";
    EXPECT_EQ(loggedPredictionFromJson(JsonDocument(written)), bare);
}

TEST(LoggedPredictionJson, TheFirstEightKeysAreRequired) {
    const Json good = toJson(row("t", "2026-12-03T12:00:00Z"));
    for (const char* key :
         {"id", "createdAt", "marketID", "question", "leadTokenID", "marketPrice", "engineFair", "engineFairNoAI"}) {
        SCOPED_TRACE(key);
        Json broken = good;
        broken.erase(key);
        EXPECT_THROW(loggedPredictionFromJson(JsonDocument(broken)), DecodeError);
    }
    Json notAnId = good;
    notAnId["id"] = "row-1";
    EXPECT_THROW(loggedPredictionFromJson(JsonDocument(notAnId)), DecodeError);
    Json mistyped = good;
    mistyped["verdict"] = 3;
    EXPECT_THROW(loggedPredictionFromJson(JsonDocument(mistyped)), DecodeError) << "a present optional must have its type";
}

TEST(PredictionLogStore, SavesAndLoadsTheListAndReadsADamagedDocumentAsEmpty) {
    testing::TempDir folder;
    LocalStore store(folder.path());
    EXPECT_TRUE(PredictionLog::load(store).empty());
    std::vector<LoggedPrediction> log = {row("a", "2026-12-01T10:00:00Z"), row("b", "2026-12-01T11:00:00Z")};
    log[1].leadWon = true;
    log[1].resolvedCheckedAt = at("2026-12-02T00:00:00Z");
    PredictionLog::save(store, log);
    EXPECT_EQ(PredictionLog::load(store), log);

    Json document = PredictionLog::toJson(log);
    document[1].erase("engineFairNoAI");
    store.save(PredictionLog::storeKey, document);
    EXPECT_TRUE(PredictionLog::load(store).empty()) << "one broken row makes the document unreadable";
}

}  // namespace
}  // namespace ondrika
