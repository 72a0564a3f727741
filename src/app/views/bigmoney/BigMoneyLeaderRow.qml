import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// One of the week's most profitable traders: rank, name over address and volume, the profit and
// a Follow button, or "Following" once the wallet is followed.
RowLayout {
    id: row

    required property var leader
    signal followed()

    Layout.fillWidth: true
    Layout.topMargin: 6
    Layout.bottomMargin: 6
    spacing: 12

    Text {
        objectName: "leaderRank"
        Accessible.role: Accessible.StaticText
        Accessible.name: "Rank " + text
        Layout.preferredWidth: 22
        text: String(row.leader.rank)
        textFormat: Text.PlainText
        font.family: Typo.figures
        font.pixelSize: Typo.small.pixelSize
        color: Colors.faint
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 1
        ReadText {
            objectName: "leaderName"
            Layout.fillWidth: true
            text: row.leader.name
            textFormat: Text.PlainText
            font: Typo.small
            color: Colors.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        ReadText {
            objectName: "leaderDetail"
            Layout.fillWidth: true
            text: row.leader.detail
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 11
            color: Colors.faint
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    // A figure with its help text under the pointer; it does nothing when clicked.
    Pressable {
        objectName: "leaderProfit"
        text: row.leader.profit
        help: "Profit this week"
        focusPolicy: Qt.NoFocus
        accessibleRole: Accessible.StaticText
        implicitWidth: implicitContentWidth
        implicitHeight: implicitContentHeight
        contentItem: Text {
            text: row.leader.profit
            textFormat: Text.PlainText
            font.family: Typo.figures
            font.pixelSize: Typo.small.pixelSize
            color: Colors.positive
        }
        background: Item {}
    }
    ReadText {
        objectName: "leaderFollowing"
        visible: row.leader.following
        text: "Following"
        textFormat: Text.PlainText
        font.family: Typo.family
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Colors.faint
    }
    Pressable {
        objectName: "leaderFollow"
        visible: !row.leader.following
        text: "Follow"
        Accessible.name: "Follow " + row.leader.name
        pressScale: 0.96
        leftPadding: 10
        rightPadding: 10
        topPadding: 4
        bottomPadding: 4
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        onClicked: row.followed()
        contentItem: Text {
            text: "Follow"
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Colors.ink
        }
        background: Rectangle {
            radius: height / 2
            color: Colors.accent
        }
    }
}
