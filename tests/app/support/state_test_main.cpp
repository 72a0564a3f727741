// The main of the state tests: GoogleTest inside a QCoreApplication, so that queued signals,
// coroutines and D-Bus calls have an event loop, and nothing needs a display.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
