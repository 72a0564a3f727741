#pragma once

#include <QtGui/QColor>
#include <QtGui/QPainterPath>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace ondrika {

// The notched ticket outline of figure tiles and their placeholders, filled with `color`: the
// item's rectangle rounded by `radius`, with two half-circle bites of radius `notch` out of each
// side, their centres 60 apart about the vertical middle whatever the height.
class TicketShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(double notch READ notch WRITE setNotch NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)

public:
    static constexpr double notchSpread = 30;  // from the vertical middle to each bite's centre

    explicit TicketShape(QQuickItem* parent = nullptr);

    // The outline of `rect`, as filled with the non-zero rule.
    static QPainterPath outline(const QRectF& rect, double radius, double notch);

    double radius() const { return radius_; }
    void setRadius(double radius);
    double notch() const { return notch_; }
    void setNotch(double notch);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // Whether a point of the item lies on the ticket: a press on a bite is not the tile's.
    bool contains(const QPointF& point) const override;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void shapeChanged();

private:
    double radius_ = 0;
    double notch_ = 0;
    QColor color_ = Qt::transparent;
};

}  // namespace ondrika
