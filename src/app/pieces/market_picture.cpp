#include "app/pieces/market_picture.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtQml/QQmlEngine>

#include <algorithm>

#include "app/state/changed_value.h"
#include "core/util/web_address.h"

namespace ondrika {

MarketPicture::MarketPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setFlag(ItemHasContents, false);
}

MarketPicture::~MarketPicture() {
    drop();
}

void MarketPicture::setSource(const QUrl& source) {
    if (!changeValue(source_, source)) return;
    Q_EMIT sourceChanged();
    reload();
}

void MarketPicture::setRadius(double radius) {
    if (!changeValue(radius_, radius)) return;
    Q_EMIT radiusChanged();
    if (flags() & ItemHasContents) update();  // without a picture there is nothing to draw again
}

void MarketPicture::setActive(bool active) {
    if (!changeValue(active_, active)) return;
    Q_EMIT activeChanged();
    reload();
}

void MarketPicture::componentComplete() {
    QQuickPaintedItem::componentComplete();
    reload();
}

void MarketPicture::setStatus(Status status) {
    if (changeValue(status_, status)) Q_EMIT statusChanged();
}

void MarketPicture::drop() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    reply_ = nullptr;
    image_ = QImage();
}

void MarketPicture::reload() {
    if (!isComponentComplete()) return;
    drop();
    showHeld();
    if (!active_ || source_.isEmpty()) return setStatus(Status::None);
    auto* engine = qmlEngine(this);
    // Checked here as well as in the network: an address from a stored report may be anything.
    if (!engine || !isWebAddress(source_.toString(QUrl::FullyEncoded).toStdString())) return setStatus(Status::Failed);
    setStatus(Status::Loading);
    reply_ = engine->networkAccessManager()->get(QNetworkRequest(source_));
    connect(reply_, &QNetworkReply::finished, this, &MarketPicture::finished);
}

void MarketPicture::finished() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply) return;
    reply->deleteLater();
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    image_ = image;
    setStatus(image_.isNull() ? Status::Failed : Status::Ready);
    showHeld();
}

void MarketPicture::showHeld() {
    // Without a picture the item draws nothing at all rather than an empty picture, which a window
    // drawn without a graphics card would lay down, turned where the thumb is, on every frame. What
    // was drawn before is let go first.
    if (flags() & ItemHasContents) update();
    setFlag(ItemHasContents, !image_.isNull());
    if (!image_.isNull()) update();
}

void MarketPicture::paint(QPainter* painter) {
    if (image_.isNull()) return;
    const QRectF box = boundingRect();
    // Fill the square, keeping the aspect ratio; what overflows is cut by the rounded corners.
    const QSizeF drawn = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height());
    QPainterPath corners;
    const double corner = std::clamp(radius_, 0.0, std::min(box.width(), box.height()) / 2);
    corners.addRoundedRect(box, corner, corner);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(corners);
    painter->drawImage(target, image_);
}

}  // namespace ondrika
