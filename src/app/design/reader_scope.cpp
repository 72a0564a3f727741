#include "app/design/reader_scope.h"

#include <QtGui/QAccessible>
#include <QtQml/QQmlProperty>

#include "app/state/changed_value.h"

namespace ondrika {

ReaderScope::ReaderScope(QQuickItem* parent) : QQuickItem(parent) {}

void ReaderScope::setHidden(bool hidden) {
    if (!changeValue(hidden_, hidden)) return;
    // Screen readers drop what they hold of the part and read its children again.
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
    Q_EMIT hiddenChanged();
}

void ReaderScope::componentComplete() {
    QQuickItem::componentComplete();
    // An item is in the accessible tree once it has a role; otherwise Qt would list what it holds
    // in its parent's place and past the scope.
    QQmlProperty role(this, QStringLiteral("Accessible.role"), qmlContext(this));
    if (role.read().toInt() == QAccessible::NoRole) role.write(int(QAccessible::Grouping));
}

}  // namespace ondrika
