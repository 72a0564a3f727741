#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QMetaObject>
#include <QtCore/QPromise>

#include "app/state/off_thread.h"
#include "app/support/state_harness.h"

namespace ondrika {
namespace {

using Happened = std::vector<std::string>;

// Awaits work that is already done by the time the wait begins, as on a GUI thread that was held
// up while a worker finished.
QCoro::Task<> awaitWorkDone(QFuture<int> done, Happened& seen) {
    detail::FutureFinished<int> finished{done};
    co_await finished;
    seen.push_back("resumed");
    seen.push_back(std::to_string(detail::resultOf(done)));
}

QFuture<int> failedWork() {
    QPromise<int> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error("the venue said no")));
    promise.finish();
    return promise.future();
}

// What a worker posts to the GUI thread before it finishes (a collection's steps, a download's
// progress) is applied before the code awaiting it goes on, and the call that started the work
// returns before its outcome is applied, however early the work finished.
TEST(OffThread, WorkDoneBeforeTheWaitIsTakenUpByTheEventLoopAfterWhatItPosted) {
    Happened seen;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { seen.push_back("posted"); }, Qt::QueuedConnection);
    auto waiting = awaitWorkDone(QtFuture::makeReadyFuture(7), seen);
    seen.push_back("started");
    ASSERT_TRUE(testing::finishes(waiting));
    EXPECT_EQ(seen, (Happened{"started", "posted", "resumed", "7"}));
}

QCoro::Task<> readFailure(Happened& seen, std::string& message) {
    try {
        auto waiting = awaitWorkDone(failedWork(), seen);
        co_await waiting;
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
}

TEST(OffThread, WhatTheWorkThrewReachesTheWaitingCodeAsItself) {
    Happened seen;
    std::string message;
    auto reading = readFailure(seen, message);
    ASSERT_TRUE(testing::finishes(reading));
    EXPECT_EQ(seen, Happened{"resumed"});
    EXPECT_EQ(message, "the venue said no");
}

}  // namespace
}  // namespace ondrika
