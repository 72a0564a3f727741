import QtQuick
import Ondrika.Design
import Ondrika.State

// How the price took the latest quoted story: a circled icon beside the title and a line with the
// quoted headline, its outlet, when it came out and what the move means. A story the market has
// not moved on, in a report that acts on news, is drawn with the bolt and an accent edge.
Rectangle {
    id: banner

    // A FreshNews; null draws nothing.
    property var news: null
    property bool actionable: false
    property string outcome
    property var other: null
    // The instant the publishing time is told from; invalid: now.
    property date now: new Date(NaN)

    readonly property var texts: ReportPieces.banner(news, actionable, outcome, other, now)
    readonly property bool fresh: texts.fresh === true

    implicitHeight: news ? row.implicitHeight + 32 : 0
    radius: 22
    color: Colors.surface
    border.width: fresh ? 1 : 0
    border.color: Qt.rgba(Colors.accent.r, Colors.accent.g, Colors.accent.b, 0.5)
    Accessible.role: Accessible.StaticText
    Accessible.name: (texts.title ?? "") + ". " + (texts.detail ?? "")
    Accessible.ignored: !visible || opacity === 0

    Row {
        id: row
        x: 16
        y: 16
        width: banner.width - 32
        spacing: 12

        Rectangle {
            objectName: "bannerIcon"
            width: 32
            height: 32
            radius: 16
            color: banner.fresh ? Colors.accent : Colors.raised
            Icon {
                anchors.centerIn: parent
                name: banner.fresh ? "bolt.fill" : "newspaper"
                size: 14 / 1.2
                font.weight: Font.DemiBold
                color: banner.fresh ? Colors.ink : Colors.text
            }
        }
        Column {
            width: row.width - 44
            spacing: 4
            ReadText {
                objectName: "bannerTitle"
                width: parent.width
                text: banner.texts.title ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Typo.family
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Colors.text
            }
            ReadText {
                objectName: "bannerDetail"
                width: parent.width
                text: banner.texts.detail ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.small
                color: Colors.muted
            }
        }
    }
}
