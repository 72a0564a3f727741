import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// The progress of one large download: the title with the whole percent done, a lime bar, and the
// sizes in gigabytes with the time left (once the last ten seconds give an estimate) and the
// reminder that closing the window does not stop it.
ColumnLayout {
    id: meter

    required property string title
    property double received: 0
    property double total: 0

    spacing: 10
    Accessible.role: Accessible.ProgressBar
    Accessible.ignored: !visible || opacity === 0
    Accessible.name: title + ", " + samples.percent + "%"

    DownloadSamples {
        id: samples
        received: meter.received
        total: meter.total
    }

    RowLayout {
        Layout.fillWidth: true

        Text {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBaseline
            text: meter.title
            textFormat: Text.PlainText
            font: Typo.bodyMedium
            color: Colors.text
            elide: Text.ElideRight
        }
        RollingNumber {
            objectName: "percent"
            Layout.alignment: Qt.AlignBaseline
            value: samples.percent
            text: number => Math.round(number) + "%"
            font: Qt.font({ family: Typo.figures, pixelSize: 24, weight: Font.Light })
            color: Colors.text
        }
    }
    LimeBar {
        objectName: "bar"
        Layout.fillWidth: true
        p: samples.fraction
        active: true
    }
    ReadText {
        objectName: "caption"
        Layout.fillWidth: true
        text: samples.caption
        textFormat: Text.PlainText
        font: Typo.caption
        color: Colors.faint
        wrapMode: Text.Wrap
    }
}
