pragma Singleton
import QtQuick

// The type scale: the desktop's own sans-serif font at six sizes (in points, which are logical
// pixels here). The system sans (DejaVu Sans on Debian) draws every digit one width, so `number`
// lines up in columns without a special font. Sizes off this scale name the font themselves.
QtObject {
    readonly property font body: Qt.font({ pixelSize: 15 })
    readonly property font bodyMedium: Qt.font({ pixelSize: 15, weight: Font.Medium })
    readonly property font small: Qt.font({ pixelSize: 13 })
    readonly property font caption: Qt.font({ pixelSize: 12 })
    readonly property font label: Qt.font({ pixelSize: 11, weight: Font.DemiBold })
    readonly property font number: Qt.font({ pixelSize: 15, weight: Font.DemiBold })
}
