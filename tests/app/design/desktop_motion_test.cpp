// GIO first: some of its structs have members named "signals", a Qt keyword.
#include <gio/gio.h>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <cstring>

#include "app/design/desktop_motion.h"
#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

void deliverSettingsChanges() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(Motion, reduceMotionFollowsTheDesktopsAnimationsSwitch) {
    // Only ever against the in-memory settings the test programs run with, never a real desktop's.
    const char* backend = g_getenv("GSETTINGS_BACKEND");
    if (!backend || std::strcmp(backend, "memory") != 0) GTEST_SKIP() << "needs GSETTINGS_BACKEND=memory";
    GSettingsSchema* schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(),
                                                              "org.gnome.desktop.interface", TRUE);
    if (!schema) GTEST_SKIP() << "the GNOME interface settings are not installed";
    g_settings_schema_unref(schema);

    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    const DesktopMotion& desktop = DesktopMotion::instance();
    EXPECT_FALSE(desktop.reduceMotion()) << "animations are on by default";

    g_settings_set_boolean(settings, "enable-animations", FALSE);
    deliverSettingsChanges();
    EXPECT_TRUE(desktop.reduceMotion()) << "follows a change while running";
    {
        testing::LoadedScreen screen(QByteArray("Item {}"), {10, 10});
        EXPECT_TRUE(screen.singleton("Motion").property("reduceMotion").toBool());
    }

    g_settings_set_boolean(settings, "enable-animations", TRUE);
    deliverSettingsChanges();
    EXPECT_FALSE(desktop.reduceMotion());
    g_object_unref(settings);
}

}  // namespace
}  // namespace ondrika
