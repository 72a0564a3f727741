#pragma once

// A state object on the fake world for the real-money account's tests: the world's services, the
// state harness (a keyring in memory, a clock and a timer that move only when told) and an opener
// that records.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

#include "app/state/app_state.h"
#include "app/state/opener.h"
#include "core/trading/trading_error.h"
#include "app/support/event_loop_wait.h"
#include "app/support/state_harness.h"
#include "support/chain_values.h"
#include "support/fake_world.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/request_hold.h"

namespace ondrika::testing {

// Remembers every page it is asked to open instead of opening it.
class PageRecorder final : public Opener {
public:
    std::vector<QUrl> opened;

protected:
    bool deliver(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
};

// The first account of the common Ethereum development chain: a published key and its address,
// and the proxy wallet the venue's factory gives it (tests/fixtures/polymarket/derived_wallets.json).
inline const std::string kKey = "0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
inline const std::string kAddress = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
inline const std::string kProxy = "0x365f0ca36ae1f641e02fe3b7743673da42a13a70";
// The second account of the same chain.
inline const std::string kOtherKey = "0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d";
inline const std::string kOtherAddress = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8";
// The token of the exchange's standard book fixture (tests/fixtures/clob/book.json).
inline const std::string kToken = "71321045679252212594626385532706912750332728571942532289631379312455583992563";

class TradingState : public ::testing::Test {
protected:
    TradingState() { state = makeState(keychain); }
    // A test may leave an analysis or a market refresh running: its work ends and its tasks resume
    // before the state goes.
    ~TradingState() override {
        if (state) state->stopAnalysis();
        letWorkFinish();
    }

    std::unique_ptr<AppState> makeState(std::shared_ptr<SecretStore> secrets) {
        AppState::Options options = harness.options(world.endpoints(), world.http());
        options.secrets = std::move(secrets);
        options.opener = &pages;
        options.polygonTransport = world.chainTransport();
        return std::make_unique<AppState>(std::move(options));
    }

    // Runs the task to its end in a nested event loop and hands back its result or its failure
    // (QCoro::waitFor would wait for ever on a task that throws).
    template <class T>
    static T run(QCoro::Task<T> task) {
        std::optional<T> result;
        std::exception_ptr failure;
        bool done = false;
        QEventLoop loop;
        auto body = [&]() -> QCoro::Task<> {
            try {
                result.emplace(co_await task);
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
            loop.quit();
        };
        QCoro::Task<> running = body();
        if (!done) loop.exec();
        if (failure) std::rethrow_exception(failure);
        return std::move(*result);
    }
    static void run(QCoro::Task<> task) {
        run([&]() -> QCoro::Task<bool> {
            co_await task;
            co_return true;
        }());
    }

    // The sentence a call throws, or "(nothing thrown)".
    template <class Call>
    static std::string refusal(Call call) {
        try {
            call();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(nothing thrown)";
    }

    // Connects the development account as a plain key, with the location allowed.
    void connectAndLocate() {
        ASSERT_EQ(run(state->connectTrading(kKey, SignatureType::eoa, "")), SignatureType::eoa);
        run(state->checkGeo(true));
        ASSERT_EQ(state->realGate(), std::nullopt);
    }

    void setSettings(const std::function<void(AppSettings&)>& change) {
        AppSettings settings = state->settings();
        change(settings);
        state->setSettings(std::move(settings));
    }

    // Moves the timer, and with it the clock, on.
    void pass(double seconds) { harness.timer->advance(Seconds(seconds)); }

    std::size_t count(const std::string& path) { return world.clob().server().requests(path).size(); }

    // Orders reach the exchange and wait there unanswered until the test releases the hold: an
    // order stays in flight for as long as the test looks, however fast the machine.
    std::shared_ptr<RequestHold> holdOrders() {
        auto hold = std::make_shared<RequestHold>([](const RecordedRequest& asked) { return asked.path == "/order"; });
        world.clob().server().addHold(hold);
        return hold;
    }

    // Runs the event loop until `done` holds; a generous limit only keeps a broken test from hanging.
    static bool until(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 30000) return false;
            awaitEvents();
        }
        return true;
    }

    StateHarness harness;
    FakeClock& clock = harness.clock;
    std::shared_ptr<InMemoryKeychain> keychain = harness.secrets;
    FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", clock.now()};
    PageRecorder pages;
    std::unique_ptr<AppState> state;
};

}  // namespace ondrika::testing
