#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace ondrika {

// A part of a window that screen readers can be kept out of: while `hidden`, nothing inside it is
// in the window's accessible tree (the page behind a modal panel, sheet or alert), though it is
// still drawn. Otherwise it is a plain group of what it holds.
class ReaderScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY hiddenChanged)

public:
    explicit ReaderScope(QQuickItem* parent = nullptr);

    bool hidden() const { return hidden_; }
    void setHidden(bool hidden);

Q_SIGNALS:
    void hiddenChanged();

protected:
    void componentComplete() override;

private:
    bool hidden_ = false;
};

}  // namespace ondrika
