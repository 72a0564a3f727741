#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "core/analysis/analysis_report.h"
#include "core/storage/local_store.h"
#include "core/util/encoding.h"
#include "report_samples.h"
#include "support/decode_failure.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::fullReport;

// Writes the report as stored text and reads it back, as a document round trip does.
AnalysisReport throughText(const AnalysisReport& report) {
    return analysisReportFromJson(json::parse(toJson(report).dump()));
}

AnalysisReport requiredOnly() {
    AnalysisReport report = fullReport();
    report.judgement.reset();
    report.decisions.reset();
    report.aiEngine.reset();
    report.aiError.reset();
    report.pick.reset();
    report.suggestedStake.reset();
    report.freshNews.reset();
    report.articlesRead.reset();
    report.facts.reset();
    return report;
}

TEST(AnalysisReportJson, AFullReportReadsBackEqual) {
    const AnalysisReport report = fullReport();
    const Json written = toJson(report);
    EXPECT_EQ(written.size(), 16u);
    EXPECT_EQ(written["facts"].size(), 14u);
    EXPECT_EQ(written["facts"]["spot"].size(), 11u);
    EXPECT_EQ(written["id"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(written["createdAt"], "2026-03-01T12:00:00Z");
    EXPECT_EQ(throughText(report), report);
}

TEST(AnalysisReportJson, AReportWithOnlyRequiredFieldsWritesSevenKeysAndReadsBack) {
    const AnalysisReport report = requiredOnly();
    const Json written = toJson(report);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"createdAt", "engineVersion", "fair", "id", "market", "signals",
                                              "sources"}));
    EXPECT_EQ(throughText(report), report);
}

TEST(AnalysisReportJson, NullOptionalsReadAsAbsentAndUnknownKeysAreIgnored) {
    Json written = toJson(requiredOnly());
    for (const char* key : {"judgement", "decisions", "aiEngine", "aiError", "pick", "suggestedStake", "freshNews",
                            "articlesRead", "facts"}) {
        written[key] = nullptr;
    }
    written["somethingNew"] = 5;
    EXPECT_EQ(analysisReportFromJson(JsonDocument(written)), requiredOnly());
}

TEST(AnalysisReportJson, TwoReportsThatDifferOnlyInIdAreNotEqual) {
    AnalysisReport other = fullReport();
    other.id = "11111111-2222-3333-4444-555555555555";
    EXPECT_NE(other, fullReport());
}

TEST(AnalysisReportJson, ReportsBuiltInCodeGetFreshIds) {
    const AnalysisReport a = makeReport(testing::at("2026-03-01T12:00:00Z"), Market{}, {}, {}, {}, "v");
    const AnalysisReport b = makeReport(testing::at("2026-03-01T12:00:00Z"), Market{}, {}, {}, {}, "v");
    EXPECT_TRUE(isUUID(a.id));
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.pick);
    EXPECT_FALSE(a.facts);
}

TEST(AnalysisReportJson, ANumberThatIsNotFiniteRefusesToBeWritten) {
    AnalysisReport report = fullReport();
    report.fair.probabilities[1] = std::nan("");
    EXPECT_THROW(toJson(report), EncodeError);
}

