#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

#include <qcoro/qcorotask.h>

#include "app/state/app_state.h"
#include "support/fake_world.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/time_at.h"

namespace ondrika::testing {

// Keeps the requests of one path waiting until the test lets them through, then answers them with
// `answer`. It counts the requests that arrived, so a test knows an operation is waiting on it.
class RequestGate {
public:
    void install(FakeHTTPServer& server, const std::string& path, FakeHTTPServer::Handler answer) {
        server.setHandler(path, [state = state_, answer = std::move(answer)](const RecordedRequest& request) {
            std::unique_lock lock(state->mutex);
            ++state->arrived;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->open; });
            lock.unlock();
            return answer(request);
        });
    }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    int arrived() const {
        std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int arrived = 0;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs the GUI thread's events until `done` holds; false after ten seconds.
template <class Done>
bool processUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// An application state in a fresh data folder over an empty fake world (every venue answering
// from what the test sets), on a clock that stands still. Gates made here are opened before the
// world stops, so a test that fails half-way never leaves a server thread waiting.
class StateWorld {
public:
    StateWorld() : clock(at("2026-12-15T12:00:00Z")), world(emptyFixtures.path(), clock.now()) {}
    ~StateWorld() {
        state.reset();
        for (auto& gate : gates_) gate->release();
    }

    AppState& make() {
        AppState::Options options;
        options.dataFolder = data.path();
        options.endpoints = world.endpoints();
        options.http = world.http();
        options.secrets = std::make_shared<InMemoryKeychain>();
        options.clock = clock;
        options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        state = std::make_unique<AppState>(std::move(options));
        QObject::connect(state.get(), &AppState::notificationPosted, [this](const QString& title, const QString& body) {
            posted.push_back({title.toStdString(), body.toStdString()});
        });
        return *state;
    }

    RequestGate& gate(FakeHTTPServer& server, const std::string& path, FakeHTTPServer::Handler answer) {
        gates_.push_back(std::make_unique<RequestGate>());
        gates_.back()->install(server, path, std::move(answer));
        return *gates_.back();
    }

    FakeClock clock;
    TempDir data;
    TempDir emptyFixtures;
    FakeWorld world;
    std::unique_ptr<AppState> state;
    // The notifications the state posted, in order.
    struct Posted {
        std::string title;
        std::string body;
        friend bool operator==(const Posted&, const Posted&) = default;
    };
    std::vector<Posted> posted;

private:
    std::vector<std::unique_ptr<RequestGate>> gates_;
};

}  // namespace ondrika::testing
