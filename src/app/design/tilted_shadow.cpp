/*
 * Paints a soft shadow for a square turned about the item's centre, with an optional plate of the
 * square's own size on top. The softness comes from stacking rounded rectangles, each larger than
 * the last, in one colour. Every setter that changes a value emits the same signal, which the
 * constructor ties to a repaint.
 */
#include "app/design/tilted_shadow.h"

#include <QtGui/QPainter>

#include <algorithm>

#include "app/state/changed_value.h"

namespace ondrika {

TiltedShadow::TiltedShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &TiltedShadow::shadowChanged, this, [this] { update(); });
}

void TiltedShadow::setSide(double side) {
    if (changeValue(side_, side)) Q_EMIT shadowChanged();
}

void TiltedShadow::setRadius(double radius) {
    if (changeValue(radius_, radius)) Q_EMIT shadowChanged();
}

void TiltedShadow::setDrop(double drop) {
    if (changeValue(drop_, drop)) Q_EMIT shadowChanged();
}

void TiltedShadow::setTilt(double tilt) {
    if (changeValue(tilt_, tilt)) Q_EMIT shadowChanged();
}

void TiltedShadow::setColor(const QColor& color) {
    if (changeValue(color_, color)) Q_EMIT shadowChanged();
}

void TiltedShadow::setPlate(const QColor& plate) {
    if (changeValue(plate_, plate)) Q_EMIT shadowChanged();
}

void TiltedShadow::setPlateRadius(double radius) {
    if (changeValue(plateRadius_, radius)) Q_EMIT shadowChanged();
}

void TiltedShadow::paint(QPainter* painter) {
    // Written as a negation so that a NaN side draws nothing either.
    if (!(side_ > 0)) return;
    const auto shows = [](const QColor& color) { return color.isValid() && color.alpha() > 0; };
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The square's own frame: its top left corner at the origin, turned about its centre.
    const double half = side_ / 2;
    // The order matters: the last translation acts in the turned frame, so the drop below runs
    // along the square's tilted side, not straight down the screen.
    painter->translate(width() / 2, height() / 2);
    painter->rotate(tilt_);
    painter->translate(-half, -half);
    if (shows(color_)) {
        painter->setBrush(color_);
        for (int layer = 1; layer <= layers; ++layer) {
            const double spread = 2.0 * layer;
            // With side 100, drop 8 and layer 3 the spread is 6, giving a rectangle at (-6, 2) of
            // 112 by 112. Where layers overlap a translucent colour builds up, so the shadow fades
            // outwards.
            const QRectF rect(-spread, drop_ - spread, side_ + 2 * spread, side_ + 2 * spread);
            const double round = std::max(0.0, radius_ + spread);
            painter->drawRoundedRect(rect, round, round);
        }
    }
    if (shows(plate_)) {
        painter->setBrush(plate_);
        painter->drawRoundedRect(QRectF(0, 0, side_, side_), plateRadius_, plateRadius_);
    }
}

}  // namespace ondrika
