.pragma library

// The kit's buttons (Pressable, Option, Check) make their chrome (PressChrome: the press feedback,
// the focus ring, the tooltip and the default action's shortcut) the first time one of them may
// show: the pointer over the control, a press, the keyboard's focus, or the control being the
// default. Once made it is kept. A screen holds many buttons and few of them ever need it, so a
// button at rest holds none of it. A button calls `make` as it is completed and each time `needed`
// changes.

function needed(control) {
    return control.hovered || control.pressed || control.visualFocus || control.isDefault
}

function make(control) {
    if (control.chrome || !needed(control))
        return
    control.chrome = Qt.createComponent("PressChrome.qml").createObject(control, { control: control })
}
