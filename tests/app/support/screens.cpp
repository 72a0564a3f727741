#include "app/support/screens.h"

namespace ondrika::testing {

const QList<RegisteredScreen>& registeredScreens() {
    static const QList<RegisteredScreen> screens{
        {QStringLiteral("gallery/controls"), QUrl(QStringLiteral("qrc:/gallery/ControlsGallery.qml")), {1100, 1040}, {}},
        {QStringLiteral("gallery/controls@2x"), QUrl(QStringLiteral("qrc:/gallery/ControlsGallery.qml")), {1100, 1040}, {}, 2},
        {QStringLiteral("gallery/motion"), QUrl(QStringLiteral("qrc:/gallery/MotionGallery.qml")), {1100, 620}, {}},
        {QStringLiteral("gallery/page-1100"), QUrl(QStringLiteral("qrc:/gallery/PageGallery.qml")), {1100, 760}, {}},
        {QStringLiteral("gallery/page-1300"), QUrl(QStringLiteral("qrc:/gallery/PageGallery.qml")), {1300, 760}, {}},
    };
    return screens;
}

}  // namespace ondrika::testing
