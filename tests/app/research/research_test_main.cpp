// The research browser's test program: GoogleTest in a GUI application on a real display (a
// virtual X server), with the browser engine set up first, as the program does.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>

#include "app/shell/web_engine_setup.h"

int main(int argc, char** argv) {
    ondrika::WebEngineSetup::initialize();
    // The desktop's settings (reduce motion among them) must not leak into results.
    if (qEnvironmentVariableIsEmpty("GSETTINGS_BACKEND")) qputenv("GSETTINGS_BACKEND", "memory");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
