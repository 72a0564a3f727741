#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>

#include "app/state/ai_state.h"
#include "app/state/app_state.h"
#include "app/support/state_harness.h"
#include "support/fake_world.h"
#include "support/request_hold.h"

namespace ondrika::testing {

// The state on the fake world with its AI as the local model server, for the analysis flow:
// requests, the live run, follow-ups and picks run for real against the world's servers.
struct FlowWorld {
    StateHarness harness;
    FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", harness.clock.now()};
    std::unique_ptr<AppState> state;

    // `adjust` changes what the state is built with (by default the world's addresses and client).
    explicit FlowWorld(const std::function<void(AppState::Options&)>& adjust = {}) {
        AppState::Options options = harness.options(world.endpoints(), world.http());
        if (adjust) adjust(options);
        state = std::make_unique<AppState>(std::move(options));
        change([this](AppSettings& settings) {
            settings.provider = AIProviderChoice::localServer;
            settings.localServerURL = world.aiBaseURL();
            settings.readArticles = false;
            settings.includePolymarketUS = true;
        });
    }
    // Every task the test started ends before the state goes: none may resume into a freed state.
    ~FlowWorld() {
        for (const auto& hold : holds) hold->release();
        drain();
        state.reset();
    }

    void change(const std::function<void(AppSettings&)>& edit) const {
        AppSettings settings = state->settings();
        edit(settings);
        state->setSettings(std::move(settings));
    }

    // Runs the event loop until `done` holds (true) or a generous time has passed (false).
    static bool until(const std::function<bool()>& done) { return AIState::until(done); }
    // The live analysis has its report or its error.
    bool settled() const {
        return until([this] { return state->live() && !state->live()->running(); });
    }
    // Lets every worker finish and every resumed task run to its end.
    static void drain() { letWorkFinish(); }

    // Requests of `service` that `matcher` accepts wait until released; a test that fails early
    // has them released when it ends.
    std::shared_ptr<RequestHold> hold(FakeWorld::Service service, RequestHold::Matcher matcher) {
        holds.push_back(world.hold(service, std::move(matcher)));
        return holds.back();
    }
    // Chat requests to the world's AI whose body holds `part` (every one without it).
    std::shared_ptr<RequestHold> holdAI(const std::string& part = {}) {
        return hold(FakeWorld::Service::ai, [part](const RecordedRequest& request) {
            return request.path == "/v1/chat/completions" && request.body.find(part) != std::string::npos;
        });
    }
    // The event loop runs until `hold` keeps `count` requests: the request's steps before them
    // resume on this thread.
    static bool arrived(const RequestHold& hold, std::size_t count = 1) {
        return until([&hold, count] { return hold.kept() >= count; });
    }

    std::vector<std::shared_ptr<RequestHold>> holds;
};

// A Polymarket market of Gamma's shape, as the world's market and event lists serve it.
inline Json gammaMarket(const std::string& id, const std::string& question, double yes,
                        std::optional<std::pair<double, double>> book = std::nullopt, double liquidity = 50'000,
                        const std::string& end = "2026-06-30T00:00:00Z") {
    Json market = {
        {"id", id},
        {"question", question},
        {"conditionId", "0xcond" + id},
        {"slug", "market-" + id},
        {"endDate", end},
        {"outcomes", "[\"Yes\", \"No\"]"},
        {"outcomePrices", "[\"" + std::to_string(yes) + "\", \"" + std::to_string(1 - yes) + "\"]"},
        {"clobTokenIds", "[\"tok-" + id + "-yes\", \"tok-" + id + "-no\"]"},
        {"volume24hr", 1000.0},
        {"liquidity", std::to_string(liquidity)},
        {"liquidityNum", liquidity},
        {"active", true},
        {"closed", false},
    };
    if (book) {
        market["bestBid"] = book->first;
        market["bestAsk"] = book->second;
    }
    return market;
}

// A plain market in the loaded list.
inline Market listedMarket(const std::string& id, const std::string& question, double yes = 0.5) {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = id;
    market.slug = "market-" + id;
    market.question = question;
    market.outcomes = {{"Yes", yes, "tok-" + id + "-yes"}, {"No", 1 - yes, "tok-" + id + "-no"}};
    market.liquidity = 50'000;
    return market;
}

}  // namespace ondrika::testing
