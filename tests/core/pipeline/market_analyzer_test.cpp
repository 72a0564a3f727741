#include "core/pipeline/market_analyzer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "core/ai/local_decision_maker.h"
#include "core/facts/screenshot_reader.h"
#include "core/matching/market_matcher.h"
#include "core/ai/openai_compatible_analyst.h"
#include "core/venues/kalshi_client.h"
#include "support/fake_world.h"
#include "support/fakes.h"
#include "support/time_at.h"

namespace ondrika {

void PrintTo(const AnalysisStage& stage, std::ostream* out) {
    static const char* const names[] = {"gathering", "reading", "deciding", "pricing"};
    *out << names[static_cast<int>(stage.kind)];
    if (stage.kind == AnalysisStage::Kind::reading) *out << "(" << stage.sources << ", " << stage.model << ")";
    if (stage.kind == AnalysisStage::Kind::deciding) *out << "(" << stage.model << ")";
}

namespace {

using testing::at;
using testing::FakeClock;
using testing::FakeReply;
using testing::FakeSleeper;
using testing::FakeWorld;
using testing::RecordedRequest;

constexpr const char* kPolitics = "will-marta-quell-win-the-ohio-senate-race";
constexpr const char* kBitcoin = "will-bitcoin-reach-150000-by-december-31-2026";
constexpr const char* kBridge = "will-the-harbor-bridge-reopen-to-traffic-by-march-31";
constexpr const char* kGame = "KXNBAGAME-26MAR11LALBOS-LAL";
constexpr const char* kAnalyst = "World Analyst";
constexpr const char* kDecider = "World Decider";

struct Analysed {
    AnalysisReport report;
    std::vector<AnalysisStage> stages;
};

class AnalyzerAgainstTheWorld : public ::testing::Test {
protected:
    const TimePoint now = at("2026-03-11T14:00:00Z");
    FakeClock clock{now};
    FakeSleeper pacerSleeper;
    ArticlePacer pacer{clock, pacerSleeper};
    FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", now};

    MarketAnalyzer analyzer(bool withAnalyst = true, bool withDecider = true) {
        const Endpoints endpoints = world.endpoints();
        std::shared_ptr<const AIAnalyst> analyst;
        if (withAnalyst) {
            analyst = std::make_shared<OpenAICompatibleAnalyst>(world.aiBaseURL(), "world-analyst-4b", kAnalyst,
                                                                AITier::standard, world.http());
        }
        std::shared_ptr<const DecisionMaker> decider;
        if (withDecider) {
            decider = std::make_shared<LocalDecisionMaker>(world.aiBaseURL(), kDecider, AITier::basic, world.http());
        }
        MarketAnalyzer result(analyst, decider, 1000, EngineParams{}, true,
                              PolymarketClient(world.http(), endpoints, clock), NewsService(world.http(), endpoints));
        result.pacer = &pacer;
        result.clock = clock;
        return result;
    }

    Market polymarketMarket(const std::string& slug) {
        const auto market = PolymarketClient(world.http(), world.endpoints(), clock).market(slug);
        EXPECT_TRUE(market) << slug;
        return market.value_or(Market{});
    }

    // The game's market as the venue lists it, under way since an hour ago.
    Market liveGame() {
        const auto markets = KalshiClient(world.http(), world.endpoints(), clock).markets(kGame);
        EXPECT_EQ(markets.size(), 1u);
        Market market = markets.empty() ? Market{} : markets.front();
        market.gameStartTime = at("2026-03-11T13:00:00Z");
        market.gameStatus = GameStatus::live;
        return market;
    }

    Analysed run(const MarketAnalyzer& analyzer, const Market& market, bool includeNews = true) {
        Analysed result;
        world.polymarket().server().resetRecords();
        world.clob().server().resetRecords();
        result.report = analyzer.analyze(market, includeNews, {},
                                         [&](const AnalysisStage& stage) { result.stages.push_back(stage); });
        return result;
    }

