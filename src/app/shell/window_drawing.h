#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ondrika::WindowDrawing {

// How the process's windows draw, settled before the application object is made.
enum class Scene {
    OpenGL,           // Qt Quick's scene graph over OpenGL
    Software,         // Qt Quick's own software scene graph: no GL driver in the process
    FromEnvironment,  // Qt's own choice, after the variables the user set
};

struct Drawing {
    Scene scene = Scene::OpenGL;
    // Whether the OpenGL contexts are shared (the application then makes a global one, which loads
    // the GL driver): the browser engine draws through it whenever the scene is drawn with OpenGL.
    bool shareOpenGLContexts = true;
    friend bool operator==(const Drawing&, const Drawing&) = default;
};

// What is known of the machine without loading a GL driver.
struct Probes {
    // The value of an environment variable; std::nullopt when it is not set.
    std::function<std::optional<std::string>(const char* name)> environment;
    // Whether the machine has a GPU device (see gpuDevicePresent).
    std::function<bool()> gpuDevice;
};

// On a machine without a GPU, OpenGL is itself a software rasterizer (Mesa's llvmpipe), whose
// driver and compiled shaders cost far more memory than Qt Quick's software scene graph, which
// draws this two-dimensional window as well; so the scene is drawn in software there, and with
// OpenGL where there is a GPU. A scene the user chose through Qt's variables (QT_QUICK_BACKEND or
// its older name QMLSCENE_DEVICE, QSG_RHI_BACKEND) stays theirs; asking Mesa for its software
// rasterizer (LIBGL_ALWAYS_SOFTWARE) counts as a machine without a GPU.
Drawing choose(const Probes& probes);

// Whether the device folder (/dev) holds a GPU the GL driver would use: a DRM render node
// (dri/renderD*, made for every GPU with a kernel driver that renders) or the control device of
// NVIDIA's own driver (nvidiactl, present without its DRM module too). A display-only device
// (dri/card* with no render node, as the firmware's frame buffer gives) is not one.
bool gpuDevicePresent(const std::filesystem::path& devices);

// This process's environment and /dev.
Probes thisMachine();

// Sets the choice up in Qt; call before the application object is made.
void apply(const Drawing& drawing);

}  // namespace ondrika::WindowDrawing
