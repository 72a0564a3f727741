#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace ondrika {

// Text drawn in `base` with a highlight band running across its glyphs: the band is a gradient of
// `highlight` from clear to full and back, `bandWidth` wide with its left edge at `bandOffset`,
// masked by the text as drawn, so only the glyphs show it and never more strongly than the base. Painted, so that it looks the same with or without a GPU (the software
// scene graph has no shader effects to mask with). The TextShimmer piece drives it from the clock.
class ShimmerTextItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShimmerTextPainter)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor base READ base WRITE setBase NOTIFY baseChanged)
    Q_PROPERTY(QColor highlight READ highlight WRITE setHighlight NOTIFY highlightChanged)
    Q_PROPERTY(bool wrap READ wrap WRITE setWrap NOTIFY wrapChanged)
    Q_PROPERTY(bool banded READ banded WRITE setBanded NOTIFY bandChanged)
    Q_PROPERTY(double bandOffset READ bandOffset WRITE setBandOffset NOTIFY bandChanged)
    Q_PROPERTY(double bandWidth READ bandWidth WRITE setBandWidth NOTIFY bandChanged)

public:
    explicit ShimmerTextItem(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor base() const { return base_; }
    void setBase(const QColor& color);
    QColor highlight() const { return highlight_; }
    void setHighlight(const QColor& color);
    bool wrap() const { return wrap_; }
    void setWrap(bool wrap);
    bool banded() const { return banded_; }
    void setBanded(bool banded);
    double bandOffset() const { return bandOffset_; }
    void setBandOffset(double offset);
    double bandWidth() const { return bandWidth_; }
    void setBandWidth(double width);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void baseChanged();
    void highlightChanged();
    void wrapChanged();
    void bandChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    int flags() const;
    void relayout();

    QString text_;
    QFont font_;
    QColor base_;
    QColor highlight_;
    bool wrap_ = false;
    bool banded_ = true;
    double bandOffset_ = 0;
    double bandWidth_ = 60;
};

}  // namespace ondrika
