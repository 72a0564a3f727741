#include "app/pieces/picture_network.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QNetworkDiskCache>
#include <QtNetwork/QNetworkReply>

#include "core/util/web_address.h"

namespace ondrika {

namespace {

bool fetchable(const QUrl& url) {
    return url.isValid() && isWebAddress(url.toString(QUrl::FullyEncoded).toStdString());
}

}  // namespace

QString PictureNetwork::cacheFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("Ondrika/pictures"));
}

QNetworkAccessManager* PictureNetwork::create(QObject* parent) {
    auto* manager = new PictureManager(parent);
    auto* cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(cacheFolder());
    cache->setMaximumCacheSize(100 * 1024 * 1024);
    manager->setCache(cache);
    return manager;
}

PictureManager::PictureManager(QObject* parent) : QNetworkAccessManager(parent) {
    setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

QNetworkReply* PictureManager::createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) {
    QNetworkRequest checked(request);
    // Anything but a web address becomes a request for no address at all, which fails at once
    // without touching a file or a handler.
    if (!fetchable(request.url())) checked.setUrl(QUrl());
    checked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    checked.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, checked, data);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
        if (fetchable(to))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    return reply;
}

}  // namespace ondrika
