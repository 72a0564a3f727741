import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// One large figure on a coloured ticket 168 high: the label, the figure (shrinking to half its
// size before it is cut), an optional caption of at most two lines and an optional underlined
// call to action, with the market's picture (or else a symbol on an ink plate) tilted at the top
// right. A placeholder figure ("0", "—", "$0.00" ...) draws no tile and takes no space, unless the
// screen `keepsFiller` (a tile the page always shows, whose caption says why it has no figure yet).
// With a `clickAction` (a function) the whole ticket is a button that gives a little under the press.
Pressable {
    id: tile

    required property string label
    required property string value
    property string caption
    property color color: Pastel.mint
    property var market
    property string symbol
    property string link
    property var clickAction: null
    property bool keepsFiller: false
    readonly property bool actionable: typeof clickAction === "function"
    readonly property bool filler: PieceRules.isFiller(value)
    readonly property bool dropped: filler && !keepsFiller
    readonly property bool hasMarket: PieceRules.identity(market) !== ""

    visible: !dropped
    // A screen reader reads nothing of the tile but its name: it holds the caption too.
    text: caption === "" ? label + ": " + value : label + ": " + value + ", " + caption
    enabled: true
    hoverEnabled: actionable
    focusPolicy: actionable ? Qt.TabFocus : Qt.NoFocus
    pressScale: actionable ? 0.975 : 1
    ringRadius: 26
    leftPadding: 22
    rightPadding: 22
    topPadding: 20
    bottomPadding: 20
    implicitWidth: dropped ? 0 : implicitContentWidth + leftPadding + rightPadding
    implicitHeight: dropped ? 0 : 168
    Layout.fillWidth: true
    Layout.preferredHeight: 168
    Layout.maximumHeight: 168
    accessibleRole: actionable ? Accessible.Button : Accessible.StaticText
    // What a press does ("Analyse"), read after the name; the arrow drawn after it is left out.
    Accessible.description: link.replace(/\s*\u2192$/, "")

    onClicked: {
        if (actionable)
            clickAction()
    }

    background: TicketShape {
        radius: 26
        notch: 9
        color: tile.color
        smooth: tile.scale !== 1
    }

    contentItem: RowLayout {
        spacing: 10

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 10

            ElidedText {
                Layout.fillWidth: true
                text: tile.label
                font.family: Typo.family
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Colors.ink
            }
            ReadText {
                objectName: "figure"
                Layout.fillWidth: true
                text: tile.value
                textFormat: Text.PlainText
                font.family: Typo.figures
                font.pixelSize: 40
                font.weight: Font.DemiBold
                color: Colors.ink
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 20
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            ElidedText {
                objectName: "caption"
                visible: tile.caption !== ""
                Layout.fillWidth: true
                text: tile.caption
                font.family: Typo.family
                font.pixelSize: 13
                color: Colors.ink
                opacity: 0.75
                wrapMode: Text.Wrap
                maximumLineCount: 2
            }
            Text {
                visible: tile.link !== ""
                text: tile.link
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 13
                font.weight: Font.Medium
                font.underline: true
                // A hair short of opaque, which no eye tells apart: the software renderer leaves out
                // of what lies under an opaque line (this underline) the pixels it covers, and the
                // ticket, clipped round that hole, would be blended row by row on Qt's thread pool
                // instead of copied.
                color: Qt.rgba(Colors.ink.r, Colors.ink.g, Colors.ink.b, 254 / 255)
            }
        }
        Item {
            objectName: "pictureSlot"
            visible: tile.hasMarket || tile.symbol !== ""
            Layout.alignment: Qt.AlignTop
            implicitWidth: 60
            implicitHeight: 60

            // A soft shadow, black at 0.18, 6 below: three widening layers stand in for the blur.
            TiltedShadow {
                objectName: "pictureShadow"
                anchors.centerIn: parent
                width: 94
                height: 94
                side: 60
                radius: 12
                drop: 6
                tilt: -6
                color: Qt.rgba(0, 0, 0, 0.06)
                // The thumb's fill, painted turned with the shadow while its picture is not shown.
                plate: tile.hasMarket && !thumb.pictured ? Colors.raised : "transparent"
                plateRadius: 10
            }
            Item {
                anchors.fill: parent
                rotation: -6

                MarketThumb {
                    id: thumb
                    visible: tile.hasMarket
                    market: tile.market
                    size: 60
                    filled: false
                }
                Rectangle {
                    objectName: "symbolPlate"
                    visible: !tile.hasMarket && tile.symbol !== ""
                    anchors.fill: parent
                    radius: 16
                    color: Qt.rgba(Colors.ink.r, Colors.ink.g, Colors.ink.b, 0.85)

                    Icon {
                        anchors.centerIn: parent
                        name: tile.symbol
                        size: 26 / 1.2
                        font.weight: Font.Medium
                        color: tile.color
                    }
                }
            }
        }
    }
}