    // The price histories come from the order book, everything else from the market and data services.
    std::vector<RecordedRequest> requests(const std::string& path) {
        if (path == "/prices-history") return world.clob().server().requests(path);
        return world.polymarket().server().requests(path);
    }
};

AnalysisReport readBack(const AnalysisReport& report) {
    return analysisReportFromJson(json::parse(toJson(report).dump()).root());
}

std::vector<AnalysisStage> allStages(std::int64_t sources) {
    return {AnalysisStage::gathering(), AnalysisStage::reading(sources, kAnalyst), AnalysisStage::deciding(kDecider),
            AnalysisStage::pricing()};
}

TEST_F(AnalyzerAgainstTheWorld, PoliticsMarketWithNewsIsReadDecidedAndPriced) {
    const Analysed r = run(analyzer(), polymarketMarket(kPolitics));
    const AnalysisReport& report = r.report;

    // Rules, then the three headlines newest first, the first with its article's excerpt.
    ASSERT_EQ(report.sources.size(), 4u);
    EXPECT_EQ(r.stages, allStages(4));
    EXPECT_EQ(report.sources[0].kind, Source::Kind::rules);
    EXPECT_EQ(report.sources[1].title, "Columbus Ledger");
    EXPECT_NE(report.sources[1].text.find("leads Ivo Brandt by six points"), std::string::npos);
    EXPECT_EQ(report.articlesRead, 1);

    ASSERT_TRUE(report.judgement);
    EXPECT_EQ(report.judgement->droppedClaims, 0);
    EXPECT_EQ(report.judgement->leanOutcome, 1);
    ASSERT_TRUE(report.decisions);
    EXPECT_EQ(report.decisions->engine, kDecider);
    EXPECT_EQ(report.aiEngine, kAnalyst);
    EXPECT_FALSE(report.aiError);

    // Large trades: 12000 x 0.41 toward Yes, 4000 x 0.60 of No against it.
    EXPECT_NEAR(report.signals.whaleNetFlow, 4920 - 2400, 1e-9);
    const auto trades = requests("/v2/trades");
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].queryValue("condition"), report.market.conditionID);
    EXPECT_EQ(trades[0].queryValue("limit"), "100");
    EXPECT_EQ(trades[0].queryValue("filterAmount"), "1000");

    // The day: the points of the last 24 hours and the price now.
    ASSERT_TRUE(report.facts);
    EXPECT_EQ(report.facts->high24h, 0.42);
    EXPECT_EQ(report.facts->low24h, 0.36);
    bool dayRead = false;
    for (const auto& request : requests("/prices-history")) {
        if (request.queryValue("interval") == "1d" && request.queryValue("market") == "42134059191412600487198625152963926158445065392317001665150856141187243540043") {
            dayRead = request.queryValue("fidelity") == "10";
        }
    }
    EXPECT_TRUE(dayRead);

    // The cited poll story of three hours ago, against the price just before it.
    ASSERT_TRUE(report.freshNews);
    EXPECT_EQ(report.freshNews->headline, "Quell surges ahead in new Ohio Senate poll");
    EXPECT_EQ(report.freshNews->priceThen, 0.37);
    EXPECT_EQ(report.freshNews->priceNow, 0.42);
    EXPECT_EQ(report.freshNews->pointsUp, true);

    EXPECT_EQ(report.pick.has_value(), report.suggestedStake.has_value());
    EXPECT_EQ(report.createdAt, now);
    EXPECT_EQ(readBack(report), report);
}

TEST_F(AnalyzerAgainstTheWorld, LiveKalshiGameHasNoPickStakeFreshNewsOrHistory) {
    const Analysed r = run(analyzer(), liveGame());
    const AnalysisReport& report = r.report;
    EXPECT_EQ(r.stages, allStages(static_cast<std::int64_t>(report.sources.size())));
    ASSERT_TRUE(report.facts);
    EXPECT_EQ(report.facts->game, MarketFacts::GameState::live);
    // The market as analysed is the one the event's wording gave.
    EXPECT_EQ(report.market.question, "Los Angeles L at Boston: will Los Angeles L win?");
    EXPECT_FALSE(report.pick);
    EXPECT_FALSE(report.suggestedStake);
    EXPECT_FALSE(report.freshNews);
    EXPECT_EQ(report.fair.probabilities.size(), report.market.outcomes.size());
    EXPECT_TRUE(requests("/prices-history").empty()) << "no day history off Polymarket";
    EXPECT_TRUE(requests("/v2/trades").empty()) << "a Kalshi market has no condition id";
    EXPECT_FALSE(report.aiError);
    EXPECT_EQ(readBack(report), report);
}

