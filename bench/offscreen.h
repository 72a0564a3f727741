#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

namespace ondrika::bench {

// A screen benchmark's platform, set before its application object exists: the offscreen software
// renderer and settings kept in memory, unless the environment has chosen others.
inline void preferOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("GSETTINGS_BACKEND")) qputenv("GSETTINGS_BACKEND", "memory");
}

}  // namespace ondrika::bench
