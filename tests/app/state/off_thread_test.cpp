#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QMetaObject>
#include <QtCore/QPromise>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QRegion>

#include "app/state/off_thread.h"
#include "app/state/workers.h"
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

// Qt's painter lays a large picture down in bands on Qt's own pool and waits for them, as a window
// drawn without a graphics card does on every frame. The state's work, which may wait minutes on
// the network, never takes the threads those bands need: a window is drawn while every worker of
// the state's waits.
TEST(OffThread, APictureIsDrawnWhileEveryWorkerWaitsOnTheNetwork) {
    const int count = workers().maxThreadCount();
    QSemaphore started, answered;
    std::vector<QCoro::Task<int>> waiting;
    for (int worker = 0; worker < count; ++worker) {
        waiting.push_back(offThread([&started, &answered] {
            started.release();
            answered.acquire();
            return 1;
        }));
    }
    const bool allWaiting = started.tryAcquire(count, 20000);

    std::promise<void> drawn;
    std::thread drawing([&drawn] {
        QImage window(600, 400, QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::white);
        QImage picture(600, 400, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(20, 40, 60, 128));
        QPainter painter(&window);
        // As the scene is drawn: only the part of the window that changed.
        painter.setClipRegion(QRegion(0, 0, 600, 200) + QRegion(0, 220, 300, 180));
        painter.drawImage(QPointF(0, 0), picture);
        painter.end();
        drawn.set_value();
    });
    // A generous wait: the picture takes well under a millisecond to draw, while a band queued
    // behind the workers waits until the network answers, which here is when the test answers.
    const bool drewWhileWaiting =
        drawn.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    answered.release(count);
    drawing.join();
    for (auto& task : waiting) EXPECT_TRUE(testing::finishes(task));
    testing::letWorkFinish();
    ASSERT_TRUE(allWaiting);
    EXPECT_TRUE(drewWhileWaiting);
}

}  // namespace
}  // namespace ondrika
