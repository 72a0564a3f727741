#pragma once

#include <QtCore/QRectF>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <vector>

namespace ondrika {

// Bars side by side, each in an equal share of the width with `spacing` between the shares: a
// track the item's height and a bar of its own height standing on the bottom, both `barWidth` wide
// with fully rounded ends, centred in the share. `bars` is a list of {height, start, color}, in
// points: the bar's height, and the height it grows from while `drawn` runs from 0 to 1 (the bars
// grow along the drawing curve one after another, each `stagger` seconds after the one before; 1
// is every bar at its height). One item draws them all, so a card of bars is cheap to build.
// Decoration: screen readers pass it by, the figures it stands for are written beside it.
class BarChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList bars READ bars WRITE setBars NOTIFY barsChanged)
    Q_PROPERTY(double drawn READ drawn WRITE setDrawn NOTIFY drawnChanged)
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY shapeChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY shapeChanged)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY shapeChanged)
    // How long the whole draw-in runs, in milliseconds: the drawing curve, and a stagger a bar.
    Q_PROPERTY(int duration READ duration NOTIFY barsChanged)
    // The top of the first bar as drawn now, and how far its growth has run in time (0 to 1).
    Q_PROPERTY(double leadTop READ leadTop NOTIFY shapeChanged)
    Q_PROPERTY(double leadShown READ leadShown NOTIFY drawnChanged)

public:
    static constexpr double stagger = 0.06;  // seconds between one bar's growth and the next's

    struct Value {
        double height = 0;
        double start = 0;
        QColor color;
    };
    struct Bar {
        QRectF track;
        QRectF fill;  // empty when the bar has no height or no colour
        QColor color;
        friend bool operator==(const Bar&, const Bar&) = default;
    };
    // The bars drawn for `values` in an item of `size`, at `drawn`. Heights are held to the item's
    // height; a height that is not a number draws no bar, a start that is not one grows from the
    // bar's full height.
    static std::vector<Bar> layout(const QSizeF& size, const std::vector<Value>& values, double barWidth,
                                   double spacing, double drawn);
    // How far bar `index` of `count` has grown, 0 to 1 along the drawing curve, at `drawn`; and
    // how far its growth has run in time.
    static double grown(int index, int count, double drawn);
    static double elapsed(int index, int count, double drawn);

    explicit BarChart(QQuickItem* parent = nullptr);

    QVariantList bars() const { return bars_; }
    void setBars(const QVariantList& bars);
    double drawn() const { return drawn_; }
    void setDrawn(double drawn);
    double barWidth() const { return barWidth_; }
    void setBarWidth(double width);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    QColor trackColor() const { return trackColor_; }
    void setTrackColor(const QColor& color);
    int duration() const;
    double leadTop() const;
    double leadShown() const;

    // Draws bar `index` at `scale` about `origin` (in the item's coordinates): a bar follows the
    // press feedback of the button over it.
    Q_INVOKABLE void scaleBar(int index, double scale, const QPointF& origin);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void barsChanged();
    void drawnChanged();
    void shapeChanged();

private:
    struct Scale {
        double factor = 1;
        QPointF origin;
    };

    QVariantList bars_;
    std::vector<Value> values_;
    std::vector<Scale> scales_;
    double drawn_ = 1;
    double barWidth_ = 26;
    double spacing_ = 4;
    QColor trackColor_ = Qt::transparent;
};

}  // namespace ondrika
