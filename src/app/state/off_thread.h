#pragma once

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QException>
#include <QtCore/QFuture>
#include <QtCore/QFutureWatcher>
#include <QtCore/QThreadPool>

#include <qcoro/qcorotask.h>

#include "app/state/workers.h"

namespace ondrika {

namespace detail {

// Resumes the awaiting coroutine on its own thread once `future` has finished. It yields nothing:
// the result is read after the wait, outside the co_await expression.
//
// The coroutine always goes on from the event loop, even when the work finished before the wait
// began (a busy GUI thread, a fast worker): what the work posted to this thread before finishing
// (a collection's steps, a download's progress) is then applied first, and the call that started
// the work returns before its outcome lands, so a state it sets after starting the work is never
// overwritten by an outcome that came too early.
template <class Result>
struct FutureFinished {
    QFuture<Result> future;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto* watcher = new QFutureWatcher<Result>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, waiting] {
            watcher->deleteLater();
            waiting.resume();
        });
        watcher->setFuture(future);
    }
    void await_resume() const noexcept {}
};

// The finished future's result, or what its work threw, as itself: QtConcurrent hands a plain
// exception back wrapped in QUnhandledException, whose message is lost, so it is rethrown from the
// pointer the wrapper keeps.
template <class Result>
Result resultOf(QFuture<Result>& future) {
    try {
        if constexpr (std::is_void_v<Result>) {
            future.waitForFinished();
        } else {
            return future.result();
        }
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
        throw;
    }
}

}  // namespace detail

// Runs `work` on the state's pool and resumes the awaiting coroutine on its own thread with the
// result; whatever `work` throws reaches the awaiting coroutine as itself. Every core call of the
// state's operations goes through here, so the core's error and its sentence reach the state.
//
// Keep the returned task in a named variable and await that (`auto load = offThread(...);
// auto markets = co_await load;`): g++ 12 may destroy a temporary awaited object twice, which
// frees what the wait still uses.
template <class Work>
auto offThread(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    QFuture<Result> future = QtConcurrent::run(&workers(), std::move(work));
    // A named awaiter: g++ 12 may destroy a temporary awaited object twice.
    detail::FutureFinished<Result> finished{future};
    co_await finished;
    if constexpr (std::is_void_v<Result>) {
        detail::resultOf(future);
    } else {
        co_return detail::resultOf(future);
    }
}

}  // namespace ondrika
