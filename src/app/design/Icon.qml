import QtQuick
import Ondrika.Design

// A symbol by name ("magnifyingglass", "chart.bar"), drawn from the bundled icon font. A name the
// map does not know prints a warning and draws nothing; an empty name draws nothing.
Text {
    id: icon

    property string name
    property real size: 12   // the point size of the text the symbol stands beside

    text: name === "" ? "" : Icons.glyph(name)
    font.family: Icons.family
    // The font's glyphs fill their em square; a symbol beside text of one size reads about 1.2 times as tall.
    font.pixelSize: Math.round(size * 1.2)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
