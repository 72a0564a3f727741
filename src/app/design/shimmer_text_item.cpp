#include "app/design/shimmer_text_item.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

#include <cmath>

#include "app/state/changed_value.h"

namespace ondrika {

ShimmerTextItem::ShimmerTextItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    relayout();
}

void ShimmerTextItem::setText(const QString& text) {
    if (!changeValue(text_, text)) return;
    relayout();
    Q_EMIT textChanged();
}

void ShimmerTextItem::setFont(const QFont& font) {
    if (!changeValue(font_, font)) return;
    relayout();
    Q_EMIT fontChanged();
}

void ShimmerTextItem::setBase(const QColor& color) {
    if (!changeValue(base_, color)) return;
    update();
    Q_EMIT baseChanged();
}

void ShimmerTextItem::setHighlight(const QColor& color) {
    if (!changeValue(highlight_, color)) return;
    update();
    Q_EMIT highlightChanged();
}

void ShimmerTextItem::setWrap(bool wrap) {
    if (!changeValue(wrap_, wrap)) return;
    relayout();
    Q_EMIT wrapChanged();
}

void ShimmerTextItem::setBanded(bool banded) {
    if (!changeValue(banded_, banded)) return;
    update();
    Q_EMIT bandChanged();
}

void ShimmerTextItem::setBandOffset(double offset) {
    if (!changeValue(bandOffset_, offset)) return;
    if (banded_) update();
    Q_EMIT bandChanged();
}

void ShimmerTextItem::setBandWidth(double width) {
    if (!changeValue(bandWidth_, width)) return;
    if (banded_) update();
    Q_EMIT bandChanged();
}

int ShimmerTextItem::flags() const {
    return Qt::AlignLeft | Qt::AlignTop | (wrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
}

void ShimmerTextItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (wrap_ && newGeometry.width() != oldGeometry.width()) relayout();
}

// Sizes the item as a Text would be: one line at its natural width, or wrapped at the width
// it is given.
void ShimmerTextItem::relayout() {
    const QFontMetricsF metrics(font_);
    const double natural = std::ceil(metrics.horizontalAdvance(text_));
    double height = std::ceil(metrics.height());
    if (wrap_ && width() > 0 && width() < natural) {
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width(), 1e6), flags(), text_);
        height = std::ceil(bounds.height());
    }
    setImplicitSize(natural, height);
    update();
}

void ShimmerTextItem::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font_);
    const QRectF bounds(0, 0, width(), height());
    painter->setPen(base_);
    painter->drawText(bounds, flags(), text_);
    if (!banded_ || bandWidth_ <= 0) return;
    // The band is laid over the text masked by the text as drawn, so it shows only as strongly as
    // the glyphs do: over a translucent base the highlight is scaled by the base's opacity.
    QColor peak = highlight_;
    peak.setAlphaF(highlight_.alphaF() * base_.alphaF());
    QColor clear = peak;
    clear.setAlphaF(0);
    QLinearGradient band(bandOffset_, 0, bandOffset_ + bandWidth_, 0);
    band.setColorAt(0, clear);
    band.setColorAt(0.5, peak);
    band.setColorAt(1, clear);
    painter->setPen(QPen(QBrush(band), 1));
    painter->drawText(bounds, flags(), text_);
}

}  // namespace ondrika
