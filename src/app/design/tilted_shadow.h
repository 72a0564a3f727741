#pragma once

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace ondrika {

// The soft shadow under a tilted square `side` wide, centred on the item: three widening layers
// of `color`, each 2 wider on every side and 2 rounder than the last from `radius`, `drop` below,
// turned with the square by `tilt` degrees (clockwise; negative turns anticlockwise). Painted
// turned into a picture of its own and laid down as it is: a window drawn without a graphics card
// draws a turned layer far more slowly, each time it comes back into view. The item must hold the
// turned layers; what falls outside it is cut. The square's own fill, when it has one that is a
// plain colour, is best painted here too, over its shadow: `plate`, rounded by `plateRadius`.
class TiltedShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double side READ side WRITE setSide NOTIFY shadowChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shadowChanged)
    Q_PROPERTY(double drop READ drop WRITE setDrop NOTIFY shadowChanged)
    Q_PROPERTY(double tilt READ tilt WRITE setTilt NOTIFY shadowChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    Q_PROPERTY(QColor plate READ plate WRITE setPlate NOTIFY shadowChanged)
    Q_PROPERTY(double plateRadius READ plateRadius WRITE setPlateRadius NOTIFY shadowChanged)

public:
    static constexpr int layers = 3;

    explicit TiltedShadow(QQuickItem* parent = nullptr);

    double side() const { return side_; }
    void setSide(double side);
    double radius() const { return radius_; }
    void setRadius(double radius);
    double drop() const { return drop_; }
    void setDrop(double drop);
    double tilt() const { return tilt_; }
    void setTilt(double tilt);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor plate() const { return plate_; }
    void setPlate(const QColor& plate);
    double plateRadius() const { return plateRadius_; }
    void setPlateRadius(double radius);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void shadowChanged();

private:
    double side_ = 0;
    double radius_ = 0;
    double drop_ = 0;
    double tilt_ = 0;
    QColor color_ = Qt::transparent;
    QColor plate_ = Qt::transparent;
    double plateRadius_ = 0;
};

}  // namespace ondrika
