/*
 * Draws two overlapping translucent circles, once as pixels and once as SVG text. icon() calls
 * image() for each theme size, and image() runs paint() on a cleared buffer, so every bitmap comes
 * from the same drawing code. svg() writes shapes instead and computes the colour of the overlap
 * itself. Both ways take diameter and offset from BrandMark::geometry, which keeps their
 * proportions equal.
 */
#include "app/design/brand_icon.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

#include "app/design/layout_rules.h"

namespace ondrika::BrandIcon {

namespace {

QColor colour(BrandMark::Rgb rgb, double opacity = 1) {
    QColor colour(rgb.red, rgb.green, rgb.blue);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// Additive, clamped: premultiplied violet plus premultiplied green, as QPainter's Plus mode gives.
QColor overlap() {
    // Each channel is weighted by its circle's opacity before the sum. With opacities 0.9 and 0.8,
    // channels 200 and 150 would give 180 + 120 = 300, held to 255.
    const auto add = [](int a, int b) {
        return std::min(255, static_cast<int>(std::lround(a * BrandMark::violetOpacity + b * BrandMark::greenOpacity)));
    };
    const double alpha = std::min(1.0, BrandMark::violetOpacity + BrandMark::greenOpacity);
    QColor colour(add(BrandMark::violet.red, BrandMark::green.red), add(BrandMark::violet.green, BrandMark::green.green),
                  add(BrandMark::violet.blue, BrandMark::green.blue));
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// QString::number ignores the locale, so the decimal separator is a point, as SVG needs; one third
// becomes 0.33.
QString number(double value) { return QString::number(value, 'f', 2); }

}  // namespace

void paint(QPainter& painter, const QRectF& square) {
    // The shorter side sets the scale and the centre stays put, so a 40 by 30 area gets a mark of
    // side 30 around (20, 15).
    const double side = std::min(square.width(), square.height());
    const auto [diameter, offset] = BrandMark::geometry(side);
    const QPointF centre = square.center();
    const double radius = diameter / 2;
    // The pen, brush and blend mode set below would otherwise stay on the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(BrandMark::violet, BrandMark::violetOpacity));
    painter.drawEllipse(centre - QPointF(offset, 0), radius, radius);
    // Additive and clamped: the overlap comes out brighter than either circle.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setBrush(colour(BrandMark::green, BrandMark::greenOpacity));
    painter.drawEllipse(centre + QPointF(offset, 0), radius, radius);
    painter.restore();
}

QImage image(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the additive circle would add to them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, side, side));
    painter.end();
    return image;
}

QByteArray svg() {
    constexpr double side = 256;
    const auto [diameter, offset] = BrandMark::geometry(side);
    const double radius = diameter / 2;
    const double centre = side / 2;
    // The circles cross on the vertical through the centre, this far above and below it.
    const double half = std::sqrt(radius * radius - offset * offset);
    // name() gives only red, green and blue, so the opacities are written separately as
    // fill-opacity.
    const QColor violet = colour(BrandMark::violet);
    const QColor green = colour(BrandMark::green);
    const QColor lit = overlap();
    // With radius 100 and offset 60, half is 80, and the overlap runs from (128, 48) to (128,
    // 208). The offset must not exceed the radius, or the square root has no real value.
    QString text;
    text += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n");
    text += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\" fill-opacity=\"%5\"/>\n")
                .arg(number(centre - offset), number(centre), number(radius), violet.name(), number(BrandMark::violetOpacity));
    text += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\" fill-opacity=\"%5\"/>\n")
                .arg(number(centre + offset), number(centre), number(radius), green.name(), number(BrandMark::greenOpacity));
    // The overlap: the violet circle's arc on its right, then the green circle's on its left.
    text += QStringLiteral("  <path d=\"M %1 %2 A %3 %3 0 0 1 %1 %4 A %3 %3 0 0 1 %1 %2 Z\" fill=\"%5\" fill-opacity=\"%6\"/>\n")
                .arg(number(centre), number(centre - half), number(radius), number(centre + half), lit.name(),
                     number(lit.alphaF()));
    text += QStringLiteral("</svg>\n");
    return text.toUtf8();
}

QIcon icon() {
    QIcon icon;
    // QPixmap needs a running QGuiApplication, unlike image() and svg(), which work without one.
    for (const int side : themeSizes) icon.addPixmap(QPixmap::fromImage(image(side)));
    return icon;
}

}  // namespace ondrika::BrandIcon
