#pragma once

#include <coroutine>

#include <QtCore/QObject>

#include "app/state/timer.h"

namespace ondrika {

// A coroutine's wait on a timer: `co_await` it to resume once `delay` has passed, on the thread of
// `context`; never when `context` is gone by then. Await a named one: g++ 12 may destroy a
// temporary awaited object twice.
struct TimerWait {
    Timer& timer;
    Seconds delay;
    QObject* context;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        timer.after(delay, context, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

}  // namespace ondrika
