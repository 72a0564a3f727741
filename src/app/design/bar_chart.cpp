/*
 * Draws a row of vertical round-ended bars that grow in one after another, each over an optional
 * track. Property setters store the values and emit shapeChanged, which schedules a repaint; paint
 * then asks layout for the rectangles and passes them to drawBar. One progress number, drawn_,
 * drives the whole row: elapsed turns it into a bar's own share of time, grown eases that, and
 * shownHeight turns it into a height. leadTop and leadShown go through the same functions, so what
 * they report about the first bar agrees with the painted timing. values_ and scales_ run in
 * parallel and must keep equal lengths.
 */
#include "app/design/bar_chart.h"

#include <QtCore/QEasingCurve>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

#include "app/design/motion_rules.h"
#include "app/design/picture_cache.h"
#include "app/state/changed_value.h"

namespace ondrika {
namespace {

// Progress that is not finite counts as finished, so a bad value shows full bars rather than none.
double clampedDrawn(double drawn) {
    return std::isfinite(drawn) ? std::clamp(drawn, 0.0, 1.0) : 1.0;
}

// The whole draw-in of `count` bars, in seconds.
double drawInSeconds(int count) {
    // The last bar starts (count - 1) staggers late and still needs its full draw time. The max
    // keeps an empty chart from getting less than one bar's time.
    return Motion::drawSeconds + BarChart::stagger * std::max(0, count - 1);
}

// A bar's height as drawn, `grown` of the way from its start to its full height, within `top`;
// none for a height that is not a number.
double shownHeight(const BarChart::Value& value, double top, double grown) {
    if (!std::isfinite(value.height)) return 0;
    const double full = std::clamp(value.height, 0.0, top);
    // A missing start arrives as NaN and falls back to the full height, so such a bar stands still
    // while others move. With start 10, height 50 and grown 0.5 the result is 30; a start above
    // the height makes the bar shrink.
    const double from = std::isfinite(value.start) ? std::clamp(value.start, 0.0, top) : full;
    return from + (full - from) * grown;
}

const QEasingCurve& drawCurve() {
    // Built on the first call and then shared, since it is read for each moving bar on each frame.
    static const QEasingCurve curve = [] {
        QEasingCurve made(QEasingCurve::BezierSpline);
        const auto& p = Motion::drawControlPoints;
        made.addCubicBezierSegment(QPointF(p[0], p[1]), QPointF(p[2], p[3]), QPointF(1, 1));
        return made;
    }();
    return curve;
}

// A bar with fully round ends, or ends as round as its height allows when it is shorter than wide.
// Where the painter draws on whole device pixels the bar is put on them: its straight middle a
// plain fill and its ends the halves of a kept disc, which costs a fraction of filling the curved
// outline (a card of bars draws ten of them). A bar too short for two half discs is filled, as is
// one drawn off the pixel grid (`scale` 0).
void drawBar(QPainter& painter, const QRectF& rect, const QColor& color, double scale) {
    if (scale > 0) {
        const double s = scale;
        // The edges are rounded rather than the width and height, so both sides land on device
        // pixels.
        const double left = pictures::onPixel(rect.left(), s);
        const double top = pictures::onPixel(rect.top(), s);
        const double width = pictures::onPixel(rect.right(), s) - left;
        const double height = pictures::onPixel(rect.bottom(), s) - top;
        const int across = static_cast<int>(std::lround(width * s));
        const int half = across / 2;
        // The two half discs must fit without overlapping, or the plain middle would get a
        // negative height. A bar 10 pixels across needs at least 10 pixels of height; at 9 it
        // takes the outline path below.
        if (across >= 2 && std::lround(height * s) >= 2 * half) {
            // The colour is part of the key because it is painted into the disc; a key without it
            // could hand one bar another bar's colour.
            const QImage disc = pictures::cached("disc " + QByteArray::number(color.rgba64(), 16), QSizeF(width, width), s,
                                                 [&](QPainter& drawing) {
                                                     drawing.setPen(Qt::NoPen);
                                                     drawing.setBrush(color);
                                                     drawing.drawEllipse(QRectF(0, 0, width, width));
                                                 });
            // Back from device pixels to painter units. For an odd width of 7 pixels, half is 3:
            // the caps take the disc's top and bottom three rows and its middle row is left out.
            const double end = half / s;
            pictures::lay(painter, QRectF(left, top, width, end), disc, QRectF(0, 0, across, half));
            // The middle has straight edges on the pixel grid and needs no smoothing. The hint
            // goes back on afterwards because the curved shapes drawn later with this painter rely
            // on it.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(QRectF(left, top + end, width, height - 2 * end), color);
            painter.setRenderHint(QPainter::Antialiasing);
            pictures::lay(painter, QRectF(left, top + height - end, width, end), disc,
                          QRectF(0, across - half, across, half));
            return;
        }
    }
    const double round = std::min(rect.width(), rect.height()) / 2;
    painter.setBrush(color);
    painter.drawRoundedRect(rect, round, round);
}

}  // namespace

// The bar's own time from 0 to 1, before easing. Bar `index` stays at 0 until `index` staggers
// have passed, and the last one reaches 1 just as `drawn` does.
double BarChart::elapsed(int index, int count, double drawn) {
    const double shown = clampedDrawn(drawn);
    // Returns exactly 1 at the end, so rounding in the sum below cannot leave a bar slightly
    // short.
    if (shown >= 1) return 1;
    const double seconds = shown * drawInSeconds(count) - stagger * index;
    return std::clamp(seconds / Motion::drawSeconds, 0.0, 1.0);
}

double BarChart::grown(int index, int count, double drawn) {
    const double time = elapsed(index, count, drawn);
    // Both ends are returned exactly instead of being read from the curve.
    return time <= 0 ? 0 : time >= 1 ? 1 : drawCurve().valueForProgress(time);
}

// Gives either no bars at all or one per value in the same order, which lets paint use one index
// for bars and scales. For width 100, three values, spacing 5 and bar width 10, each share is 30
// and the bars start at x = 10, 45 and 80.
std::vector<BarChart::Bar> BarChart::layout(const QSizeF& size, const std::vector<Value>& values, double barWidth,
                                            double spacing, double drawn) {
    std::vector<Bar> bars;
    const int count = static_cast<int>(values.size());
    // Written as negated comparisons so that a NaN size is turned away too.
    if (count == 0 || !(size.width() > 0) || !(size.height() > 0)) return bars;
    const double gap = std::isfinite(spacing) ? std::max(0.0, spacing) : 0.0;
    // Gaps wider than the item would make the share negative; it is held at 0, which also keeps
    // the clamp below valid.
    const double share = std::max(0.0, (size.width() - gap * (count - 1)) / count);
    const double width = std::isfinite(barWidth) ? std::clamp(barWidth, 0.0, share) : 0.0;
    const double top = size.height();
    for (int index = 0; index < count; ++index) {
        const Value& value = values[static_cast<std::size_t>(index)];
        // Each share starts on a whole point, as the buttons over the bars do.
        const double x = std::ceil(index * (share + gap)) + std::round((share - width) / 2);
        Bar bar;
        bar.track = QRectF(x, 0, width, top);
        bar.color = value.color;
        // A value without a valid colour keeps its track but gets no fill.
        if (value.color.isValid()) {
            const double height = shownHeight(value, top, grown(index, count, drawn));
            if (height > 0) bar.fill = QRectF(x, top - height, width, height);
        }
        bars.push_back(bar);
    }
    return bars;
}

BarChart::BarChart(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &BarChart::shapeChanged, this, [this] { update(); });
    // leadTop depends on the item's height, so a resize has to announce a new shape as well.
    connect(this, &QQuickItem::heightChanged, this, &BarChart::shapeChanged);
}

