#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace ondrika {

// The order of an item among its siblings, which QML cannot change once they are made: at the
// same z the order in which they are drawn, met by Tab and read by screen readers.
class ItemOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ItemOrder(QObject* parent = nullptr);

    // Puts `item` just before `sibling`; false, changing nothing, when they are not siblings.
    Q_INVOKABLE static bool putBefore(QQuickItem* item, QQuickItem* sibling);
};

}  // namespace ondrika
