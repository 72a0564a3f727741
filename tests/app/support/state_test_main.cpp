// The main of the state tests: GoogleTest inside a QCoreApplication, so that queued signals,
// coroutines and D-Bus calls have an event loop, and nothing needs a display.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include "app/support/pool_threads.h"
#include "app/support/private_cache.h"

int main(int argc, char** argv) {
    ondrika::testing::awaitBusThreadAtExit();
    const ondrika::testing::PrivateCache cache;
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ondrika::testing::endPoolThreads();
    return result;
}
