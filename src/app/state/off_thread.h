#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QException>
#include <QtCore/QFuture>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace ondrika {

// Runs `work` on Qt's thread pool and resumes the awaiting coroutine on its own thread with the
// result. Whatever `work` throws reaches the awaiting coroutine as itself: QtConcurrent hands a
// plain exception back wrapped in QUnhandledException, whose message is lost, so it is rethrown
// from the pointer the wrapper keeps. Every core call of the state's operations goes through here,
// so the core's error and its sentence reach the state.
template <class Work>
auto offThread(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    QFuture<Result> future = QtConcurrent::run(std::move(work));
    try {
        if constexpr (std::is_void_v<Result>) {
            co_await future;
        } else {
            co_return co_await future;
        }
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
        throw;
    }
}

}  // namespace ondrika