TEST_F(AnalyzerAgainstTheWorld, CryptoPriceLevelMarketCarriesTheSpotPrice) {
    const Analysed r = run(analyzer(), polymarketMarket(kBitcoin));
    const AnalysisReport& report = r.report;
    EXPECT_EQ(r.stages, allStages(static_cast<std::int64_t>(report.sources.size())));
    ASSERT_TRUE(report.facts);
    ASSERT_TRUE(report.facts->spot);
    EXPECT_EQ(report.facts->spot->asset, "BTC");
    EXPECT_EQ(report.facts->spot->source, "Binance BTC/USDT") << "the rules name Binance";
    EXPECT_EQ(report.facts->spot->price, 106020.75);
    EXPECT_EQ(report.facts->spot->strike, 150000);
    // A large sale of Yes counts against it.
    EXPECT_NEAR(report.signals.whaleNetFlow, -30000 * 0.086, 1e-6);
    EXPECT_FALSE(report.aiError);
    EXPECT_EQ(readBack(report), report);
}

TEST_F(AnalyzerAgainstTheWorld, AIFailuresAreKeptAsTextAndTheMarketIsStillPriced) {
    struct Case {
        const char* name;
        const char* slug;
        std::optional<FakeWorld::AIMode> mode;  // set on the politics market; the bridge is garbage already
        const char* aiError;
    };
    const Case cases[] = {
        {"garbage from both", kBridge, std::nullopt,
         "AI returned an unreadable answer: I think this market is interesting, but I cannot say more."
         " \u00B7 Decisions: AI returned an unreadable answer: MAYBE"},
        {"a server that is down", kPolitics, FakeWorld::AIMode::down,
         "AI unavailable: server returned 503: Loading model \u00B7 Decisions: AI unavailable: Loading model"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode) world.setAIMode("Marta Quell", *c.mode);
        const Analysed r = run(analyzer(), polymarketMarket(c.slug));
        const AnalysisReport& report = r.report;
        EXPECT_EQ(r.stages, allStages(static_cast<std::int64_t>(report.sources.size())));
        EXPECT_EQ(report.aiError, c.aiError);
        EXPECT_FALSE(report.judgement);
        EXPECT_FALSE(report.decisions);
        EXPECT_FALSE(report.aiEngine);
        EXPECT_FALSE(report.freshNews) << "nothing cited";
        EXPECT_EQ(report.fair.probabilities.size(), 2u);
        EXPECT_EQ(readBack(report), report);
    }
}

TEST_F(AnalyzerAgainstTheWorld, OneFailingBackEndLeavesTheOthersWork) {
    // The analyst fails, the decider answers: the decisions name the engine and the error is the
    // analyst's alone.
    const auto analystOnlyDown = [&] {
        world.ai().enqueue("/v1/chat/completions", FakeReply::text("Loading model", 503));
        return run(analyzer(), polymarketMarket(kPolitics)).report;
    }();
    EXPECT_EQ(analystOnlyDown.aiError, "AI unavailable: server returned 503: Loading model");
    EXPECT_EQ(analystOnlyDown.aiEngine, kDecider);
    EXPECT_TRUE(analystOnlyDown.decisions);

    // The analyst answers, the decider fails on its first question.
    const MarketAnalyzer both = analyzer();
    world.ai().resetRecords();
    const Market market = polymarketMarket(kPolitics);
    std::atomic<int> calls = 0;
    world.ai().setHandler("/v1/chat/completions", [&, original = FakeWorld::judgementFor](const RecordedRequest& request) {
        ++calls;
        if (calls == 1) {
            const auto prompt = json::parse(request.body).root().toJson()["messages"][1]["content"].get<std::string>();
            const Json content = original(prompt);
            return FakeReply::json(Json{{"choices", Json::array({{{"message", {{"content", content.dump()}}}}})}}.dump());
        }
        return FakeReply::text("busy", 500);
    });
    const AnalysisReport deciderDown = run(both, market).report;
    EXPECT_EQ(deciderDown.aiError, "Decisions: AI unavailable: busy");
    EXPECT_EQ(deciderDown.aiEngine, kAnalyst);
    EXPECT_TRUE(deciderDown.judgement);
    EXPECT_FALSE(deciderDown.decisions);
}

