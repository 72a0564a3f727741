#include "app/support/offscreen_screens.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace ondrika::testing {

void describeOffscreenScreens() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return;
    static QTemporaryDir folder;  // read when the application is made, kept till the process ends
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly)) return;
    file.write(R"({"screens": [
  {"name": "points", "x": 0, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "double", "x": 3840, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 192, "logicalBaseDpi": 96, "dpr": 1}
]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}

}  // namespace ondrika::testing
