// One whole analysis against the fake world answering at once: a Polymarket politics market with
// three headlines, an article, large trades, a week and a day of prices, an AI reading and three
// typed questions (six decision requests). The goal: the pipeline's own CPU under 50 ms per
// analysis (median).
//
// The fake world runs in this process, so the process's CPU holds its servers' work too. The
// baseline replays the very requests an analysis made, one after another, through the same HTTP
// client: the round trips alone. The pipeline's own CPU is the analysis's less the baseline's.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/ai/local_decision_maker.h"
#include "core/ai/openai_compatible_analyst.h"
#include "core/pipeline/market_analyzer.h"
#include "support/fake_world.h"
#include "support/fakes.h"

namespace {

using namespace ondrika;
using namespace ondrika::testing;

double threadCPUMilliseconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1000 + double(time.tv_nsec) / 1e6;
}

double processCPUMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Figures {
    double cpu = 0;     // process CPU, median, ms
    double wall = 0;    // wall time, median, ms
    double thread = 0;  // CPU of the calling thread alone, median, ms
};

Figures median(const std::function<void()>& work, int runs) {
    work();  // warm caches, connections, compiled patterns and per-thread parsers
    std::vector<double> cpu, wall, thread;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = processCPUMilliseconds();
        const double threadStart = threadCPUMilliseconds();
        const auto wallStart = std::chrono::steady_clock::now();
        work();
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count());
        thread.push_back(threadCPUMilliseconds() - threadStart);
        cpu.push_back(processCPUMilliseconds() - cpuStart);
    }
    const auto middle = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    return {middle(cpu), middle(wall), middle(thread)};
}

struct Bench {
    const TimePoint now = std::chrono::sys_days(std::chrono::year{2026} / 3 / 11) + std::chrono::hours(14);
    FakeClock clock{now};
    FakeSleeper sleeper;
    ArticlePacer pacer{clock, sleeper};
    FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", now};

    MarketAnalyzer analyzer(bool withAI) {
        const Endpoints endpoints = world.endpoints();
        std::shared_ptr<const AIAnalyst> analyst;
        std::shared_ptr<const DecisionMaker> decider;
        if (withAI) {
            analyst = std::make_shared<OpenAICompatibleAnalyst>(world.aiBaseURL(), "world-analyst-4b", "Analyst",
                                                                AITier::standard, world.http());
            decider = std::make_shared<LocalDecisionMaker>(world.aiBaseURL(), "Decider", AITier::basic, world.http());
        }
        MarketAnalyzer result(analyst, decider, 1000, EngineParams{}, true,
                              PolymarketClient(world.http(), endpoints, clock), NewsService(world.http(), endpoints));
        result.pacer = &pacer;
        result.clock = clock;
        return result;
    }

    std::vector<FakeHTTPServer*> servers() {
        return {&world.polymarket().server(), &world.kalshi().server(), &world.newsSearch(), &world.articles(),
                &world.spotExchanges().binance(), &world.spotExchanges().coinbase(), &world.ai()};
    }
};

}  // namespace

int main() {
    Bench bench;
    const Market market =
        *PolymarketClient(bench.world.http(), bench.world.endpoints(), bench.clock).market("will-marta-quell-win-the-ohio-senate-race");
    const MarketAnalyzer full = bench.analyzer(true);
    const MarketAnalyzer noAI = bench.analyzer(false);
    constexpr int runs = 41;

    // What one analysis asks of the world, to replay as the baseline.
    for (auto* server : bench.servers()) server->resetRecords();
    const AnalysisReport report = full.analyze(market, true, {});
    struct Replay {
        HTTPRequest request;
    };
    std::vector<Replay> replays;
    for (auto* server : bench.servers()) {
        for (const auto& seen : server->requests()) {
            HTTPRequest request;
            request.method = seen.method;
            request.url = server->baseURL() + seen.target;
            if (!seen.body.empty()) {
                request.body = seen.body;
                request.headers["Content-Type"] = "application/json";
            }
            replays.push_back({request});
        }
    }
    const HTTPClient http = bench.world.http();

    const Figures analysis = median([&] { full.analyze(market, true, {}); }, runs);
    // GETs go the way the pipeline's reads go (data(), which asks for compressed replies, as the
    // fake servers then compress); the AI's POSTs as the back-ends send them.
    const Figures roundTrips = median([&] {
        for (const auto& replay : replays) {
            try {
                if (replay.request.method == "GET") http.data(replay.request.url);
                else http.send(replay.request);
            } catch (const Error&) {
                // A page the world does not have is a round trip all the same.
            }
        }
    }, runs);
    const Figures withoutAI = median([&] { noAI.analyze(market, true, {}); }, runs);
    const Figures withoutNews = median([&] { noAI.analyze(market, false, {}); }, runs);

    const double own = analysis.cpu - roundTrips.cpu;
    std::printf("one analysis (%zu requests, %zu sources, %lld articles): %.2f ms CPU of the process, %.2f ms wall\n",
                replays.size(), report.sources.size(), static_cast<long long>(report.articlesRead.value_or(0)),
                analysis.cpu, analysis.wall);
    std::printf("baseline, the same requests replayed alone: %.2f ms CPU, %.2f ms wall\n", roundTrips.cpu,
                roundTrips.wall);
    std::printf("the pipeline's own CPU: %.2f ms per analysis (goal: under 50 ms; %.0f%% of it)\n", own,
                own / 50 * 100);
    std::printf("of it on the analysis's own thread (ranking the news, the prompt, the quote check, pricing): "
                "%.2f ms; the rest runs on the reading threads and the one transfer thread\n",
                analysis.thread);
    std::printf("without the AI: %.2f ms CPU (%.2f ms on its thread); without news and AI: %.2f ms CPU (%.2f ms)\n",
                withoutAI.cpu, withoutAI.thread, withoutNews.cpu, withoutNews.thread);
    return 0;
}
