// Launch: the model's status, the markets and the grading, then the loops that keep the state
// current while the program runs.
#include <coroutine>
#include <exception>

#include "app/state/app_state.h"
#include "app/state/off_thread.h"
#include "app/state/wallet_poll.h"

namespace ondrika {
namespace {

constexpr Seconds walletPeriod{60};
constexpr Seconds firstTick{8};
constexpr Seconds tickPeriod{60};
constexpr Seconds firstWatch{45};
constexpr Seconds watchPeriod{600};
constexpr Seconds idleCheckPeriod{60};

}  // namespace

// A loop's wait through the state's timer. The loop's frame is parked with the state meanwhile,
// so a state that goes while its loops wait takes their frames with it.
struct AppState::LoopWait {
    AppState& state;
    Seconds delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> loop) {
        state.parkedLoops_.handles.push_back(loop.address());
        AppState* owner = &state;
        state.timer().after(delay, owner, [owner, loop] {
            auto& handles = owner->parkedLoops_.handles;
            std::erase(handles, loop.address());
            loop.resume();
        });
    }
    void await_resume() const noexcept {}
};

AppState::ParkedLoops::~ParkedLoops() {
    for (void* loop : handles) std::coroutine_handle<>::from_address(loop).destroy();
}

QCoro::Task<> AppState::launch() {
    if (launched_) co_return;
    launched_ = true;

    auto model = refreshModelStatus(true);
    co_await model;
    auto marketLoad = refreshMarkets();
    co_await marketLoad;
    auto grading = resolvePending();
    co_await grading;

    // The loops' tasks are let go: each parks its own frame at its waits and never ends.
    runLoop(Seconds::zero(), walletPeriod, &AppState::walletIteration);
    runLoop(firstTick, tickPeriod, &AppState::menuBarIteration);
    runLoop(firstWatch, watchPeriod, &AppState::watchOnce);
    runLoop(idleCheckPeriod, idleCheckPeriod, &AppState::idleStopIteration);
}

QCoro::Task<> AppState::runLoop(Seconds first, Seconds period, QCoro::Task<> (AppState::*iteration)()) {
    // A state that went while an iteration waited on work ends its loop there.
    const QPointer<AppState> self(this);
    if (first > Seconds::zero()) {
        LoopWait wait{*this, first};
        co_await wait;
    }
    while (true) {
        try {
            auto work = (this->*iteration)();
            co_await work;
        } catch (const std::exception&) {
            // A failed iteration is tried again after the usual wait.
        }
        if (!self) co_return;
        LoopWait wait{*this, period};
        co_await wait;
    }
}

QCoro::Task<> AppState::walletIteration() {
    if (!WalletPoll::loopPolls(wallets())) co_return;
    auto poll = pollTrackedWallets();
    co_await poll;
}

QCoro::Task<> AppState::menuBarIteration() {
    if (settings().menuBar == "off" || (!menuBarReport() && settings().myWallet.empty())) co_return;
    auto tick = tickMenuBar();
    co_await tick;
}

QCoro::Task<> AppState::idleStopIteration() {
    // The runtime serialises its own work; stopping a server may wait on the process. The work holds
    // the runtime, so a state that goes meanwhile does not take it from under the work.
    auto check = offThread([runtime = runtime_] { runtime->stopIfIdle(); });
    co_await check;
}

}  // namespace ondrika