TEST_F(AnalyzerAgainstTheWorld, EveryOptionalFactFailingStillGivesAReport) {
    const Market market = polymarketMarket(kPolitics);
    world.breakOptionalServices();
    const Analysed r = run(analyzer(), market);
    const AnalysisReport& report = r.report;
    EXPECT_EQ(r.stages, allStages(1)) << "the rules are the only source";
    ASSERT_EQ(report.sources.size(), 1u);
    EXPECT_EQ(report.sources[0].kind, Source::Kind::rules);
    ASSERT_TRUE(report.facts);
    EXPECT_EQ(*report.facts, MarketFacts{});
    EXPECT_EQ(report.signals.whaleNetFlow, 0);
    EXPECT_EQ(report.articlesRead, 0);
    EXPECT_FALSE(report.freshNews);
    EXPECT_FALSE(report.aiError) << "the AI is up";
    EXPECT_TRUE(report.judgement);
    EXPECT_EQ(report.market, market);
    EXPECT_EQ(readBack(report), report);
}

TEST_F(AnalyzerAgainstTheWorld, WithoutAIOnlyGatheringAndPricing) {
    const Analysed r = run(analyzer(false, false), polymarketMarket(kPolitics));
    EXPECT_EQ(r.stages, (std::vector<AnalysisStage>{AnalysisStage::gathering(), AnalysisStage::pricing()}));
    EXPECT_FALSE(r.report.judgement);
    EXPECT_FALSE(r.report.decisions);
    EXPECT_FALSE(r.report.aiEngine);
    EXPECT_FALSE(r.report.aiError);
    EXPECT_FALSE(r.report.freshNews) << "nothing cited";
    EXPECT_TRUE(world.ai().requests().empty());
}

TEST_F(AnalyzerAgainstTheWorld, WithoutNewsNoSearchAndNoArticlesButTheSavedPages) {
    const Source page{7, Source::Kind::page, "Ohio poll tracker", "Quell 47, Brandt 44 in the polling average.",
                      "https://polls.example/ohio", std::nullopt};
    const AnalysisReport report = analyzer().analyze(polymarketMarket(kPolitics), false, {page});
    EXPECT_TRUE(world.newsSearch().requests().empty());
    EXPECT_TRUE(world.articles().requests().empty());
    EXPECT_EQ(report.articlesRead, 0);
    // The rules, then the saved page renumbered after them.
    ASSERT_EQ(report.sources.size(), 2u);
    EXPECT_EQ(report.sources[1].id, 2);
    EXPECT_EQ(report.sources[1].text, page.text);
}

TEST_F(AnalyzerAgainstTheWorld, AMarketWithoutConditionIDAsksForNoTrades) {
    Market market = polymarketMarket(kPolitics);
    market.conditionID.reset();
    const Analysed r = run(analyzer(false, false), market);
    EXPECT_TRUE(requests("/v2/trades").empty());
    EXPECT_EQ(r.report.signals.whaleNetFlow, 0);
}

TEST_F(AnalyzerAgainstTheWorld, TheWorldsEndpointsFileIsWhatTheApplicationReads) {
    const Json file = world.endpointsJson();
    EXPECT_EQ(Endpoints::withOverrides(json::parse(file.dump()).root()), world.endpoints());
    for (const auto& [name, address] : file.items()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(address.get<std::string>().rfind("http://127.0.0.1:", 0), 0u) << "nothing reaches a real host";
    }
}

TEST_F(AnalyzerAgainstTheWorld, CopiesAnalyseSideBySide) {
    const MarketAnalyzer first = analyzer();
    const MarketAnalyzer second = first;
    const Market politics = polymarketMarket(kPolitics);
    const Market bitcoin = polymarketMarket(kBitcoin);
    AnalysisReport a, b;
    std::thread other([&] { b = second.analyze(bitcoin, true, {}); });
    a = first.analyze(politics, true, {});
    other.join();
    EXPECT_EQ(a.market.venueID, politics.venueID);
    EXPECT_EQ(b.market.venueID, bitcoin.venueID);
    EXPECT_TRUE(a.judgement && b.judgement);
    EXPECT_TRUE(b.facts && b.facts->spot) << "each keeps its own facts";
    EXPECT_FALSE(a.facts && a.facts->spot);
}

