// The main of every application test program: GoogleTest inside a QGuiApplication that draws off
// screen (a QApplication where the program's Qt Widgets pieces are tested). The windows of screen
// tests are never shown on a desktop, whatever the environment says.
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#ifdef ONDRIKA_TEST_WIDGETS
#include <QtWidgets/QApplication>
#endif

#include "app/support/offscreen_screens.h"
#include "app/support/pool_threads.h"
#include "app/support/private_cache.h"

int main(int argc, char** argv) {
    ondrika::testing::awaitBusThreadAtExit();
    const ondrika::testing::PrivateCache cache;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ondrika::testing::describeOffscreenScreens();
    // The desktop's settings (reduce motion among them) must not leak into results.
    if (qEnvironmentVariableIsEmpty("GSETTINGS_BACKEND")) qputenv("GSETTINGS_BACKEND", "memory");
#ifdef ONDRIKA_TEST_WIDGETS
    QApplication application(argc, argv);
#else
    QGuiApplication application(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ondrika::testing::endPoolThreads();
    return result;
}
