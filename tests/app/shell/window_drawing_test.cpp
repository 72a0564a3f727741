// How the program's windows draw: OpenGL where there is a GPU, Qt Quick's software scene graph
// where OpenGL would be a software rasterizer too, and whatever the user asked of Qt.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/window_drawing.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using WindowDrawing::Drawing;
using WindowDrawing::Scene;

// Each row hands choose a made-up environment and GPU answer, so the machine running the test has
// no say in the result. The rows fix the order: a non-empty Qt variable gives FromEnvironment,
// then Mesa's switch can rule out OpenGL, and only then does the GPU decide. For example,
// QSG_RHI_BACKEND=opengl with LIBGL_ALWAYS_SOFTWARE=1 still ends in theirsWithGL.
TEST(WindowDrawing, followsTheGpuUnlessTheUserChoseTheScene) {
    // The second value is shareOpenGLContexts. It is false in both software outcomes, whether the
    // program or the user picked software.
    const Drawing openGL{Scene::OpenGL, true};
    const Drawing software{Scene::Software, false};
    const Drawing theirsWithGL{Scene::FromEnvironment, true};
    const Drawing theirsInSoftware{Scene::FromEnvironment, false};
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        bool gpu;
        Drawing expected;
    };
    const Case cases[] = {
        {"a GPU: OpenGL, shared with the browser", {}, true, openGL},
        {"no GPU: the software scene graph and no GL", {}, false, software},
        {"Mesa asked for software GL on a GPU machine", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true, software},
        {"Mesa's switch in words", {{"LIBGL_ALWAYS_SOFTWARE", "True"}}, true, software},
        {"Mesa's switch set off", {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, true, openGL},
        {"Mesa's switch empty", {{"LIBGL_ALWAYS_SOFTWARE", ""}}, true, openGL},
        {"software scene asked on a GPU machine", {{"QT_QUICK_BACKEND", "software"}}, true, theirsInSoftware},
        {"software scene asked without a GPU", {{"QT_QUICK_BACKEND", "software"}}, false, theirsInSoftware},
        {"Qt's default scene asked without a GPU", {{"QT_QUICK_BACKEND", "rhi"}}, false, theirsWithGL},
        {"the older name asked for software", {{"QMLSCENE_DEVICE", "software"}}, true, theirsInSoftware},
        {"the older name wins, as in Qt",
         {{"QMLSCENE_DEVICE", "rhi"}, {"QT_QUICK_BACKEND", "software"}},
         false,
         theirsWithGL},
        {"an empty older name leaves the newer one",
         {{"QMLSCENE_DEVICE", ""}, {"QT_QUICK_BACKEND", "software"}},
         true,
         theirsInSoftware},
        {"a graphics API asked without a GPU", {{"QSG_RHI_BACKEND", "opengl"}}, false, theirsWithGL},
        {"a graphics API asked on a GPU machine", {{"QSG_RHI_BACKEND", "vulkan"}}, true, theirsWithGL},
        {"an empty API variable is no choice", {{"QSG_RHI_BACKEND", ""}}, false, software},
        {"the user's choice goes before Mesa's switch",
         {{"QSG_RHI_BACKEND", "opengl"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
         true,
         theirsWithGL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowDrawing::Probes probes{
            .environment = [&c](const char* name) -> std::optional<std::string> {
                // A name missing from the map becomes nullopt, while a variable set to an empty
                // string is passed on as such. The rows with empty values depend on this
                // difference.
                const auto found = c.environment.find(name);
                if (found == c.environment.end()) return std::nullopt;
                return found->second;
            },
            .gpuDevice = [&c] { return c.gpu; },
        };
        const Drawing drawing = WindowDrawing::choose(probes);
        // The two halves are compared apart, so a failing row shows which one is off.
        EXPECT_EQ(drawing.scene, c.expected.scene);
        EXPECT_EQ(drawing.shareOpenGLContexts, c.expected.shareOpenGLContexts);
    }
}

// Only file names under the given folder decide: a render node or nvidiactl counts, a card node
// alone does not.
TEST(WindowDrawing, aGpuIsARenderNodeOrNvidiasControlDevice) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool gpu;
    };
    const Case cases[] = {
        {"no device folder at all", {}, false},
        {"a render node", {"dri/card0", "dri/renderD128"}, true},
        {"a second GPU's render node only", {"dri/renderD129"}, true},
        {"a display-only device (the firmware's frame buffer)", {"dri/card0"}, false},
        {"NVIDIA's driver without its DRM module", {"nvidiactl", "nvidia0"}, true},
        {"other devices", {"null", "dri/by-path/platform-simple-framebuffer.0-card"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so a render node made for one row cannot answer for the next.
        testing::TempDir devices;
        for (const std::string& file : c.files) {
            // A name such as dri/card0 needs its dri folder first; for nvidiactl the parent is the
            // folder itself, which already exists and is left alone.
            std::filesystem::create_directories((devices.path() / file).parent_path());
            testing::writeFile(devices.path() / file, "");
        }
        EXPECT_EQ(WindowDrawing::gpuDevicePresent(devices.path()), c.gpu);
    }
    // Here the path itself is missing, whereas the first row has an existing empty folder. Both
    // must give false, and an exception would fail the test.
    EXPECT_FALSE(WindowDrawing::gpuDevicePresent("/nonexistent-device-folder"));
}

}  // namespace
}  // namespace ondrika
