#pragma once

#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <vector>

namespace ondrika {

// A ring of arcs, `lineWidth` wide with round ends, clockwise from the top on the largest circle
// the item holds. `segments` is a list of {start, end, color} in fractions of the circle; each arc
// is trimmed from start × drawn to max(start, end − gap) × drawn, so the gap keeps neighbours apart
// and `drawn` (0 to 1) draws the ring in. Decoration: screen readers pass it by, the figures it
// stands for are written beside it.
class RingChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList segments READ segments WRITE setSegments NOTIFY segmentsChanged)
    Q_PROPERTY(double drawn READ drawn WRITE setDrawn NOTIFY drawnChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)

public:
    static constexpr double gap = 0.012;

    struct Segment {
        double start = 0;
        double end = 0;
        QColor color;
    };
    // One arc as QPainter draws it: sixteenths of a degree, anticlockwise from three o'clock.
    struct Arc {
        int startAngle = 0;
        int spanAngle = 0;
        QColor color;
        friend bool operator==(const Arc&, const Arc&) = default;
    };
    // The arcs drawn for `segments` at `drawn`. A segment whose ends are not numbers, or whose
    // colour is not one, draws nothing; ends are held to the circle and `drawn` to 0 to 1 (one that
    // is not a number draws the ring whole).
    static std::vector<Arc> arcs(const std::vector<Segment>& segments, double drawn);

    explicit RingChart(QQuickItem* parent = nullptr);

    QVariantList segments() const { return segments_; }
    void setSegments(const QVariantList& segments);
    double drawn() const { return drawn_; }
    void setDrawn(double drawn);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void segmentsChanged();
    void drawnChanged();
    void lineWidthChanged();

private:
    QVariantList segments_;
    std::vector<Segment> parts_;
    double drawn_ = 1;
    double lineWidth_ = 16;
};

}  // namespace ondrika
