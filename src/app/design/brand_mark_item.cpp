#include "app/design/brand_mark_item.h"

#include <QtGui/QPainter>

#include "app/design/brand_icon.h"
#include "app/design/layout_rules.h"
#include "app/state/changed_value.h"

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
    if (!changeValue(size_, size)) return;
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
    // The item paints into its own transparent texture, so the mark's additive blend sees only
    // the mark.
    BrandIcon::paint(*painter, QRectF(0, 0, width(), height()));
}

}  // namespace ondrika
