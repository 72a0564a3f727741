pragma ComponentBehavior: Bound
import QtQuick
import Ondrika.Design
import Ondrika.State

// The buy panel: the frame over the ticket form, or over the result once bought. Everything it
// shows and every decision is the controller's (BuyPanel); this only draws and calls.
TradeFrame {
    id: view
    objectName: "buyPanelView"

    required property var shell
    // `tab`: the settings tab to open on (2, Trading, to connect the account).
    signal settingsRequested(int tab)
    readonly property BuyPanel panel: controller

    BuyPanel {
        id: controller
        state: view.shell.state
    }

    title: "Buy"
    subtitle: controller.question
    real: controller.real
    switchEnabled: !controller.placing
    caption: controller.modeCaption
    onCloseRequested: controller.close()
    onModeChosen: real => controller.real = real

    TradeResult {
        objectName: "buyResult"
        width: parent.width
        visible: controller.done
        ok: controller.doneOk
        title: controller.doneTitle
        detail: controller.doneDetail
        portfolio: true
        onDone: controller.close()
        onBack: controller.back()
        onViewPortfolio: controller.viewInPortfolio()
    }

    Column {
        id: form
        objectName: "buyForm"
        width: parent.width
        visible: !controller.done
        spacing: 16

        // The side choice: the first two outcomes.
        Row {
            width: parent.width
            visible: controller.sides.length > 0
            spacing: 8
            Accessible.role: Accessible.Grouping
            Accessible.name: "Side"
            Accessible.ignored: !visible || opacity === 0
            // By count, so that a price or choice that changes updates the two options in place:
            // made again, they would drop the keyboard's focus from the one just pressed.
            Repeater {
                model: controller.sides.length
                Option {
                    id: sideButton
                    required property int index
                    readonly property var modelData: controller.sides[index] ?? { title: "", price: "", selected: false }
                    objectName: "side" + index
                    width: (form.width - 8) / 2
                    height: 52
                    text: modelData.title
                    // Read with the price it shows under the side.
                    Accessible.name: modelData.price !== "" ? modelData.title + ", " + modelData.price : modelData.title
                    enabled: !controller.placing
                    pressScale: 0.97
                    ringRadius: 12
                    selected: modelData.selected
                    onClicked: controller.chooseSide(index)
                    background: Rectangle {
                        radius: 12
                        color: sideButton.modelData.selected ? (sideButton.index === 0 ? Colors.mint : Colors.pink) : Colors.raised
                    }
                    contentItem: Column {
                        spacing: 2
                        topPadding: 8
                        ReadText {
                            width: sideButton.width
                            horizontalAlignment: Text.AlignHCenter
                            text: sideButton.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Typo.family
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: sideButton.modelData.selected ? Colors.ink : Colors.text
                        }
                        ReadText {
                            width: sideButton.width
                            horizontalAlignment: Text.AlignHCenter
                            text: sideButton.modelData.price
                            textFormat: Text.PlainText
                            font.family: Typo.figures
                            font.pixelSize: 12
                            opacity: 0.75
                            color: sideButton.modelData.selected ? Colors.ink : Colors.text
                        }
                    }
                }
            }
        }

        // The amount.
        Column {
            width: parent.width
            spacing: 8
            Item {
                width: parent.width
                height: modes.height
                ReadText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Amount"
                    textFormat: Text.PlainText
                    font: Typo.caption
                    color: Colors.muted
                }
                PillSwitch {
                    id: modes
                    objectName: "amountMode"
                    Accessible.name: "Amount"
                    anchors.right: parent.right
                    options: [{ label: "Dollars", value: false }, { label: "Shares", value: true }]
                    selection: controller.shareMode
                    onSelectionChanged: controller.shareMode = selection
                }
            }
            TradeAmountField {
                id: amount
                width: parent.width
                prefix: controller.shareMode ? "" : "$"
                unit: controller.shareMode ? "shares" : ""
                text: controller.amountText
                onEdited: text => controller.amountText = text
                onAccepted: controller.buy()
                Component.onCompleted: field.forceActiveFocus()
            }
            TradeMessage {
                objectName: "amountHint"
                width: parent.width
                visible: text !== ""
                text: controller.amountHint
                tint: Colors.caution
            }
            Row {
                width: parent.width
                visible: !controller.shareMode
                spacing: 6
                Repeater {
                    model: controller.presets
                    TradePreset {
                        required property string modelData
                        required property int index
                        objectName: "preset" + index
                        width: (form.width - 6 * 4) / 5
                        text: modelData
                        onClicked: index < 4 ? controller.choosePreset(index) : controller.chooseMax()
                    }
                }
            }
        }

        // The quote card.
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
                TradeRow { objectName: "priceNowRow"; width: parent.width; label: "Price now"; value: controller.priceNow; live: controller.live }
                PillButton { objectName: "retryPrice"; visible: controller.priceFailed; title: "Try again"; icon.name: "arrow.clockwise"; onClicked: controller.retryPrice() }
                TradeRow { width: parent.width; visible: controller.hasQuote; label: "Fee"; value: controller.feeText }
                TradeRow { width: parent.width; visible: controller.hasQuote; label: "All in"; value: controller.allInText; note: controller.allInNote }
                TradeRow { width: parent.width; visible: controller.hasQuote; label: "Shares"; value: controller.sharesText }
                TradeRow { width: parent.width; visible: controller.hasQuote; label: controller.paysTitle; value: controller.paysText; strong: true }
                TradeRow { objectName: "totalRow"; width: parent.width; visible: controller.hasQuote; label: "Total, fee included"; value: controller.totalText; strong: true }
            }
        }

        // Pay at most.
        Column {
            width: parent.width
            spacing: 8
            ReadText {
                text: "Pay at most"
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.muted
            }
            PillSwitch {
                objectName: "slippage"
                Accessible.name: "Pay at most"
                options: controller.slippageLabels.map((label, index) => ({ label: label, value: index }))
                selection: controller.slippageIndex
                onSelectionChanged: controller.slippageIndex = selection
            }
            ReadText {
                objectName: "limitSentence"
                width: parent.width
                visible: text !== ""
                text: controller.limitSentence
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.faint
            }
            TradeCheck {
                objectName: "capCheck"
                width: parent.width
                visible: controller.capShown
                ticked: controller.capOn
                text: controller.capLabel
                help: controller.capHelp
                ink: Colors.muted
                onTick: ticked => controller.capOn = ticked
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
                Item {
                    width: parent.width
                    height: change.implicitHeight
                    ReadText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: controller.perTradeText
                        textFormat: Text.PlainText
                        font: Typo.caption
                        color: Colors.muted
                    }
                    Pressable {
                        id: change
                        implicitWidth: contentItem.implicitWidth
                        implicitHeight: contentItem.implicitHeight
                        objectName: "changeLimit"
                        anchors.right: parent.right
                        text: controller.editingLimit ? "Done" : "Change"
                        onClicked: controller.editingLimit = !controller.editingLimit
                        contentItem: Text {
                            text: change.text
                            textFormat: Text.PlainText
                            font: Typo.caption
                            color: Colors.accent
                        }
                    }
                }
                Row {
                    visible: controller.editingLimit
                    spacing: 8
                    TradePreset { objectName: "limitDown"; width: 32; text: "−"; Accessible.name: "Lower the limit"; onClicked: controller.stepLimit(-1) }
                    TradePreset { objectName: "limitUp"; width: 32; text: "+"; Accessible.name: "Raise the limit"; onClicked: controller.stepLimit(1) }
                }
                Pressable {
                    id: connect
                implicitWidth: contentItem.implicitWidth
                implicitHeight: contentItem.implicitHeight
                    objectName: "connectAccount"
                    visible: !controller.connected
                    text: "Connect your account in Settings…"
                    onClicked: view.settingsRequested(2)
                    contentItem: Text {
                        text: connect.text
                        textFormat: Text.PlainText
                        font: Typo.small
                        color: Colors.accent
                    }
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
            text: "Orders are sent from your own Polymarket account and signed on this computer with your key. Ondrika can't undo them. Whatever doesn't fill at your limit or better is cancelled straight away."
            acknowledged: controller.ack
            onAcknowledge: ack => controller.ack = ack
        }
        TradeActionButton {
            objectName: "buyButton"
            width: parent.width
            visible: form.visible
            real: controller.real
            busy: controller.placing
            ready: controller.canBuy
            text: controller.buyLabel
            onClicked: controller.buy()
        }
    }
}
