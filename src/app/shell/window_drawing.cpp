/*
 * Picks between Qt Quick's OpenGL and software scene graphs without loading a GL driver, and hands
 * the result to Qt. The decision in choose reads the machine through the two functions in Probes,
 * so it depends on nothing but its argument; thisMachine supplies the real environment and device
 * folder. The resulting Drawing goes to apply, the one step here that changes Qt's process-wide
 * settings.
 */
#include "app/shell/window_drawing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtGlobal>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

namespace ondrika::WindowDrawing {
namespace {

// An empty variable counts as unset, as Qt reads these.
std::optional<std::string> setValue(const Probes& probes, const char* name) {
    std::optional<std::string> value = probes.environment(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

// Ignores case byte by byte. The casts matter because std::tolower is undefined for a negative
// char, which a non-ASCII byte can be.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The values Mesa reads as "on" for its boolean variables.
bool mesaSwitchOn(const std::optional<std::string>& value) {
    if (!value) return false;
    return *value == "1" || equalsIgnoringCase(*value, "true") || equalsIgnoringCase(*value, "yes");
}

}  // namespace

Drawing choose(const Probes& probes) {
    // Qt reads the older name first.
    std::optional<std::string> adaptation = setValue(probes, "QMLSCENE_DEVICE");
    if (!adaptation) adaptation = setValue(probes, "QT_QUICK_BACKEND");
    // Contexts are shared unless the value is exactly "software": QT_QUICK_BACKEND=software gives
    // {FromEnvironment, false}, and another value gives {FromEnvironment, true}.
    if (adaptation) return {Scene::FromEnvironment, *adaptation != "software"};
    if (setValue(probes, "QSG_RHI_BACKEND")) return {Scene::FromEnvironment, true};
    // The environment is asked first, so a Mesa switch that is on settles the matter without
    // looking at the devices.
    if (mesaSwitchOn(setValue(probes, "LIBGL_ALWAYS_SOFTWARE")) || !probes.gpuDevice()) {
        return {Scene::Software, false};
    }
    return {Scene::OpenGL, true};
}

bool gpuDevicePresent(const std::filesystem::path& devices) {
    std::error_code error;
    if (std::filesystem::exists(devices / "nvidiactl", error)) return true;
    std::filesystem::directory_iterator nodes(devices / "dri", error);
    // A machine without a dri folder ends here: the error_code overload reports the failure
    // instead of throwing, and that counts as no GPU.
    if (error) return false;
    for (const auto& node : nodes) {
        if (node.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

Probes thisMachine() {
    return {
        .environment = [](const char* name) -> std::optional<std::string> {
            if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
            return qEnvironmentVariable(name).toStdString();
        },
        .gpuDevice = [] { return gpuDevicePresent("/dev"); },
    };
}

void apply(const Drawing& drawing) {
    if (drawing.shareOpenGLContexts) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    switch (drawing.scene) {
    case Scene::OpenGL:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        break;
    case Scene::Software:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        break;
    // No graphics API is set, because a call here would override the variables that Qt reads for
    // itself.
    case Scene::FromEnvironment:
        break;
    }
}

}  // namespace ondrika::WindowDrawing
