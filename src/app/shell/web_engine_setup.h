#pragma once

#include <sys/types.h>

namespace ondrika::WebEngineSetup {

// Whether the browser engine's sandbox must be off for a process of this effective user: only for
// root, where the engine refuses to start with it on.
bool sandboxOff(uid_t effectiveUser);

// Prepares the process for the research sheet's browser engine, whose library loads only when a web
// pane is first built, and chooses how the windows draw (WindowDrawing); call once, before the
// application object is made. The sandbox stays on unless this process runs as root: the check is
// this process's own, and a QTWEBENGINE_DISABLE_SANDBOX the environment brought is dropped
// otherwise. Returns whether the windows draw without OpenGL (the GL driver, should the engine load
// it, then serves nothing the program draws).
bool initialize();

}  // namespace ondrika::WebEngineSetup