// ---- screenshots ---------------------------------------------------------------------------

Market plainMarket(const std::string& venueID, const std::string& question) {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = venueID;
    market.question = question;
    market.outcomes = {{"Yes", 0.5, std::nullopt}, {"No", 0.5, std::nullopt}};
    return market;
}

TEST(PipelineScreenshotMatch, AMatchMustScoreAboveAQuarter) {
    // Four words each, one shared: 0.5 x 1/4 + 0.5 x 1/4 = 0.25 exactly; three words: 0.29.
    const std::vector<Market> catalogue = {plainMarket("1", "Harbor bridge reopen traffic"),
                                           plainMarket("2", "Mayor wins second term")};
    struct Case {
        const char* text;
        std::optional<std::string> venueID;
    };
    const Case cases[] = {
        {"harbor ferry delays expected", std::nullopt},
        {"harbor ferry delays", "1"},
        {"", std::nullopt},
        {"nothing in common here", std::nullopt},
    };
    const auto boundary = MarketMatcher::rank(cases[0].text, catalogue, 1, true);
    ASSERT_EQ(boundary.size(), 1u);
    ASSERT_DOUBLE_EQ(boundary.front().score, 0.25) << "the first case sits on the boundary";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = MarketAnalyzer::screenshotMarket(c.text, catalogue);
        EXPECT_EQ(found ? std::optional<std::string>(found->venueID) : std::nullopt, c.venueID);
    }
}

TEST_F(AnalyzerAgainstTheWorld, AScreenshotIsReadMatchedAndAnalysedWithNews) {
    const std::filesystem::path folder = std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "screenshots";
    const std::vector<Market> catalogue = {polymarketMarket(kPolitics),
                                           plainMarket("777", "Will the Fed cut rates in March?")};
    const auto found = analyzer(false, false).analyzeScreenshot(folder / "market_card.png", catalogue);
    EXPECT_NE(found.ocrText.find("Will the Fed cut rates in March?"), std::string::npos);
    EXPECT_EQ(found.report.market.venueID, "777");
    EXPECT_FALSE(world.newsSearch().requests().empty()) << "analysed with news";
    ASSERT_TRUE(found.report.facts);

    struct Case {
        const char* file;
        ScreenshotError::Code code;
        const char* sentence;
    };
    const Case failures[] = {
        {"blank.png", ScreenshotError::Code::marketNotFound,
         "Couldn't find this market. Try searching for it by name instead."},
        {"not_an_image.png", ScreenshotError::Code::unreadableImage, "Could not read image"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.file);
        try {
            analyzer(false, false).analyzeScreenshot(folder / c.file, catalogue);
            ADD_FAILURE() << "no error";
        } catch (const ScreenshotError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_STREQ(error.what(), c.sentence);
        }
    }
}

// ---- cancellation --------------------------------------------------------------------------

TEST_F(AnalyzerAgainstTheWorld, TheThreeFirstReadsAreInFlightTogether) {
    // Each of the three holds its reply until it has seen the other two arrive. The handlers run on
    // the servers' threads and may outlive this body (a read given up on and sent again): they
    // share what they note, and the test reads it under their lock.
    struct Arrivals {
        std::mutex mutex;
        std::condition_variable arrived;
        std::set<std::string> seen;
        std::set<std::string> sawAll;
    };
    const auto arrivals = std::make_shared<Arrivals>();
    const auto gate = [arrivals](const std::string& kind, std::string body) {
        return [arrivals, kind, body](const RecordedRequest&) {
            std::unique_lock lock(arrivals->mutex);
            arrivals->seen.insert(kind);
            arrivals->arrived.notify_all();
            if (arrivals->arrived.wait_for(lock, std::chrono::seconds(10), [&] { return arrivals->seen.size() == 3; })) {
                arrivals->sawAll.insert(kind);
            }
            return FakeReply::json(body);
        };
    };
    auto& server = world.polymarket().server();
    const Market market = polymarketMarket(kPolitics);
    server.setHandler("/markets", gate("facts", "[]"));
    server.setHandler("/v2/trades", gate("trades", R"({"data": []})"));
    const auto dayGate = gate("day", R"({"history": []})");
    world.clob().server().setHandler("/prices-history", [dayGate](const RecordedRequest& request) {
        if (request.queryValue("interval") != "1d") return FakeReply::json(R"({"history": []})");
        return dayGate(request);
    });
    run(analyzer(false, false), market);
    std::lock_guard lock(arrivals->mutex);
    EXPECT_EQ(arrivals->sawAll, (std::set<std::string>{"facts", "trades", "day"}));
}

