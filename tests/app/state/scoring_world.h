#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>

#include "app/state/app_state.h"
#include "app/support/state_harness.h"
#include "support/fake_polymarket.h"
#include "support/fake_world.h"
#include "support/fixtures.h"
#include "support/time_at.h"

namespace ondrika::testing {

// An application state over an empty fake world: every venue answers only what the test sets.
// It records the notifications the state posts.
class StateWorld {
public:
    StateWorld() { harness.clock.set(today); }
    // Every task the test started ends before the state and the world go, also when the test
    // stopped at a failed assertion with a request held: a task resumed later would run in a
    // freed state, and a request still retrying would pause on the freed world's sleeper.
    ~StateWorld() {
        world.releaseHolds();
        letWorkFinish();
        state.reset();
    }
    StateWorld(const StateWorld&) = delete;
    StateWorld& operator=(const StateWorld&) = delete;

    AppState& make() {
        state = std::make_unique<AppState>(harness.options(world.endpoints(), world.http()));
        QObject::connect(state.get(), &AppState::notificationPosted, [this](const QString& title, const QString& body) {
            posted.push_back({title.toStdString(), body.toStdString()});
        });
        return *state;
    }

    // Requests of Polymarket's services to `path` wait until the hold is released.
    std::shared_ptr<RequestHold> holdPolymarket(const std::string& path) {
        return world.hold(FakeWorld::Service::polymarket,
                          [path](const RecordedRequest& request) { return request.path == path; });
    }

    struct Posted {
        std::string title;
        std::string body;
        friend bool operator==(const Posted&, const Posted&) = default;
    };

    static inline const TimePoint today = at("2026-12-15T12:00:00Z");

    StateHarness harness;
    FakeClock& clock = harness.clock;
    const TempDir& data = harness.folder;
    TempDir emptyFixtures;
    FakeWorld world{emptyFixtures.path(), today};
    std::unique_ptr<AppState> state;
    std::vector<Posted> posted;  // in the order posted
};

// How many times the venue's trades were read: one read per followed wallet and poll.
inline std::size_t tradeReads(StateWorld& w) { return w.world.polymarket().server().requests("/v2/trades").size(); }

// One candidate of an exclusive, exhaustive election as the exchange lists it, its Yes side asked at
// 30 cents: three of them make a price mistake (a dollar for 90 cents).
inline Json electionCandidate(const std::string& id, const std::string& name) {
    Json market = fakeMarket(id, "Will " + name + " win the election?", {"Yes", "No"}, {"0.3", "0.7"},
                             {id + "-yes", id + "-no"});
    market["negRisk"] = true;
    market["groupItemTitle"] = name;
    market["bestAsk"] = 0.30;
    market["bestBid"] = 0.29;
    return market;
}

}  // namespace ondrika::testing
