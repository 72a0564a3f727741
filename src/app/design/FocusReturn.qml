import QtQuick

// Gives the keyboard back to the control that held it when a sheet, popover or side panel opened,
// once it has closed, however it closed. `remember()` as it opens, `giveBack()` once it has closed;
// the control is skipped when it has gone, is hidden or is disabled by then.
QtObject {
    // Any item of the window whose focus is kept.
    property Item within: null
    property Item held: null

    function remember() {
        held = within !== null ? within.Window.activeFocusItem : null
    }

    // Later in the event loop: what closed may still hold the focus, and the page under a panel
    // is enabled again only once the state has said the panel is gone.
    function giveBack() {
        Qt.callLater(restore)
    }

    function restore() {
        const item = held
        held = null
        if (item !== null && item.visible && item.enabled)
            item.forceActiveFocus(Qt.OtherFocusReason)
    }
}
