#pragma once

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace ondrika {

// The two-circle logo mark. It paints into its own layer, so the green circle's additive blend
// lights up the overlap of the two circles and never what lies behind the mark.
class BrandMarkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(BrandMark)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor violet READ violet CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)

public:
    explicit BrandMarkItem(QQuickItem* parent = nullptr);

    double size() const { return size_; }
    void setSize(double size);
    static QColor violet();
    static QColor green();

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sizeChanged();

private:
    double size_ = 16;
};

}  // namespace ondrika
