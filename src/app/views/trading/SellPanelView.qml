pragma ComponentBehavior: Bound
import QtQuick
import Ondrika.Design
import Ondrika.State

// The sell panel: the frame over the ticket form, or over the result once sold. Everything it
// shows and every decision is the controller's (SellPanel); this only draws and calls.
TradeFrame {
    id: view
    objectName: "sellPanelView"

    required property var shell
    readonly property SellPanel panel: controller

    SellPanel {
        id: controller
        state: view.shell.state
    }

    title: controller.title
    subtitle: controller.marketTitle
    real: controller.real
    switchEnabled: !controller.placing
    caption: controller.modeCaption
    onCloseRequested: controller.close()
    onModeChosen: real => controller.real = real

    TradeResult {
        objectName: "sellResult"
        width: parent.width
        visible: controller.done
        ok: controller.doneOk
        title: controller.doneTitle
        detail: controller.doneDetail
        onDone: controller.close()
        onBack: controller.back()
    }

    Column {
        id: form
        objectName: "sellForm"
        width: parent.width
        visible: !controller.done
        spacing: 16

        // The shares.
        Column {
            width: parent.width
            spacing: 8
            Item {
                width: parent.width
                height: sharesLabel.implicitHeight
                ReadText {
                    id: sharesLabel
                    text: "Shares to sell"
                    textFormat: Text.PlainText
                    font: Typo.caption
                    color: Colors.muted
                }
                ReadText {
                    objectName: "heldText"
                    anchors.right: parent.right
                    text: controller.heldText
                    textFormat: Text.PlainText
                    font: Typo.caption
                    color: Colors.muted
                }
            }
            TradeAmountField {
                id: shares
                width: parent.width
                unit: "shares"
                text: controller.sharesText
                onEdited: text => controller.sharesText = text
                onAccepted: controller.sell()
                Component.onCompleted: field.forceActiveFocus()
            }
            Row {
                width: parent.width
                spacing: 6
                Repeater {
                    model: controller.presets
                    TradePreset {
                        required property string modelData
                        required property int index
                        objectName: "preset" + index
                        width: (form.width - 12) / 3
                        text: modelData
                        onClicked: controller.choosePreset(index)
                    }
                }
            }
        }

        // The quote box.
        Rectangle {
            width: parent.width
            height: card.implicitHeight + 28
            radius: 12
            color: Colors.raised
            Column {
                id: card
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 9
                TradeRow { objectName: "bidRow"; width: parent.width; label: "Best bid now"; value: controller.bidNow; live: controller.live }
                PillButton { objectName: "retryPrice"; visible: controller.priceFailed; title: "Try again"; icon.name: "arrow.clockwise"; onClicked: controller.retryPrice() }
                TradeRow { objectName: "feeRow"; width: parent.width; visible: controller.hasQuote; label: "Fee"; value: controller.feeLine }
                TradeRow { width: parent.width; visible: controller.hasQuote; label: "Shares"; value: controller.quoteShares }
                TradeRow { objectName: "receiveRow"; width: parent.width; visible: controller.hasQuote; label: "You receive"; value: controller.receiveText; note: controller.receiveNote; strong: true }
            }
        }

        // Sell at least.
        Column {
            width: parent.width
            spacing: 8
            ReadText {
                text: "Sell at least"
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.muted
            }
            PillSwitch {
                objectName: "slippage"
                Accessible.name: "Sell at least"
                options: controller.slippageLabels.map((label, index) => ({ label: label, value: index }))
                selection: controller.slippageIndex
                onSelectionChanged: controller.slippageIndex = selection
            }
            ReadText {
                objectName: "floorSentence"
                width: parent.width
                visible: text !== ""
                text: controller.floorSentence
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.faint
            }
        }

        // The real account.
        Rectangle {
            objectName: "realBox"
            width: parent.width
            visible: controller.real
            height: account.implicitHeight + 28
            radius: 12
            color: Colors.raised
            Column {
                id: account
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 6
                Item {
                    width: parent.width
                    height: balance.implicitHeight
                    ReadText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Polymarket balance"
                        textFormat: Text.PlainText
                        font: Typo.caption
                        color: Colors.muted
                    }
                    ReadText {
                        id: balance
                        objectName: "balanceText"
                        anchors.right: parent.right
                        text: controller.balanceText
                        textFormat: Text.PlainText
                        font: Typo.number
                        color: Colors.text
                    }
                }
                ReadText {
                    width: parent.width
                    visible: text !== ""
                    text: controller.closeOnlyText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.muted
                }
                ReadText {
                    width: parent.width
                    text: controller.approvalNote
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.faint
                }
            }
        }

        TradeMessage {
            objectName: "problemLine"
            width: parent.width
            visible: text !== ""
            text: controller.problemText
            tint: Colors.caution
        }
        TradeMessage {
            objectName: "gateLine"
            width: parent.width
            visible: text !== ""
            text: controller.gateText
            tint: Colors.negative
        }
        Column {
            width: parent.width
            visible: controller.failureText !== ""
            spacing: 6
            TradeMessage {
                objectName: "failureLine"
                width: parent.width
                text: controller.failureText
                tint: Colors.negative
            }
            Pressable {
                id: website
                implicitWidth: contentItem.implicitWidth
                implicitHeight: contentItem.implicitHeight
                objectName: "approvalLink"
                visible: controller.approvalLink
                text: controller.websiteLinkTitle
                onClicked: controller.openWebsite()
                contentItem: Text {
                    text: website.text
                    textFormat: Text.PlainText
                    font: Typo.small
                    color: Colors.accent
                }
            }
        }
        TradeNotice {
            objectName: "firstOrderNotice"
            width: parent.width
            visible: controller.noticeShown
            text: "Orders are sent from your own Polymarket account and signed on this computer with your key. Ondrika can't undo them. Whatever doesn't sell at your floor or better is cancelled straight away."
            acknowledged: controller.ack
            onAcknowledge: ack => controller.ack = ack
        }
        TradeActionButton {
            objectName: "sellButton"
            width: parent.width
            visible: form.visible
            real: controller.real
            busy: controller.placing
            ready: controller.canSell
            text: controller.sellLabel
            onClicked: controller.sell()
        }
    }
}
