#pragma once

#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQuick/QQuickPaintedItem>

#include <vector>

namespace ondrika {

// A market card's ring: one arc per segment, `lineWidth` wide with round ends, clockwise from the
// top on the largest circle the item holds. `segments` is a list of {start, end, color} in
// fractions of the circle; each arc is trimmed from start × drawn to max(start, end − gap) × drawn,
// so the gap keeps neighbours apart and `drawn` (0 to 1) draws the ring in.
class RingChart : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariantList segments READ segments WRITE setSegments NOTIFY segmentsChanged)
    Q_PROPERTY(double drawn READ drawn WRITE setDrawn NOTIFY drawnChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)

public:
    static constexpr double gap = 0.012;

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
    struct Arc {
        double start = 0;
        double end = 0;
        QColor color;
    };

    QVariantList segments_;
    std::vector<Arc> arcs_;
    double drawn_ = 1;
    double lineWidth_ = 16;
};

}  // namespace ondrika
