import QtQuick
import Ondrika.Design
import Ondrika.Pieces

// The stored analyses on a light panel, one row per market with its newest report: picture, short
// title, venue and age, the call's tag and the price now (with what it was when it moved). Up to
// eight rows, with a button for the rest. A row opens its analysis in the thread.
Rectangle {
    id: panel

    required property var presenter
    property string hover: ""

    implicitHeight: stack.implicitHeight + 36
    radius: 28
    color: Colors.paper

    Column {
        id: stack
        x: 18
        y: 18
        width: panel.width - 36
        spacing: 10

        Item {
            width: parent.width
            height: header.implicitHeight + 4
            Text {
                id: header
                Accessible.role: Accessible.Heading
                Accessible.name: text
                x: 10
                text: "Recent analyses"
                font.family: Typo.family
                font.pixelSize: 16
                font.weight: Font.Medium
                color: Colors.ink
            }
        }

        Repeater {
            model: panel.presenter.recentRows
            delegate: Pressable {
                id: row
                required property var modelData
                readonly property bool lit: panel.hover === modelData.id
                objectName: "recentRow"
                width: stack.width
                implicitHeight: Math.max(34, texts.implicitHeight) + 18
                // A screen reader reads nothing of the row but its name: the price and its move too.
                text: [modelData.title, modelData.subtitle, modelData.tag, modelData.price, modelData.was].filter(part => !!part).join(", ")
                ringRadius: height / 2
                onHoveredChanged: {
                    if (hovered)
                        panel.hover = modelData.id
                    else if (panel.hover === modelData.id)
                        panel.hover = ""
                }
                onClicked: panel.presenter.open(modelData.id)
                background: Rectangle {
                    radius: height / 2
                    color: row.lit ? Colors.ink : "transparent"
                    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
                }
                contentItem: Item {
                    MarketThumb {
                        id: thumb
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        market: row.modelData.market
                        size: 34
                    }
                    Column {
                        id: texts
                        anchors.left: thumb.right
                        anchors.leftMargin: 14
                        anchors.right: tag.left
                        anchors.rightMargin: 26
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: row.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Typo.family
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: row.lit ? Colors.paper : Colors.ink
                        }
                        Text {
                            width: parent.width
                            text: row.modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Typo.caption
                            color: row.lit ? Qt.rgba(Colors.paper.r, Colors.paper.g, Colors.paper.b, 0.6) : Colors.inkMuted
                        }
                    }
                    Rectangle {
                        id: tag
                        objectName: "recentTag"
                        anchors.right: prices.left
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: tagText.implicitWidth + 24
                        height: tagText.implicitHeight + 10
                        radius: height / 2
                        color: row.modelData.tagAccent ? Colors.accent : (row.lit ? Colors.paper : Colors.inkLine)
                        Text {
                            id: tagText
                            anchors.centerIn: parent
                            text: row.modelData.tag
                            textFormat: Text.PlainText
                            font.family: Typo.family
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Colors.ink
                        }
                    }
                    Column {
                        id: prices
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 72
                        ReadText {
                            objectName: "recentPrice"
                            anchors.right: parent.right
                            text: row.modelData.price
                            font.family: Typo.figures
                            font.pixelSize: 20
                            font.weight: Font.Light
                            color: row.lit ? Colors.paper : Colors.ink
                        }
                        ReadText {
                            objectName: "recentWas"
                            anchors.right: parent.right
                            visible: row.modelData.was !== ""
                            text: row.modelData.was
                            font.family: Typo.family
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: row.modelData.wasTone === "up" ? Qt.rgba(46 / 255, 125 / 255, 50 / 255, 1)
                                 : row.modelData.wasTone === "down" ? Qt.rgba(198 / 255, 40 / 255, 40 / 255, 1)
                                 : row.lit ? Qt.rgba(Colors.paper.r, Colors.paper.g, Colors.paper.b, 0.6) : Colors.inkMuted
                        }
                    }
                }
            }
        }

        Pressable {
            id: more
            objectName: "showAll"
            visible: panel.presenter.showAllTitle !== ""
            text: panel.presenter.showAllTitle
            leftPadding: 12
            rightPadding: 12
            topPadding: 6
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            contentItem: Text {
                text: more.text
                font.family: Typo.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Colors.ink
            }
            onClicked: panel.presenter.showAllRecent = !panel.presenter.showAllRecent
        }
    }
}
