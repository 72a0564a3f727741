/*
 * Checks that an analyzer is built from the settings in force when it is asked for, and that its
 * analysis goes to the chosen AI server. The test changes the settings, gets an analyzer through
 * analyzerOf and compares its fields, then does so again with other values. The first analyzer
 * finally runs a whole analysis against the local test servers.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/state/ai_state.h"
#include "core/ai/openai_compatible_analyst.h"
#include "core/venues/polymarket_client.h"

namespace ondrika {
namespace {


// waitFor needs a result it can make empty first, which an analyzer has not.
std::optional<MarketAnalyzer> analyzerOf(AppState& state) {
    // The lambda's coroutine reads its captured state through the closure, which lives until the
    // end of this statement. That is long enough, because waitFor returns only once the task has
    // finished.
    return QCoro::waitFor([&state]() -> QCoro::Task<std::optional<MarketAnalyzer>> {
        co_return co_await state.makeAnalyzer();
    }());
}

class Analyzer : public ::testing::Test, protected testing::AIState {
protected:
    Analyzer() { withEngine(true); }
};

TEST_F(Analyzer, TheAnalyzerTakesTheSettingsAndAnalysesThroughTheChosenServer) {
    const auto state = makeState();
    EngineParams params = state->engineParams();
    // An unusual value, so that equal params below cannot come from defaults.
    params.minEdge = 0.031;
    state->setEngineParams(params);
    change(*state, [&](AppSettings& s) {
        s.provider = AIProviderChoice::localServer;
        s.localServerURL = world.aiBaseURL();
        s.bankroll = 2500;
        s.experimentalSignals = true;
        s.readArticles = false;
    });
    const std::optional<MarketAnalyzer> made = analyzerOf(*state);
    ASSERT_TRUE(made);
    const MarketAnalyzer& analyzer = *made;
    EXPECT_EQ(analyzer.bankroll, 2500);
    EXPECT_EQ(analyzer.params, params);
    EXPECT_TRUE(analyzer.experimental);
    EXPECT_FALSE(analyzer.readArticles);
    const auto server = std::dynamic_pointer_cast<const OpenAICompatibleAnalyst>(analyzer.analyst);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->baseURL(), world.aiBaseURL());
    EXPECT_EQ(analyzer.decider, nullptr);
    EXPECT_EQ(state->activeAIName(), "Local model server");

    // The three values are all turned round, so the second analyzer cannot pass with anything left
    // from the first.
    change(*state, [](AppSettings& s) {
        s.bankroll = 40;
        s.experimentalSignals = false;
        s.readArticles = true;
    });
    const std::optional<MarketAnalyzer> second = analyzerOf(*state);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bankroll, 40);
    EXPECT_FALSE(second->experimental);
    EXPECT_TRUE(second->readArticles);

    const auto market = state->polymarket().market("will-marta-quell-win-the-ohio-senate-race");
    ASSERT_TRUE(market);
    std::vector<AnalysisStage> stages;
    const AnalysisReport report =
        analyzer.analyze(*market, true, {}, [&](const AnalysisStage& stage) { stages.push_back(stage); });
    // The assertion guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), AnalysisStage::pricing());
    EXPECT_EQ(report.aiEngine, "Local model server");
    EXPECT_TRUE(report.judgement);
    // The engine's name in the report could be right without a call, so the server's own record is
    // checked too.
    EXPECT_FALSE(world.ai().requests("/v1/chat/completions").empty());
}

}  // namespace
}  // namespace ondrika
