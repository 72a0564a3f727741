#include "app/design/ticket_shape.h"

#include <QtGui/QPainter>

#include <algorithm>

#include "app/state/changed_value.h"

namespace ondrika {

TicketShape::TicketShape(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Its picture is laid on the screen pixel for pixel, not filtered: a ticket rests on whole
    // pixels, where filtering changes nothing, and the software renderer blends a filtered picture
    // this tall in bands handed to Qt's shared thread pool and waited for, inside the frame. What
    // shrinks or turns a ticket turns filtering on while it does.
    setSmooth(false);
    connect(this, &TicketShape::shapeChanged, this, [this] { update(); });
}

QPainterPath TicketShape::outline(const QRectF& rect, double radius, double notch) {
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    const double corner = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    shape.addRoundedRect(rect, corner, corner);
    if (notch <= 0) return shape;
    QPainterPath bites;
    bites.setFillRule(Qt::WindingFill);
    const double middle = rect.center().y();
    for (const double x : {rect.left(), rect.right()})
        for (const double y : {middle - notchSpread, middle + notchSpread})
            bites.addEllipse(QPointF(x, y), notch, notch);
    return shape.subtracted(bites);
}

void TicketShape::setRadius(double radius) {
    if (changeValue(radius_, radius)) Q_EMIT shapeChanged();
}

void TicketShape::setNotch(double notch) {
    if (changeValue(notch_, notch)) Q_EMIT shapeChanged();
}

void TicketShape::setColor(const QColor& color) {
    if (changeValue(color_, color)) Q_EMIT shapeChanged();
}

bool TicketShape::contains(const QPointF& point) const {
    return outline(boundingRect(), radius_, notch_).contains(point);
}

void TicketShape::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(outline(boundingRect(), radius_, notch_), color_);
}

}  // namespace ondrika
