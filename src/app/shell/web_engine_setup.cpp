#include "app/shell/web_engine_setup.h"

#include <unistd.h>

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace ondrika::WebEngineSetup {

bool sandboxOff(uid_t effectiveUser) { return effectiveUser == 0; }

void initialize() {
    if (sandboxOff(::geteuid())) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    } else {
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }
    QtWebEngineQuick::initialize();
}

}  // namespace ondrika::WebEngineSetup
