#pragma once

#include <QtNetwork/QNetworkAccessManager>
#include <QtQml/QQmlNetworkAccessManagerFactory>

namespace ondrika {

// The network the pieces load market pictures through: one disk cache under the user's cache
// folder ($XDG_CACHE_HOME/Ondrika/pictures), shared by every engine's manager. Only web
// addresses are fetched, and a redirect is followed only to another web address: a picture
// address comes from venue data or a stored report, and must never make the application read a
// local file or run a custom handler.
class PictureNetwork : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;
    // The folder of the disk cache.
    static QString cacheFolder();
};

class PictureManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit PictureManager(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;
};

}  // namespace ondrika
