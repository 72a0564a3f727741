/*
 * Turns fractions of a circle into coloured arcs and paints them as a ring. Setting the segments
 * unpacks the QML list into typed parts once, so painting reads only those; arcs() then trims,
 * scales and converts them to QPainter's units. A ring still drawing in is painted directly, while
 * a finished one goes through the picture cache when the painter yields a usable scale. Both ways
 * share drawArcs, so they show the same arcs.
 */
#include "app/design/ring_chart.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>

#include "app/design/picture_cache.h"
#include "app/state/changed_value.h"

namespace ondrika {
namespace {

void drawArcs(QPainter& painter, const QRectF& circle, double lineWidth, const std::vector<RingChart::Arc>& arcs) {
    for (const RingChart::Arc& arc : arcs) {
        painter.setPen(QPen(arc.color, lineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, arc.startAngle, arc.spanAngle);
    }
}

// What a ring shows, to keep its picture by: its circle, its width and each arc with its colour.
QByteArray ringKey(const QRectF& circle, double lineWidth, const std::vector<RingChart::Arc>& arcs) {
    // Everything drawArcs reads has to be in the key, or a ring could be given another ring's
    // picture.
    QByteArray key = "ring " + QByteArray::number(circle.x(), 'g', 9) + ' ' + QByteArray::number(circle.y(), 'g', 9) +
                     ' ' + QByteArray::number(circle.width(), 'g', 9) + ' ' + QByteArray::number(lineWidth, 'g', 9);
    for (const RingChart::Arc& arc : arcs)
        key += ' ' + QByteArray::number(arc.startAngle) + ':' + QByteArray::number(arc.spanAngle) + ':' +
               QByteArray::number(arc.color.rgba64(), 16);
    return key;
}

}  // namespace

std::vector<RingChart::Arc> RingChart::arcs(const std::vector<Segment>& segments, double drawn) {
    std::vector<Arc> arcs;
    // Infinity counts as not finite too, so it also draws the ring whole.
    const double shown = std::isfinite(drawn) ? std::clamp(drawn, 0.0, 1.0) : 1.0;
    for (const Segment& segment : segments) {
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end) || !segment.color.isValid()) continue;
        const double start = std::clamp(segment.start, 0.0, 1.0);
        const double end = std::clamp(segment.end, 0.0, 1.0);
        const double from = start * shown;
        // A segment shorter than the gap ends at its own start and is skipped below, as is
        // everything when drawn is 0.
        const double to = std::max(start, end - gap) * shown;
        if (to <= from) continue;
        // QPainter counts anticlockwise from three o'clock, so the start is taken from 90 degrees
        // and the span is negative. A segment from 0.25 to 0.5 drawn whole runs from 0.25 to
        // 0.488: start angle 0, span -1371.
        const int startAngle = static_cast<int>(std::lround((90 - from * 360) * 16));
        const int spanAngle = -static_cast<int>(std::lround((to - from) * 360 * 16));
        // A sliver that rounds to no sixteenth of a degree would still leave a round-capped dot.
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
    // NaN never equals itself, so without the second test setting it again would repaint and
    // signal each time.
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
    // The pen straddles the circle, half its width on each side: in a 100 by 100 item with width
    // 16 the radius is 42 and the outer edge reaches 50.
    const double radius = (side - lineWidth_) / 2;
    if (radius <= 0) return;
    const QRectF circle(width() / 2 - radius, height() / 2 - radius, 2 * radius, 2 * radius);
    const std::vector<Arc> shown = arcs(parts_, drawn_);
    if (shown.empty()) return;
    // A ring drawn whole is laid down from its kept picture: filling the round-ended arcs is most
    // of what a new card costs to draw, and a card built again, or another showing the same
    // split, shows the same ring. While it draws in, each frame shows other arcs.
    const auto scale = pictures::wholePixelScale(*painter);
    // Must agree with arcs(), which also takes a value that is not finite as whole.
    const bool whole = !std::isfinite(drawn_) || drawn_ >= 1;
    if (!scale || !whole) {
        painter->setRenderHint(QPainter::Antialiasing);
        drawArcs(*painter, circle, lineWidth_, shown);
        return;
    }
    const QImage picture = pictures::cached(ringKey(circle, lineWidth_, shown), size(), *scale,
                                            [&](QPainter& drawing) { drawArcs(drawing, circle, lineWidth_, shown); });
    pictures::lay(*painter, QRectF(QPointF(0, 0), picture.deviceIndependentSize()), picture, picture.rect());
}

}  // namespace ondrika
