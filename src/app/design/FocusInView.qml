import QtQuick

// Keeps whatever takes the keyboard focus inside `flickable` in view: when the focus comes to an
// item of its content, or an item laid on the flickable that scrolls with it, that lies above or
// below what shows, the flickable scrolls it into view, `margin` clear of the edge (or as far as
// the content goes). Placed anywhere in the flickable's window; it draws nothing.
Item {
    id: follower

    required property Flickable flickable
    property real margin: 16

    readonly property Item focusedItem: Window.activeFocusItem

    onFocusedItemChanged: show(focusedItem)

    // Brings `item` into view when it lies inside the flickable.
    function show(item: Item) {
        const content = flickable.contentItem
        let inside = item
        while (inside && inside !== flickable)
            inside = inside.parent
        if (!inside)
            return
        const first = flickable.originY
        const last = Math.max(first, first + flickable.contentHeight - flickable.height)
        const top = item.mapToItem(content, 0, 0).y
        const bottom = top + item.height
        if (top < flickable.contentY)
            flickable.contentY = Math.max(first, top - margin)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.max(first, Math.min(last, bottom - flickable.height + margin))
    }
}
