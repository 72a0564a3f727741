#pragma once

#include <chrono>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <qcoro/qcorotask.h>

#include "app/state/app_state.h"
#include "app/state/workers.h"
#include "app/support/fake_timer.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/time_at.h"

namespace ondrika::testing {

// What a state test builds the state with: a fresh data folder, a keyring in memory, a fake clock
// and a fake timer that moves it. Services are the caller's (a FakeWorld's endpoints and client);
// without them no test may make a request.
struct StateHarness {
    TempDir folder;
    FakeClock clock{at("2026-03-10T12:00:00Z")};
    std::shared_ptr<InMemoryKeychain> secrets = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<FakeTimer> timer = std::make_shared<FakeTimer>(&clock);

    AppState::Options options(Endpoints endpoints = {}, HTTPClient http = {}) const {
        AppState::Options options;
        options.dataFolder = folder.path();
        options.endpoints = std::move(endpoints);
        options.http = std::move(http);
        options.secrets = secrets;
        options.clock = clock;
        options.timer = timer;
        options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        return options;
    }
};

// Lets every worker on the state's pool finish and every task it resumes run on, until the pool has
// stayed idle for a few turns of the event loop. A test calls it before its state goes: a task
// resumed after that would run in a freed state, in the next test of the same process.
inline void letWorkFinish() {
    for (int quiet = 0; quiet < 5;) {
        const bool busy = workers().activeThreadCount() > 0;
        workers().waitForDone();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        quiet = busy ? 0 : quiet + 1;
    }
}

// Runs the event loop until `task` has finished or `timeout` has passed; true when it finished.
// A generous limit: it only keeps a broken test from hanging.
template <class T>
bool finishes(const QCoro::Task<T>& task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    if (task.isReady()) return true;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (task.isReady() || elapsed.elapsed() > timeout.count()) loop.quit();
    });
    look.start(5);
    loop.exec();
    return task.isReady();
}

}  // namespace ondrika::testing
