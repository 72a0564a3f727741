/*
 * Runs a pick's analysis on a market from a fake world, with a fake clock and sleeper in place of
 * real time, and checks both the finished report and the exception on cancelling.
 */
#include "core/discovery/market_pick_analyzer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/news/article_pacer.h"
#include "support/fake_world.h"
#include "support/fakes.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;
using testing::FakeClock;
using testing::FakeSleeper;
using testing::FakeWorld;

// The picks analyse each market as a user's request would: headlines searched and articles read.
TEST(MarketPickAnalyzer, AnalysesWithNewsAndStopsWhenCancelled) {
    const TimePoint now = at("2026-03-11T14:00:00Z");
    FakeClock clock{now};
    FakeSleeper pacerSleeper;
    ArticlePacer pacer{clock, pacerSleeper};
    FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", now};
    const Endpoints endpoints = world.endpoints();
    MarketAnalyzer analyzer(nullptr, nullptr, 1000, EngineParams{}, false,
                            PolymarketClient(world.http(), endpoints, clock), NewsService(world.http(), endpoints));
    // The analyzer keeps only a pointer, so the pacer must outlive it; it is declared earlier and
    // so destroyed later.
    analyzer.pacer = &pacer;
    analyzer.clock = clock;
    const auto market =
        PolymarketClient(world.http(), endpoints, clock).market("will-marta-quell-win-the-ohio-senate-race");
    // The market is dereferenced below, so a failed lookup has to end the test here.
    ASSERT_TRUE(market);
    const MarketPickAnalyzer picks(analyzer);

    const AnalysisReport report = picks.analyze(*market, {});
    EXPECT_EQ(report.market.id(), market->id());
    EXPECT_FALSE(world.newsSearch().requests().empty());
    EXPECT_GT(report.sources.size(), 1u);  // the rules and the headlines
    EXPECT_EQ(report.articlesRead, 1);

    // Cancelled before the call, so the analysis must throw instead of returning a report.
    CancelToken cancel;
    cancel.cancel();
    EXPECT_THROW(picks.analyze(*market, cancel), Cancelled);
}

}  // namespace
}  // namespace ondrika