void BarChart::setBars(const QVariantList& bars) {
    if (!changeValue(bars_, bars)) return;
    values_.clear();
    for (const QVariant& bar : bars_) {
        const QVariantMap map = bar.toMap();
        const QVariant start = map.value(QStringLiteral("start"));
        values_.push_back({map.value(QStringLiteral("height")).toDouble(),
                           start.isValid() ? start.toDouble() : std::nan(""),
                           map.value(QStringLiteral("color")).value<QColor>()});
    }
    // Done before the signals go out, so that a handler calling scaleBar, and the next paint, find
    // one scale per value. Bars that remain keep the scale they had.
    scales_.resize(values_.size());
    Q_EMIT barsChanged();
    Q_EMIT shapeChanged();
}

void BarChart::setDrawn(double drawn) {
    // NaN never equals itself, so without the second test setting it again would signal a change
    // every time.
    if (drawn == drawn_ || (std::isnan(drawn) && std::isnan(drawn_))) return;
    drawn_ = drawn;
    Q_EMIT drawnChanged();
    Q_EMIT shapeChanged();
}

void BarChart::setBarWidth(double width) {
    if (changeValue(barWidth_, width)) Q_EMIT shapeChanged();
}

void BarChart::setSpacing(double spacing) {
    if (changeValue(spacing_, spacing)) Q_EMIT shapeChanged();
}

void BarChart::setTrackColor(const QColor& color) {
    if (changeValue(trackColor_, color)) Q_EMIT shapeChanged();
}

int BarChart::duration() const {
    // In milliseconds, and dependent on the number of bars: each extra bar adds one stagger.
    return static_cast<int>(std::lround(drawInSeconds(static_cast<int>(values_.size())) * 1000));
}

// The y of the first bar's top edge at this moment, measured from the item's top; with nothing to
// show it is the bottom edge.
double BarChart::leadTop() const {
    if (values_.empty() || !(height() > 0)) return height();
    return height() - shownHeight(values_.front(), height(), grown(0, static_cast<int>(values_.size()), drawn_));
}

double BarChart::leadShown() const {
    return values_.empty() ? 1 : elapsed(0, static_cast<int>(values_.size()), drawn_);
}

void BarChart::scaleBar(int index, double scale, const QPointF& origin) {
    // An index left over from a longer list of bars is ignored, as is a factor that is not finite.
    if (index < 0 || static_cast<std::size_t>(index) >= scales_.size() || !std::isfinite(scale)) return;
    Scale& bar = scales_[static_cast<std::size_t>(index)];
    if (bar.factor == scale && bar.origin == origin) return;
    bar = {scale, origin};
    update();
}

void BarChart::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const auto scale = pictures::wholePixelScale(*painter);
    const auto bars = layout(size(), values_, barWidth_, spacing_, drawn_);
    for (std::size_t index = 0; index < bars.size(); ++index) {
        const Bar& bar = bars[index];
        const Scale& pressed = scales_[index];
        const bool scaled = pressed.factor != 1;
        if (scaled) {
            painter->save();
            // Moving the origin to zero, scaling and moving back keeps that point fixed while the
            // bar changes size around it.
            painter->translate(pressed.origin);
            painter->scale(pressed.factor, pressed.factor);
            painter->translate(-pressed.origin);
        }
        // A pressed bar shrinks smoothly, off the pixel grid.
        const double onPixels = scaled || !scale ? 0.0 : *scale;
        // The track goes first so that the fill covers its lower part.
        if (trackColor_.alpha() > 0) drawBar(*painter, bar.track, trackColor_, onPixels);
        if (!bar.fill.isEmpty()) drawBar(*painter, bar.fill, bar.color, onPixels);
        if (scaled) painter->restore();
    }
}

}  // namespace ondrika
