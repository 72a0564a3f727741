#include "core/engine/engine_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/storage/local_store.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

EngineParams withGroups() {
    EngineParams params;
    params.calibrationK = 1.3;
    params.calibrationBias = -0.2;
    params.calibrationGroups = {{1, 1.1, 0.1}, {3, 1.2, 0.2}, {7, 1.3, 0.3}, {1000, 1.4, 0.4}};
    return params;
}

TEST(EngineParams, ShippedValuesHaveOnlyTheRulesCheckOn) {
    const EngineParams& shipped = EngineParams::shipped();
    EXPECT_EQ(shipped, EngineParams());
    EXPECT_FALSE(shipped.calibration.validated);
    EXPECT_FALSE(shipped.whaleFlow.validated);
    EXPECT_FALSE(shipped.aiLean.validated);
    EXPECT_TRUE(shipped.rulesVeto.validated);
    EXPECT_EQ(shipped.aiLeanSteps, (std::vector<double>{0.01, 0.025, 0.04}));
    EXPECT_EQ(shipped.version, "2026-12-03");
    EXPECT_EQ(shipped.calibration.note,
              "Global fit did not beat the market out of sample (6,000 markets, 2026-12-03).");
}

TEST(EngineParams, CalibrationPairByDaysLeft) {
    struct Case {
        const char* name;
        std::optional<double> daysLeft;
        double k;
        double bias;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"no horizon takes the global pair", std::nullopt, 1.3, -0.2},
        {"half a day takes the first group", 0.5, 1.1, 0.1},
        {"a bound is inclusive", 3, 1.2, 0.2},
        {"between bounds takes the next group up", 5, 1.3, 0.3},
        {"beyond every bound takes the last group", 5000, 1.4, 0.4},
        {"a passed end date takes the first group", -2, 1.1, 0.1},
        {"not a number takes the last group", nan, 1.4, 0.4},
    };
    const EngineParams params = withGroups();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [k, bias] = params.calibrationFor(c.daysLeft);
        EXPECT_EQ(k, c.k);
        EXPECT_EQ(bias, c.bias);
    }
    EngineParams noGroups = params;
    noGroups.calibrationGroups.clear();
    EXPECT_EQ(noGroups.calibrationFor(2.0), (std::pair<double, double>{1.3, -0.2}));
}

TEST(EngineParams, DocumentWritesEveryKey) {
    const Json document = toJson(EngineParams::shipped());
    const char* keys[] = {"calibrationK", "calibrationBias", "calibration", "calibrationGroups", "whaleMaxNudge",
                          "whaleScale",   "whaleFlow",       "aiLeanSteps", "aiLean",            "rulesVeto",
                          "minEdge",      "defaultEntryCost", "version"};
    EXPECT_EQ(document.size(), std::size(keys));
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(document.contains(key));
    }
    EXPECT_EQ(document["calibration"], (Json{{"validated", false}, {"note", EngineParams().calibration.note}}));
    EXPECT_TRUE(document["calibrationGroups"].is_array());
}

TEST(EngineParams, EncodingThenDecodingGivesTheSameSet) {
    EngineParams custom = withGroups();
    custom.calibration = {true, "Validated Dec 3, 2026 on 1200 unseen samples."};
    custom.whaleFlow = {true, "Proven."};
    custom.aiLeanSteps = {};
    custom.minEdge = 0.05;
    custom.version = "mine";
    for (const EngineParams& params : {EngineParams::shipped(), custom}) {
        EXPECT_EQ(engineParamsFromJson(json::parse(toJson(params).dump())), params);
    }
}

TEST(EngineParams, NonFiniteNumbersAreRefusedOnWrite) {
    EngineParams params;
    params.aiLeanSteps = {0.01, std::numeric_limits<double>::infinity()};
    EXPECT_THROW(toJson(params), EncodeError);
    params = EngineParams();
    params.whaleScale = std::nan("");
    EXPECT_THROW(toJson(params), EncodeError);
}