// A damaged document fails as a whole, and the error says where.
TEST(AnalysisReportJson, DecodeFailuresNameTheKey) {
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
        const char* path;
        const char* detail;
    };
    const Case cases[] = {
        {"no engine version", [](Json& j) { j.erase("engineVersion"); }, "engineVersion", "Missing key"},
        {"null id", [](Json& j) { j["id"] = nullptr; }, "id", "Missing key"},
        {"id that is no UUID", [](Json& j) { j["id"] = "report-1"; }, "id", "Expected UUID"},
        {"unreadable date", [](Json& j) { j["createdAt"] = "yesterday"; }, "createdAt",
         "Unrecognised date yesterday"},
        {"market without question", [](Json& j) { j["market"].erase("question"); }, "market.question",
         "Missing key"},
        {"signals without momentum", [](Json& j) { j["signals"].erase("momentum"); }, "signals.momentum",
         "Missing key"},
        {"fair step without applied", [](Json& j) { j["fair"]["steps"][1].erase("applied"); },
         "fair.steps[1].applied", "Missing key"},
        {"probability as text", [](Json& j) { j["fair"]["probabilities"][0] = "0.4"; }, "fair.probabilities[0]",
         "Expected number"},
        {"claim without quote", [](Json& j) { j["judgement"]["claims"][0].erase("quote"); },
         "judgement.claims[0].quote", "Missing key"},
        {"judgement without dropped claims", [](Json& j) { j["judgement"].erase("droppedClaims"); },
         "judgement.droppedClaims", "Missing key"},
        {"lean strength in capitals", [](Json& j) { j["judgement"]["leanStrength"] = "Strong"; },
         "judgement.leanStrength", "Unknown value Strong"},
        {"decisions without tier", [](Json& j) { j["decisions"].erase("tier"); }, "decisions.tier", "Missing key"},
        {"triple missing a number", [](Json& j) { j["decisions"]["rules"].erase("serious"); },
         "decisions.rules.serious", "Missing key"},
        {"source of unknown kind", [](Json& j) { j["sources"][2]["kind"] = "video"; }, "sources[2].kind",
         "Unknown value video"},
        {"pick without score", [](Json& j) { j["pick"].erase("score"); }, "pick.score", "Missing key"},
        {"fractional outcome index", [](Json& j) { j["pick"]["outcomeIndex"] = 1.5; }, "pick.outcomeIndex",
         "Expected integer"},
        {"stake as text", [](Json& j) { j["suggestedStake"] = "12.5"; }, "suggestedStake", "Expected number"},
        {"fresh news without date", [](Json& j) { j["freshNews"].erase("publishedAt"); }, "freshNews.publishedAt",
         "Missing key"},
        {"spot without time", [](Json& j) { j["facts"]["spot"].erase("at"); }, "facts.spot.at", "Missing key"},
        {"unknown game state", [](Json& j) { j["facts"]["game"] = "halftime"; }, "facts.game",
         "Unknown value halftime"},
        {"facts that are not an object", [](Json& j) { j["facts"] = "none"; }, "facts", "Expected object"},
        {"facts as a list", [](Json& j) { j["facts"] = Json::array(); }, "facts", "Expected object"},
        {"sources not a list", [](Json& j) { j["sources"] = Json::object(); }, "sources", "Expected array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json damaged = toJson(fullReport());
        c.damage(damaged);
        const auto error = testing::decodeFailure([&] { analysisReportFromJson(JsonDocument(damaged)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->path(), c.path);
        EXPECT_EQ(error->detail(), c.detail);
    }
}

TEST(AnalysisReportJson, AStoredPickOutsideTheOutcomesIsNeverLookedUp) {
    struct Case {
        const char* name;
        std::int64_t index;
        const char* outcome;  // nullptr: no outcome
    };
    const Case cases[] = {{"first", 0, "Yes"}, {"last", 1, "No"}, {"one past the end", 2, nullptr},
                          {"negative", -1, nullptr}, {"huge", 4'000'000'000'000LL, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json stored = toJson(fullReport());
        stored["pick"]["outcomeIndex"] = c.index;
        const AnalysisReport report = analysisReportFromJson(JsonDocument(stored));
        const Outcome* outcome = EdgeEngine::pickedOutcome(report.market, *report.pick);
        if (c.outcome) {
            ASSERT_NE(outcome, nullptr);
            EXPECT_EQ(outcome->name, c.outcome);
        } else {
            EXPECT_EQ(outcome, nullptr);
        }
    }
}

std::vector<AnalysisReport> reportListFromJson(JsonView json) { return json::list(json, analysisReportFromJson); }

TEST(AnalysisReportJson, ReportsKeptInTheStoreReadBackExactly) {
    testing::TempDir folder;
    LocalStore store(folder.path());
    const std::vector<AnalysisReport> history = {fullReport(), requiredOnly()};
    Json document = Json::array();
    for (const auto& report : history) document.push_back(toJson(report));
    for (const char* key : {StoreKey::reports, StoreKey::picks}) {
        SCOPED_TRACE(key);
        store.save(key, document);
        const auto loaded = store.load(key, reportListFromJson);
        ASSERT_TRUE(loaded.value);
        EXPECT_EQ(*loaded.value, history);
    }

    // A damaged report is a damaged document, never a crash.
    document[1].erase("fair");
    store.save(StoreKey::reports, document);
    const auto damaged = store.load(StoreKey::reports, reportListFromJson);
    EXPECT_TRUE(damaged.damaged());
    EXPECT_FALSE(damaged.value);
}

TEST(AnalysisReportJson, TheSampleFolderReportsAreWrittenBackByteForByte) {
    // Documents the application wrote: read and saved again, each must come out as it was.
    struct Case {
        const char* file;
        bool list;
    };
    const Case cases[] = {
        {"app/busy/analysis-history.json", true},
        {"app/busy/reports/report-full.json", false},
        {"app/busy/reports/report-no-ai.json", false},
    };
    testing::TempDir folder;
    LocalStore store(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const JsonDocument stored = testing::fixtureDocument(c.file);
        Json again = Json::array();
        if (c.list) {
            for (const auto& report : reportListFromJson(stored)) again.push_back(toJson(report));
        } else {
            again = toJson(analysisReportFromJson(stored));
        }
        store.save("again", again);
        EXPECT_EQ(testing::readFile(store.fileFor("again")), testing::fixtureText(c.file));
    }
}

TEST(AnalysisReportHeadline, NamesThePickOrTheVerdictWithoutFullStops) {
    struct Case {
        const char* name;
        std::optional<EdgeEngine::Pick> pick;
        const char* verdictTitle;
        const char* expected;
    };
    const EdgeEngine::Pick yes{0, "Yes", 0.423, 0.5, 0.077, 0.18, 0.13, 70};
    const EdgeEngine::Pick cheap{1, "No", 0.005, 0.999, 0.99, 10, 0.99, 90};
    const Case cases[] = {
        {"pick in whole cents", yes, "ignored", "Buy Yes at 42\u00A2 (fair \u2248 50\u00A2)"},
        {"pick below a cent", cheap, "ignored", "Buy No at 0\u00A2 (fair \u2248 100\u00A2)"},
        {"verdict title", std::nullopt, "Fair price.", "Fair price"},
        {"every full stop goes", std::nullopt, "U.S. rules trap.", "US rules trap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = fullReport();
        report.pick = c.pick;
        EXPECT_EQ(headline(report, c.verdictTitle), c.expected);
    }
}

}  // namespace
}  // namespace ondrika
