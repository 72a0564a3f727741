// Connection reuse on the one transfer thread: 1,000 small GETs against a loopback server with
// 16 in flight at a time (the Kalshi listing's fan-out), once over kept-alive connections and
// once with the server closing every connection after its reply. Prints both figures and the
// ratio; the goal is reuse at least as fast as a fresh connection per request.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "core/networking/http_client.h"
#include "core/util/parallel.h"
#include "support/fake_http_server.h"

namespace {

using namespace ondrika;
using testing::FakeHTTPServer;

constexpr int kRequests = 1000;
constexpr std::size_t kInFlight = 16;
constexpr int kRuns = 5;

struct Figures {
    double seconds = 0;           // the median run
    std::size_t connections = 0;  // opened during that run
};

// Times kRuns batches of kRequests GETs and keeps the median, after one batch to warm up.
Figures measure(FakeHTTPServer::KeepAlive keepAlive) {
    FakeHTTPServer server(keepAlive);
    server.setHandler("/markets", [](const testing::RecordedRequest& request) {
        return testing::FakeReply::json(R"({"ticker":"KX-)" + request.queryValue("n").value_or("") +
                                        R"(","yes_bid_dollars":"0.4200","volume_fp":"1200.00"})");
    });
    const HTTPClient client;
    std::vector<int> numbers(kRequests);
    std::iota(numbers.begin(), numbers.end(), 0);
    const auto batch = [&] {
        parallelMap(numbers, kInFlight, CancelToken(), [&](int n, const CancelToken& cancel) {
            return client.data(server.baseURL() + "/markets", {{"n", std::to_string(n)}}, {}, cancel).size();
        });
    };
    batch();
    std::vector<std::pair<double, std::size_t>> runs;
    for (int run = 0; run < kRuns; ++run) {
        server.resetRecords();
        const auto start = std::chrono::steady_clock::now();
        batch();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        runs.emplace_back(elapsed.count(), server.connectionCount());
    }
    std::sort(runs.begin(), runs.end());
    return {runs[kRuns / 2].first, runs[kRuns / 2].second};
}

void print(const char* name, const Figures& figures) {
    std::printf("%-22s %8.1f ms  %8.0f requests/s  %5zu new connections\n", name, figures.seconds * 1000,
                kRequests / figures.seconds, figures.connections);
}

}  // namespace

int main() {
    const Figures reused = measure(FakeHTTPServer::KeepAlive::on);
    const Figures fresh = measure(FakeHTTPServer::KeepAlive::off);
    std::printf("%d GETs, %zu in flight, median of %d runs\n", kRequests, kInFlight, kRuns);
    print("connections reused", reused);
    print("a connection each", fresh);
    const double ratio = fresh.seconds / reused.seconds;
    std::printf("reuse is %.2fx as fast (goal: at least 1.00x) %s\n", ratio, ratio >= 1.0 ? "ok" : "MISSED");
    return 0;
}
