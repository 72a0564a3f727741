#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <functional>
#include <optional>

class QPainter;

namespace ondrika::pictures {

// How many device pixels a point is under `painter`, when it draws without turning, shearing or
// stretching one way more than the other and its origin falls on a whole device pixel: then a
// picture of whole device pixels can be laid on it as it is. None otherwise.
std::optional<double> wholePixelScale(const QPainter& painter);

// A point's coordinate on the device pixel nearest it, at `scale` pixels a point.
double onPixel(double points, double scale);

// Lays the `part` of `picture` (its pixels) on `target` (points on whole device pixels, as many
// pixels as the part has, under a `wholePixelScale`) pixel for pixel, without filtering: filtering
// a picture laid on the pixel grid changes nothing, and the raster engine blends a filtered
// picture in bands handed to the shared thread pool and waited for, inside the frame.
void lay(QPainter& painter, const QRectF& target, const QImage& picture, const QRectF& part);

// The small pictures the charts draw again and again (a ring of given arcs, a bar's round end),
// kept by what they show: a card built again, or one showing the same figures, lays the picture
// down instead of filling its curves once more. `key` names what the picture shows; it is drawn by
// `draw` in points, antialiased, into `size` points at `scale` device pixels a point, the first
// time it is asked for. The pictures kept take at most a few megabytes, the least used going
// first. Any thread may ask.
QImage cached(const QByteArray& key, QSizeF size, double scale, const std::function<void(QPainter&)>& draw);

}  // namespace ondrika::pictures
