import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// The download meter of the built-in model, as it first shows and once an estimate is made.
Item {
    id: gallery

    ColumnLayout {
        x: 32
        y: 28
        width: gallery.width - 64
        spacing: 28

        DownloadMeter {
            Layout.fillWidth: true
            title: "Downloading Qwen3 8B"
            received: 1234000000
            total: 8000000000
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: inCard.implicitHeight + 44
            radius: 28
            color: Colors.surface

            DownloadMeter {
                id: inCard
                x: 22
                y: 22
                width: parent.width - 44
                title: "Downloading Llama 3.2 3B"
                received: 512000000
                total: 2019000000
            }
        }
    }
}