TEST_F(AnalyzerAgainstTheWorld, ACancelledRunThrowsAndReturnsNoReport) {
    struct Case {
        const char* name;
        bool duringReads;  // else when the reading stage begins
    };
    for (const Case c : {Case{"while the first reads are in flight", true}, Case{"as the AI is about to read", false}}) {
        SCOPED_TRACE(c.name);
        CancelToken cancel;
        world.ai().resetRecords();
        world.newsSearch().resetRecords();
        const Market market = polymarketMarket(kPolitics);
        // During the reads, the trade request cancels the run and answers late.
        // The handlers keep copies of the token (one shared flag), since a request the run gave up
        // on may still be answered after the case has ended.
        world.polymarket().server().setHandler("/v2/trades", [c, cancel](const RecordedRequest&) {
            if (c.duringReads) cancel.cancel();
            FakeReply reply = FakeReply::json(R"({"data": []})");
            if (c.duringReads) reply.delay = std::chrono::milliseconds(200);
            return reply;
        });
        // The day's history answers only once the trade request has cancelled the run, so that
        // the run cannot pass the first reads before the cancel, however late the trade request
        // goes out.
        world.clob().server().setHandler("/prices-history", [c, cancel](const RecordedRequest& request) {
            if (c.duringReads && request.queryValue("interval") == "1d") cancel.waitFor(std::chrono::seconds(10));
            return FakeReply::json(R"({"history": []})");
        });
        std::vector<AnalysisStage> stages;
        const auto progress = [&](const AnalysisStage& stage) {
            stages.push_back(stage);
            if (stage.kind == AnalysisStage::Kind::reading) cancel.cancel();
        };
        EXPECT_THROW(analyzer().analyze(market, true, {}, progress, cancel), Cancelled);
        EXPECT_TRUE(world.ai().requests().empty()) << "the AI is never asked";
        if (c.duringReads) {
            EXPECT_EQ(stages, std::vector<AnalysisStage>{AnalysisStage::gathering()});
            EXPECT_TRUE(world.newsSearch().requests().empty()) << "no stage after the reads starts";
        } else {
            EXPECT_EQ(stages.size(), 2u);
        }
    }
}

TEST_F(AnalyzerAgainstTheWorld, ACancelDuringTheArticleSearchLeavesTheSharedPacerReady) {
    const Market market = polymarketMarket(kPolitics);
    const std::string artlist = world.http().data(world.articles().baseURL() + "/api/v2/doc/doc");
    CancelToken cancel;
    std::atomic<int> searches{0};
    // The first search cancels its run while in flight; had its refusal arrived, the pacer would rest.
    world.articles().setHandler("/api/v2/doc/doc", [&, artlist](const RecordedRequest&) {
        if (searches++ > 0) return FakeReply::json(artlist);
        cancel.cancel();
        FakeReply refusal = FakeReply::text("Please limit requests to one every 5 seconds", 200);
        refusal.delay = std::chrono::seconds(5);
        return refusal;
    });
    EXPECT_THROW(analyzer().analyze(market, true, {}, {}, cancel), Cancelled);
    EXPECT_EQ(searches.load(), 1);

    // The next analysis searches at its turn, not ten minutes later, and reads its article.
    const Analysed next = run(analyzer(), market);
    EXPECT_EQ(searches.load(), 2);
    EXPECT_EQ(next.report.articlesRead, 1);
    for (const double pause : pacerSleeper.pauses()) EXPECT_LE(pause, ArticlePacer::spacing.count());
}

}  // namespace
}  // namespace ondrika
