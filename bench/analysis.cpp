// One whole analysis against the fake world answering at once: a Polymarket politics market with
// three headlines, an article, large trades, a week and a day of prices, an AI reading and three
// typed questions (six decision requests). The goal: the pipeline's own CPU under 50 ms per
// analysis (median).
//
// The fake world runs in a child process, so this process's CPU is the analysis's alone: the
// calling thread, the reading threads and the one transfer thread. The world's servers are timed
// in their own process and shown beside it, not counted.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ai/local_decision_maker.h"
#include "core/ai/openai_compatible_analyst.h"
#include "core/pipeline/market_analyzer.h"
#include "support/fake_world.h"
#include "support/fakes.h"

namespace {

using namespace ondrika;
using namespace ondrika::testing;

const TimePoint now = std::chrono::sys_days(std::chrono::year{2026} / 3 / 11) + std::chrono::hours(14);
constexpr double goalMilliseconds = 50;

double cpuMilliseconds(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) * 1000 + double(time.tv_nsec) / 1e6;
}

// The CPU a process has used so far (all its threads, ended ones included), from /proc.
double processCPUMilliseconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) ticks += std::stod(field);  // utime, stime
        if (index == 15) break;
    }
    return ticks * 1000 / double(sysconf(_SC_CLK_TCK));
}

struct Figures {
    double cpu = 0;     // this process's CPU, median, ms
    double wall = 0;    // wall time, median, ms
    double thread = 0;  // CPU of the calling thread alone, median, ms
};

Figures median(const std::function<void()>& work, int runs) {
    work();  // warm caches, connections, compiled patterns and per-thread parsers
    std::vector<double> cpu, wall, thread;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        const double threadStart = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        const auto wallStart = std::chrono::steady_clock::now();
        work();
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count());
        thread.push_back(cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - threadStart);
        cpu.push_back(cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
    }
    const auto middle = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    return {middle(cpu), middle(wall), middle(thread)};
}

// The world in a child process: it writes its addresses as one line of JSON, then serves until
// this process goes away (its end of `alive` closes).
struct World {
    pid_t pid = -1;
    Endpoints endpoints;
    std::string ai;
};

[[noreturn]] void serveWorld(int ready, int alive) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    {
        FakeWorld world(std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", now);
        const std::string line = Json{{"endpoints", world.endpointsJson()}, {"ai", world.aiBaseURL()}}.dump() + "\n";
        if (write(ready, line.data(), line.size()) != ssize_t(line.size())) _exit(1);
        close(ready);
        char byte = 0;
        while (read(alive, &byte, 1) > 0) {
        }
    }
    _exit(0);
}

// Started before this process has any thread of its own, so the child begins from one thread.
World startWorld() {
    int ready[2], alive[2];
    if (pipe(ready) != 0 || pipe(alive) != 0) throw std::runtime_error("no pipe for the fake world");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start the fake world");
    if (pid == 0) {
        close(ready[0]);
        close(alive[1]);
        serveWorld(ready[1], alive[0]);
    }
    close(ready[1]);
    close(alive[0]);  // alive[1] stays open for as long as this process lives
    std::string line;
    char byte = 0;
    while (read(ready[0], &byte, 1) == 1 && byte != '\n') line += byte;
    close(ready[0]);
    const JsonDocument document = json::parse(line);
    World world;
    world.pid = pid;
    world.endpoints = Endpoints::withOverrides(json::require(document.root(), "endpoints"));
    world.ai = json::requireString(document.root(), "ai");
    return world;
}

}  // namespace

int main() {
    const World world = startWorld();
    FakeClock clock{now};
    FakeSleeper sleeper;  // retry pauses and the article pacer return at once
    ArticlePacer pacer{clock, sleeper};
    HTTPClient::Options options;
    options.sleeper = sleeper;
    const HTTPClient http(options);

    const auto analyzer = [&](bool withAI) {
        std::shared_ptr<const AIAnalyst> analyst;
        std::shared_ptr<const DecisionMaker> decider;
        if (withAI) {
            analyst = std::make_shared<OpenAICompatibleAnalyst>(world.ai, "world-analyst-4b", "Analyst",
                                                                AITier::standard, http);
            decider = std::make_shared<LocalDecisionMaker>(world.ai, "Decider", AITier::basic, http);
        }
        MarketAnalyzer result(analyst, decider, 1000, EngineParams{}, true,
                              PolymarketClient(http, world.endpoints, clock), NewsService(http, world.endpoints));
        result.pacer = &pacer;
        result.clock = clock;
        return result;
    };
    const Market market =
        *PolymarketClient(http, world.endpoints, clock).market("will-marta-quell-win-the-ohio-senate-race");
    const MarketAnalyzer full = analyzer(true);
    const MarketAnalyzer noAI = analyzer(false);
    constexpr int runs = 41;

    const AnalysisReport report = full.analyze(market, true, {});
    const double worldStart = processCPUMilliseconds(world.pid);
    const Figures analysis = median([&] { full.analyze(market, true, {}); }, runs);
    const double worldPerAnalysis = (processCPUMilliseconds(world.pid) - worldStart) / (runs + 1);
    const Figures withoutAI = median([&] { noAI.analyze(market, true, {}); }, runs);
    const Figures withoutNews = median([&] { noAI.analyze(market, false, {}); }, runs);

    std::printf("one analysis (%zu sources, %lld articles, AI reading and six decision requests): %.2f ms wall\n",
                report.sources.size(), static_cast<long long>(report.articlesRead.value_or(0)), analysis.wall);
    std::printf("the pipeline's own CPU: %.2f ms per analysis (median; goal under %.0f ms, %s, %.0f%% of it)\n",
                analysis.cpu, goalMilliseconds, analysis.cpu < goalMilliseconds ? "met" : "NOT met",
                analysis.cpu / goalMilliseconds * 100);
    std::printf("  of it on the analysis's own thread (ranking the news, the prompt, the quote check, pricing): "
                "%.2f ms; the rest on the reading threads and the one transfer thread\n",
                analysis.thread);
    std::printf("  without the AI: %.2f ms (%.2f ms on its thread); without news and AI: %.2f ms (%.2f ms)\n",
                withoutAI.cpu, withoutAI.thread, withoutNews.cpu, withoutNews.thread);
    std::printf("not counted: the fake world's servers, in their own process, %.2f ms per analysis (mean, in clock "
                "ticks of %.0f ms)\n",
                worldPerAnalysis, 1000 / double(sysconf(_SC_CLK_TCK)));
    return 0;
}
