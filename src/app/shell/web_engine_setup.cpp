#include "app/shell/web_engine_setup.h"

#include <unistd.h>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QtGlobal>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

namespace ondrika::WebEngineSetup {

bool sandboxOff(uid_t effectiveUser) { return effectiveUser == 0; }

void initialize() {
    if (sandboxOff(::geteuid())) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    } else {
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }
    // The engine's library (some 150 MB of code, with its relocations and start-up work) is not
    // linked: the browser pane's QML import loads it when the research sheet first opens. What it
    // needs from the application object is settled here, before that object is made: the OpenGL
    // contexts shared (the application then makes the shared one) and the scene drawn with OpenGL.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

}  // namespace ondrika::WebEngineSetup
