#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QRectF>
#include <QtGui/QIcon>
#include <QtGui/QImage>

class QPainter;

// The brand mark (two overlapping circles, violet and green, whose overlap lights up) as the
// application's icon: painted for the window and the desktop's icon theme, and written as SVG.
namespace ondrika::BrandIcon {

// Paints the mark into `square`. The painter must paint into a layer of its own (an image, or
// the mark's item texture): the green circle adds to what lies beneath it.
void paint(QPainter& painter, const QRectF& square);
// The mark in a transparent square image `side` pixels wide.
QImage image(int side);
// The mark as an SVG document 256 units wide; its overlap is drawn as a shape of its own in the
// colour the additive blend gives, so every SVG renderer shows what the painted mark shows.
QByteArray svg();
// The mark at the sizes a desktop asks for (16 to 512 pixels).
QIcon icon();
// The square sizes, in pixels, of the icon theme's bitmaps.
inline constexpr int themeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

}  // namespace ondrika::BrandIcon
