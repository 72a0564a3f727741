#include "app/design/ring_chart.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>

#include "app/state/changed_value.h"

namespace ondrika {

std::vector<RingChart::Arc> RingChart::arcs(const std::vector<Segment>& segments, double drawn) {
    std::vector<Arc> arcs;
    const double shown = std::isfinite(drawn) ? std::clamp(drawn, 0.0, 1.0) : 1.0;
    for (const Segment& segment : segments) {
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end) || !segment.color.isValid()) continue;
        const double start = std::clamp(segment.start, 0.0, 1.0);
        const double end = std::clamp(segment.end, 0.0, 1.0);
        const double from = start * shown;
        const double to = std::max(start, end - gap) * shown;
        if (to <= from) continue;
        const int startAngle = static_cast<int>(std::lround((90 - from * 360) * 16));
        const int spanAngle = -static_cast<int>(std::lround((to - from) * 360 * 16));
        if (spanAngle == 0) continue;
        arcs.push_back({startAngle, spanAngle, segment.color});
    }
    return arcs;
}

RingChart::RingChart(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RingChart::setSegments(const QVariantList& segments) {
    if (!changeValue(segments_, segments)) return;
    parts_.clear();
    for (const QVariant& segment : segments_) {
        const QVariantMap map = segment.toMap();
        parts_.push_back({map.value(QStringLiteral("start")).toDouble(), map.value(QStringLiteral("end")).toDouble(),
                          map.value(QStringLiteral("color")).value<QColor>()});
    }
    update();
    Q_EMIT segmentsChanged();
}

void RingChart::setDrawn(double drawn) {
    if (drawn == drawn_ || (std::isnan(drawn) && std::isnan(drawn_))) return;
    drawn_ = drawn;
    update();
    Q_EMIT drawnChanged();
}

void RingChart::setLineWidth(double width) {
    if (!changeValue(lineWidth_, width)) return;
    update();
    Q_EMIT lineWidthChanged();
}

void RingChart::paint(QPainter* painter) {
    const double side = std::min(width(), height());
    if (!std::isfinite(lineWidth_) || lineWidth_ <= 0) return;
    const double radius = (side - lineWidth_) / 2;
    if (radius <= 0) return;
    const QRectF circle(width() / 2 - radius, height() / 2 - radius, 2 * radius, 2 * radius);
    painter->setRenderHint(QPainter::Antialiasing);
    for (const Arc& arc : arcs(parts_, drawn_)) {
        painter->setPen(QPen(arc.color, lineWidth_, Qt::SolidLine, Qt::RoundCap));
        painter->drawArc(circle, arc.startAngle, arc.spanAngle);
    }
}

}  // namespace ondrika
