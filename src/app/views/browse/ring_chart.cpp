#include "app/views/browse/ring_chart.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>

namespace ondrika {

RingChart::RingChart(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RingChart::setSegments(const QVariantList& segments) {
    if (segments == segments_) return;
    segments_ = segments;
    arcs_.clear();
    for (const QVariant& segment : segments_) {
        const QVariantMap map = segment.toMap();
        arcs_.push_back({map.value(QStringLiteral("start")).toDouble(), map.value(QStringLiteral("end")).toDouble(),
                         map.value(QStringLiteral("color")).value<QColor>()});
    }
    update();
    Q_EMIT segmentsChanged();
}

void RingChart::setDrawn(double drawn) {
    if (drawn == drawn_) return;
    drawn_ = drawn;
    update();
    Q_EMIT drawnChanged();
}

void RingChart::setLineWidth(double width) {
    if (width == lineWidth_) return;
    lineWidth_ = width;
    update();
    Q_EMIT lineWidthChanged();
}

void RingChart::paint(QPainter* painter) {
    const double side = std::min(width(), height());
    const double radius = (side - lineWidth_) / 2;
    if (radius <= 0) return;
    const QRectF circle(width() / 2 - radius, height() / 2 - radius, 2 * radius, 2 * radius);
    painter->setRenderHint(QPainter::Antialiasing);
    for (const Arc& arc : arcs_) {
        const double from = arc.start * drawn_;
        const double to = std::max(arc.start, arc.end - gap) * drawn_;
        if (to <= from) continue;
        painter->setPen(QPen(arc.color, lineWidth_, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts sixteenths of a degree, anticlockwise from three o'clock.
        painter->drawArc(circle, static_cast<int>(std::lround((90 - from * 360) * 16)),
                         -static_cast<int>(std::lround((to - from) * 360 * 16)));
    }
}

}  // namespace ondrika
