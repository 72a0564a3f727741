#pragma once

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <chrono>
#include <functional>

namespace ondrika::testing {

// Runs the event loop until `done` holds (looked at every `every`) or `limit` has passed; whether
// it held. The browser engine runs its tasks of the GUI thread inside Qt's event loop, and a page
// load is many of them in turn: QTest's waits sleep 10 ms between batches of events, which holds
// up each one, where this loop wakes for every event as the program's does.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                     std::chrono::milliseconds every = std::chrono::milliseconds(2)) {
    bool met = done();
    if (met) return true;
    QEventLoop loop;
    QTimer look;
    const QDeadlineTimer deadline(limit);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met || deadline.hasExpired()) loop.quit();
    });
    look.start(every);
    loop.exec();
    return met;
}

// One turn of the event loop for a test waiting on work elsewhere: it runs what is pending or, with
// nothing pending, sleeps until an event comes or `longest` has passed. processEvents alone returns
// at once when nothing is pending, so a wait made of it keeps a core busy that the workers waited
// on (and the tests running beside) need. Unlike runUntil it starts no nested loop: objects the
// test's own code deletes later stay until the test returns to a loop, as with processEvents.
inline void awaitEvents(std::chrono::milliseconds longest = std::chrono::milliseconds(5)) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(longest);
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace ondrika::testing