TEST(EngineParams, DocumentReadsKeyByKeyWithShippedFallback) {
    struct Case {
        const char* name;
        const char* document;
        EngineParams expected;
    };
    auto shippedWith = [](auto change) {
        EngineParams params;
        change(params);
        return params;
    };
    const Case cases[] = {
        {"only a version", R"({"version":"x"})", shippedWith([](EngineParams& p) { p.version = "x"; })},
        {"an empty object", "{}", EngineParams()},
        {"a signal without a note keeps the shipped signal", R"({"calibration":{"validated":true}})", EngineParams()},
        {"a signal with a wrongly typed flag", R"({"aiLean":{"validated":"yes","note":"n"}})", EngineParams()},
        {"a complete signal is taken", R"({"whaleFlow":{"validated":true,"note":"ok"}})",
         shippedWith([](EngineParams& p) { p.whaleFlow = {true, "ok"}; })},
        {"null takes the shipped value", R"({"minEdge":null,"version":null})", EngineParams()},
        {"a number as text is the wrong type", R"({"minEdge":"0.05"})", EngineParams()},
        {"a wrong type does not stop the other keys", R"({"minEdge":"x","defaultEntryCost":0.02})",
         shippedWith([](EngineParams& p) { p.defaultEntryCost = 0.02; })},
        {"an empty step list stays empty", R"({"aiLeanSteps":[]})",
         shippedWith([](EngineParams& p) { p.aiLeanSteps.clear(); })},
        {"a step list with a bad entry falls back whole", R"({"aiLeanSteps":[0.02,"x"]})", EngineParams()},
        {"a broken calibration group empties the list",
         R"({"calibrationGroups":[{"maxDays":1,"k":1.1,"bias":0},{"maxDays":3,"k":1.2}]})", EngineParams()},
        {"good calibration groups are read in order",
         R"({"calibrationGroups":[{"maxDays":1,"k":1.1,"bias":0.1},{"maxDays":3,"k":1.2,"bias":0.2}]})",
         shippedWith([](EngineParams& p) { p.calibrationGroups = {{1, 1.1, 0.1}, {3, 1.2, 0.2}}; })},
        {"unknown keys are ignored", R"({"future":1,"calibrationK":1.5})",
         shippedWith([](EngineParams& p) { p.calibrationK = 1.5; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engineParamsFromJson(json::parse(c.document)), c.expected);
    }
}

TEST(EngineParams, DocumentThatIsNotAnObjectFailsWhole) {
    for (const char* document : {"[]", R"([{"version":"x"}])", "\"params\"", "3", "null"}) {
        SCOPED_TRACE(document);
        EXPECT_THROW(engineParamsFromJson(json::parse(document)), DecodeError);
    }
}

TEST(EngineParams, StoredDocumentLoadsOrFallsBackToShipped) {
    struct Case {
        const char* name;
        const char* fileText;  // nullptr: no file
        std::string version;
    };
    const Case cases[] = {
        {"no document", nullptr, "2026-12-03"},
        {"an array at the top level", R"([{"version":"x"}])", "2026-12-03"},
        {"not JSON at all", "{version", "2026-12-03"},
        {"a document with its own version", R"({"version":"x","minEdge":"bad"})", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        if (c.fileText) testing::writeFile(folder / "engine-params.json", c.fileText);
        LocalStore store(folder.path());
        const EngineParams loaded = loadEngineParams(store);
        EXPECT_EQ(loaded.version, c.version);
        EXPECT_EQ(loaded.minEdge, EngineParams::shipped().minEdge);
    }

    testing::TempDir folder;
    LocalStore store(folder.path());
    EngineParams params;
    params.aiLean = {true, "Proven on 60 resolved analyses on this computer (beat the market price by 0.0100 Brier)."};
    saveEngineParams(store, params);
    EXPECT_EQ(loadEngineParams(store), params);
}

}  // namespace
}  // namespace ondrika
