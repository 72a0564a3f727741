#include "app/support/screens.h"

#include "app/support/piece_markets.h"

namespace ondrika::testing {

const QList<RegisteredScreen>& registeredScreens() {
    static const QList<RegisteredScreen> screens{
        {QStringLiteral("gallery/controls"), QUrl(QStringLiteral("qrc:/gallery/ControlsGallery.qml")), {1100, 1040}, {}},
        {QStringLiteral("gallery/controls@2x"), QUrl(QStringLiteral("qrc:/gallery/ControlsGallery.qml")), {1100, 1040}, {}, 2},
        {QStringLiteral("gallery/motion"), QUrl(QStringLiteral("qrc:/gallery/MotionGallery.qml")), {1100, 620}, {}},
        {QStringLiteral("gallery/page-1100"), QUrl(QStringLiteral("qrc:/gallery/PageGallery.qml")), {1100, 760}, {}},
        {QStringLiteral("gallery/page-1300"), QUrl(QStringLiteral("qrc:/gallery/PageGallery.qml")), {1300, 760}, {}},
        {QStringLiteral("gallery/pieces"), QUrl(QStringLiteral("qrc:/gallery/PiecesGallery.qml")), {1200, 1000},
         PieceMarkets::galleryProperties()},
        {QStringLiteral("gallery/placeholders"), QUrl(QStringLiteral("qrc:/gallery/PlaceholdersGallery.qml")),
         {1200, 1660}, {}},
        {QStringLiteral("gallery/progress-reading"), QUrl(QStringLiteral("qrc:/gallery/ProgressGallery.qml")),
         {720, 520}, {{QStringLiteral("live"), PieceMarkets::readingAnalysis()}}},
        {QStringLiteral("gallery/download-meter"), QUrl(QStringLiteral("qrc:/gallery/DownloadMeterGallery.qml")),
         {720, 300}, {}},
    };
    return screens;
}

}  // namespace ondrika::testing
