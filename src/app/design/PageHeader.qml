import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// A page's large title with the line under it; the subtitle wraps onto as many lines as it needs.
ColumnLayout {
    id: header

    property string title
    property string subtitle

    spacing: 8

    Text {
        Accessible.role: Accessible.Heading
        Accessible.ignored: !visible || opacity === 0
        Accessible.name: text
        Layout.fillWidth: true
        text: header.title
        textFormat: Text.PlainText
        font.family: Typo.family
        font.pixelSize: 44
        font.weight: Font.Light
        font.letterSpacing: -0.8
        color: Colors.text
    }
    ReadText {
        Layout.fillWidth: true
        text: header.subtitle
        textFormat: Text.PlainText
        font: Typo.body
        color: Colors.muted
        wrapMode: Text.Wrap
    }
}
