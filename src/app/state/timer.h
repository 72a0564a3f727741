#pragma once

#include <functional>

#include <QtCore/QObject>

#include "core/util/clock.h"

namespace ondrika {

// The state's waits: the pauses of its background loops and of work it does a little later. The
// program waits on Qt's timers; tests step a fake one, so no test waits for real.
class Timer {
public:
    virtual ~Timer() = default;
    // Calls `callback` on the thread of `context` once `delay` has passed; never when `context`
    // is gone by then.
    virtual void after(Seconds delay, QObject* context, std::function<void()> callback) = 0;
};

// Qt's own single-shot timers, on the event loop of `context`'s thread.
class QtTimer final : public Timer {
public:
    void after(Seconds delay, QObject* context, std::function<void()> callback) override;
};

}  // namespace ondrika
