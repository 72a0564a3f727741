pragma Singleton
import QtQuick

// The light tile colours. Text on them is Colors.ink. A row of three headline tiles is mint,
// yellow, lilac from left to right; a list coloured by position gives item n all[n % 6].
QtObject {
    readonly property list<color> all: ["#F5A14A", "#F07AB0", "#F5D65B", "#9BE15D", "#8E7CF0", "#7EDFF0"]
    readonly property color mint: "#7EF0C9"
    readonly property color yellow: "#F5D65B"
    readonly property color lilac: "#DD9BF5"
    readonly property color violet: "#8E7CF0"
}
