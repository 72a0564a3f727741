#pragma once

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class QNetworkReply;

namespace ondrika {

// A market's picture, fetched through the engine's picture network while `active` (its thumb is
// on screen) and painted to fill the item, keeping its aspect ratio, cut to a rectangle rounded
// by `radius`. Nothing is kept between appearances: going inactive drops the load and the
// picture. An address that is not a web address is never requested.
class MarketPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    // Capitalised, as QML reads enumeration values (MarketPicture.Ready).
    enum class Status { None, Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit MarketPicture(QQuickItem* parent = nullptr);
    ~MarketPicture() override;

    QUrl source() const { return source_; }
    void setSource(const QUrl& source);
    double radius() const { return radius_; }
    void setRadius(double radius);
    bool active() const { return active_; }
    void setActive(bool active);
    Status status() const { return status_; }

    void paint(QPainter* painter) override;
    void componentComplete() override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void activeChanged();
    void statusChanged();

private:
    void reload();
    void drop();
    void showHeld();  // draws the picture held, or nothing
    void setStatus(Status status);
    void finished();

    QUrl source_;
    double radius_ = 0;
    bool active_ = false;
    Status status_ = Status::None;
    QImage image_;
    QPointer<QNetworkReply> reply_;
};

}  // namespace ondrika
