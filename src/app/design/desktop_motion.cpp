// GIO comes before any Qt header: some of its structs have members named "signals", a Qt keyword.
#include <gio/gio.h>

#include "app/design/desktop_motion.h"

#include <QtQml/QJSEngine>

#include "app/state/changed_value.h"

namespace ondrika {

namespace {
constexpr const char* schemaName = "org.gnome.desktop.interface";
constexpr const char* keyName = "enable-animations";
}  // namespace

// Keeps the GLib types out of the header, which only declares this struct.
struct DesktopMotion::Settings {
    GSettings* settings = nullptr;
    gulong handler = 0;
};

// g_settings_new() aborts the process when the schema is not installed, and reading an unknown key
// aborts too, so both are looked up first. On an early return settings_ stays null and reduce_
// stays false.
DesktopMotion::DesktopMotion() {
    GSettingsSchemaSource* sources = g_settings_schema_source_get_default();
    if (!sources) return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(sources, schemaName, TRUE);
    if (!schema) return;
    const bool hasKey = g_settings_schema_has_key(schema, keyName);
    g_settings_schema_unref(schema);
    if (!hasKey) return;

    settings_ = new Settings;
    settings_->settings = g_settings_new(schemaName);
    // The plus turns the lambda into a plain function pointer, as a C callback needs; the object
    // arrives as user data.
    const auto changed = +[](GSettings*, gchar*, gpointer self) { static_cast<DesktopMotion*>(self)->read(); };
    settings_->handler = g_signal_connect(settings_->settings, "changed::enable-animations", G_CALLBACK(changed), this);
    // Besides fetching the first value, this read must follow the connection: GSettings reports
    // changes only for a key read while a handler was connected.
    read();
}

DesktopMotion::~DesktopMotion() {
    if (!settings_) return;
    // The handler holds a bare pointer to this object, so it goes before the object does.
    g_signal_handler_disconnect(settings_->settings, settings_->handler);
    g_object_unref(settings_->settings);
    delete settings_;
}

DesktopMotion& DesktopMotion::instance() {
    static DesktopMotion* const motion = new DesktopMotion;  // lives as long as the process
    return *motion;
}

DesktopMotion* DesktopMotion::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine could delete the instance that C++ code shares.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void DesktopMotion::read() {
    const bool reduce = !g_settings_get_boolean(settings_->settings, keyName);
    if (changeValue(reduce_, reduce)) Q_EMIT reduceMotionChanged();
}

}  // namespace ondrika
