#include "app/design/picture_cache.h"

#include <QtCore/QCache>
#include <QtCore/QMutex>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include <cmath>

namespace ondrika::pictures {
namespace {

// Kilobytes: about a hundred rings of a card at one pixel a point, a score at two.
constexpr qsizetype keptKilobytes = 6 * 1024;

struct Kept {
    QMutex lock;
    QCache<QByteArray, QImage> pictures{keptKilobytes};
};

Kept& kept() {
    static Kept store;
    return store;
}

bool whole(double value) {
    return std::abs(value - std::round(value)) < 1e-6;
}

}  // namespace

std::optional<double> wholePixelScale(const QPainter& painter) {
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale) return std::nullopt;
    const double scale = device.m11();
    if (!(scale > 0) || std::abs(device.m22() - scale) > 1e-9) return std::nullopt;
    if (!whole(device.dx()) || !whole(device.dy())) return std::nullopt;
    return scale;
}

double onPixel(double points, double scale) {
    return std::round(points * scale) / scale;
}

void lay(QPainter& painter, const QRectF& target, const QImage& picture, const QRectF& part) {
    const bool filtered = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture, part);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, filtered);
}

QImage cached(const QByteArray& key, QSizeF size, double scale, const std::function<void(QPainter&)>& draw) {
    const QSize pixels(static_cast<int>(std::ceil(size.width() * scale - 1e-6)),
                       static_cast<int>(std::ceil(size.height() * scale - 1e-6)));
    if (pixels.isEmpty()) return {};
    const QByteArray full = key + ' ' + QByteArray::number(pixels.width()) + 'x' + QByteArray::number(pixels.height()) +
                            '@' + QByteArray::number(scale, 'g', 9);
    Kept& store = kept();
    {
        const QMutexLocker locked(&store.lock);
        if (const QImage* picture = store.pictures.object(full)) return *picture;
    }
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    const QMutexLocker locked(&store.lock);
    const qsizetype kilobytes = std::max<qsizetype>(1, picture.sizeInBytes() / 1024);
    store.pictures.insert(full, new QImage(picture), kilobytes);
    return picture;
}

}  // namespace ondrika::pictures
