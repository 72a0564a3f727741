#include "app/shell/web_engine_setup.h"

#include <unistd.h>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QtGlobal>
#include <QtGui/QOpenGLContext>

#include "app/shell/window_drawing.h"

// Qt's own setter of the context the application shares (the application calls it when the
// contexts are shared); exported by Qt GUI, declared only in its private headers.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace ondrika::WebEngineSetup {
namespace {

// The engine (Qt 6.4) reads the format of the application's shared context as it starts, even
// when it draws in software, and stops on a null one. Without shared contexts the application
// makes none, so it gets a context that is never created: it has a format and loads no GL driver.
void standInShareContext() {
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

}  // namespace

bool sandboxOff(uid_t effectiveUser) { return effectiveUser == 0; }

bool initialize() {
    if (sandboxOff(::geteuid())) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    } else {
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }
    // The engine's library (some 150 MB of code, with its relocations and start-up work) is not
    // linked: the browser pane's QML import loads it when the research sheet first opens. What it
    // needs from the application object is settled here, before that object is made: how the
    // windows draw, and with OpenGL the contexts shared (the application then makes the shared
    // one the engine draws through). In the software scene graph the engine draws in software too.
    const WindowDrawing::Drawing drawing = WindowDrawing::choose(WindowDrawing::thisMachine());
    WindowDrawing::apply(drawing);
    if (!drawing.shareOpenGLContexts) qAddPreRoutine(standInShareContext);
    return !drawing.shareOpenGLContexts;
}

}  // namespace ondrika::WebEngineSetup
