#include "app/design/item_order.h"

#include <QtQuick/QQuickItem>

namespace ondrika {

ItemOrder::ItemOrder(QObject* parent) : QObject(parent) {}

bool ItemOrder::putBefore(QQuickItem* item, QQuickItem* sibling) {
    if (!item || !sibling || item == sibling || !item->parentItem() || item->parentItem() != sibling->parentItem())
        return false;
    item->stackBefore(sibling);
    return true;
}

}  // namespace ondrika
