import QtQuick
import Ondrika.Design
import Ondrika.Pieces

// A market's square picture, `size` wide, its corners rounded by 10. While the picture loads, when
// it fails and when the market has none (or an address that is not a web address) the square shows
// the symbol of the market's subject on a raised fill instead.
Item {
    id: thumb

    required property var market
    property real size: 40
    // Whether the square's raised fill is drawn here; one who holds the thumb turned may paint it
    // itself (a turned fill is slow to draw without a graphics card).
    property bool filled: true
    readonly property bool pictured: picture.status === MarketPicture.Ready

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        objectName: "fallback"
        anchors.fill: parent
        visible: !thumb.pictured
        radius: 10
        color: thumb.filled ? Colors.raised : "transparent"

        Icon {
            objectName: "symbol"
            anchors.centerIn: parent
            name: PieceRules.symbol(thumb.market)
            // Icon draws a symbol 1.2 times the size of the text it stands beside.
            size: 0.42 * thumb.size / 1.2
            color: Colors.muted
        }
    }
    MarketPicture {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        radius: 10
        source: PieceRules.picture(thumb.market)
        active: thumb.visible && thumb.Window.window !== null
    }
}
