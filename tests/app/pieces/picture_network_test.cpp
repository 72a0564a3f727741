// The picture network's answer to an address it will not fetch: a reply that fails once, with one
// error and one end, however its caller lets it go, and without a word from Qt's network layer.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <string>

#include "app/design/warning_trap.h"
#include "app/pieces/picture_network.h"
#include "support/scoped_env.h"

namespace ondrika {
namespace {

// How the caller lets the reply go before the event loop has run: the picture loader closes the
// replies of pictures no longer wanted, and a caller may abort or delete one as well.
enum class Ending { waits, aborts, closes, deletes };

TEST(PictureNetwork, aRefusedAddressFailsOnceWithNothingToReadAndQtSaysNothing) {
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    testing::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path().toUtf8().constData());
    PictureNetwork network;
    std::unique_ptr<QNetworkAccessManager> manager(network.create(nullptr));

    const char* refused[] = {"file:///etc/hostname", "data:image/png;base64,iVBORw0KGgo=",
                             "qrc:/qt/qml/Ondrika/Design/Icon.qml", "ftp://127.0.0.1/market.png", "", "market.png"};
    const Ending endings[] = {Ending::waits, Ending::aborts, Ending::closes, Ending::deletes};
    for (const char* address : refused) {
        for (const Ending ending : endings) {
            SCOPED_TRACE(std::string(address) + " / ending " + std::to_string(static_cast<int>(ending)));
            WarningTrap trap;
            QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(QString::fromUtf8(address))));
            ASSERT_NE(reply, nullptr);
            QSignalSpy errors(reply, &QNetworkReply::errorOccurred);
            QSignalSpy ends(reply, &QNetworkReply::finished);
            switch (ending) {
            case Ending::waits:
                break;
            case Ending::aborts:
                reply->abort();
                break;
            case Ending::closes:
                reply->close();
                break;
            case Ending::deletes:
                delete reply;
                reply = nullptr;
                break;
            }
            // Long enough for every queued step of the reply to have run.
            for (int i = 0; i < 5; ++i) QTest::qWait(10);
            EXPECT_TRUE(trap.warnings().isEmpty()) << trap.warnings().join(QLatin1Char('\n')).toStdString();
            if (!reply) continue;
            EXPECT_EQ(errors.size(), 1);
            EXPECT_EQ(ends.size(), 1);
            EXPECT_TRUE(reply->isFinished());
            EXPECT_NE(reply->error(), QNetworkReply::NoError);
            if (reply->isOpen()) {
                EXPECT_EQ(reply->readAll(), QByteArray());
            }
            delete reply;
        }
    }
}

}  // namespace
}  // namespace ondrika
