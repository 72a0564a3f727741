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

// The answer to an address that is never fetched: nothing to read, and one failure, told on the
// event loop as a network reply tells its end, or at once when the caller aborts or closes it
// first. Qt's own reply for an address it cannot serve fails a second time when it is aborted
// before its queued start, and says so on the console.
class RefusedReply final : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        QNetworkReply::open(QIODevice::ReadOnly);
        QMetaObject::invokeMethod(
            this, [this] { end(ProtocolUnknownError, QStringLiteral("Pictures come from web addresses only")); },
            Qt::QueuedConnection);
    }

    void abort() override { end(OperationCanceledError, QStringLiteral("Operation canceled")); }
    void close() override {
        end(OperationCanceledError, QStringLiteral("Operation canceled"));
        QNetworkReply::close();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

private:
    void end(NetworkError code, const QString& message) {
        if (isFinished()) return;
        setError(code, message);
        setFinished(true);
        Q_EMIT errorOccurred(code);
        Q_EMIT finished();
    }
};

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
    // Anything but a web address is answered here, without touching a file or a handler.
    if (!fetchable(request.url())) return new RefusedReply(op, request, this);
    QNetworkRequest checked(request);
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
