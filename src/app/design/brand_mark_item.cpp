#include "app/design/brand_mark_item.h"

#include <QtGui/QPainter>

#include "app/design/layout_rules.h"

namespace ondrika {

namespace {
QColor fromRgb(BrandMark::Rgb rgb, double opacity = 1) {
    QColor color(rgb.red, rgb.green, rgb.blue);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}
}  // namespace

BrandMarkItem::BrandMarkItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(size_, size_);
}

void BrandMarkItem::setSize(double size) {
    if (size == size_) return;
    size_ = size;
    setImplicitSize(size, size);
    update();
    Q_EMIT sizeChanged();
}

QColor BrandMarkItem::violet() {
    return fromRgb(BrandMark::violet);
}

QColor BrandMarkItem::green() {
    return fromRgb(BrandMark::green);
}

void BrandMarkItem::paint(QPainter* painter) {
    const double side = std::min(width(), height());
    const auto [diameter, offset] = BrandMark::geometry(side);
    const QPointF centre(width() / 2, height() / 2);
    const double radius = diameter / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fromRgb(BrandMark::violet, BrandMark::violetOpacity));
    painter->drawEllipse(centre - QPointF(offset, 0), radius, radius);
    // Additive and clamped: the overlap comes out brighter than either circle. The item paints
    // into its own transparent texture, so the blend sees only the violet circle.
    painter->setCompositionMode(QPainter::CompositionMode_Plus);
    painter->setBrush(fromRgb(BrandMark::green, BrandMark::greenOpacity));
    painter->drawEllipse(centre + QPointF(offset, 0), radius, radius);
}

}  // namespace ondrika
